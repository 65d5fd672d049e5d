#pragma once

#include <QSet>
#include <QSettings>
#include <QStringList>
#include <QThread>
#include <QTimer>

#include <memory>

class QFile;

// The application's one settings object on the user-interface thread.
// Reads and writes change the settings in memory at once; the preference
// file is rewritten a moment after a burst of changes, by a thread of its
// own, so that the user-interface thread never waits for the disk.  The
// file is replaced whole (written aside, then renamed), so a crash leaves
// the previous file or the new one, never half of one.
//
// Every write is checked.  When the file cannot be written (a read-only
// file or folder, a full disk), the program says so once, in a toast and on
// the console, and goes on from the settings in memory; it tries again every
// few seconds and at every change, and the first write that goes through
// writes them whole.
//
// It is the only reader and writer of the file after start-up: the
// scrambler's two texts are handed to the scrambler at start and at each
// change of them (CryptoUtils::setTexts), so that no thread opens the file
// to scramble.
//
// A file that cannot be read whole (Qt finds it malformed, or a value it
// held at start cannot be read and is dropped) is copied aside, as it stood
// at start, next to itself with the time in its name (the newest
// kDamagedCopies copies are kept), and the program says so once.
class AppSettings : public QSettings
{
    Q_OBJECT

public:
    // Why the preference file or the list database could not be written.
    enum class WriteFailure { ReadOnly, DiskFull, Other, Busy, DatabaseOther };
    Q_ENUM(WriteFailure)

    explicit AppSettings(QObject *parent = nullptr);
    // Writes what is still pending, here.
    ~AppSettings() override;

    // Stores a value, or removes the key, and has the file written a moment
    // later; a value the key holds already changes nothing.
    void store(const QString &key, const QVariant &value);
    void erase(const QString &key);
    // A change was made: the file is written a moment later.
    void changed();
    // Writes every pending change to the file now, on this thread.
    void writeNow();

    // The value of `key` could not be read and is being dropped: when the
    // file held it at start (and nothing stored it since), the file was
    // damaged.
    void unreadable(const QString &key);

    // Toasts wait while held (the window is not shown yet) and show when
    // let go; the console lines are written at once.
    void holdToasts(bool hold);
    // Says an error of the stored data in a toast, held like the file's own.
    void sayError(const QString &text) { toast(text); }

    // Whether a change waits for its write.
    bool writePending() const { return m_delay.isActive(); }
    // Whether the last write of the file failed.
    bool failing() const { return m_failing; }
    // The toast's text for a failure (a translation key).
    static const char *failureText(WriteFailure failure);
    // The toast's text for a damaged file, with the copy's path as %1, and
    // without one when no copy could be made (translation keys).
    static constexpr auto kDamagedText =
        "The settings file was damaged: what could be read is kept, and the damaged file was copied to %1";
    static constexpr auto kDamagedNoCopyText =
        "The settings file was damaged: what could be read is kept, but no copy of it could be made";

    // How long after a change the file is written.
    static constexpr int kWriteDelayMs = 300;
    // How long after a failed write the file is tried again.
    static constexpr int kRetryMs = 3000;
    // How many copies of damaged files are kept next to the file.
    static constexpr int kDamagedCopies = 5;
    // The name pattern of those copies.
    static QString damagedCopyPattern(const QString &fileName);

signals:
    // A write failed after the last one went through (once per spell).
    void writeFailed(AppSettings::WriteFailure failure);
    // A write went through after a failed one.
    void writeRestored();
    // The file was found damaged (once); `copy` is its copy, empty when
    // none could be made.
    void damaged(const QString &copy);

protected:
    bool event(QEvent *event) override;

private:
    QObject *worker();
    void keyChanged(const QString &key);
    void writeOnWorker();
    // Hands the scrambler the texts held now.
    void passScramblerTexts();
    void damageFound();
    void damageCopied(const QString &copy);
    void toast(const QString &text);
    // What a write's status and errno say, on this thread.
    void written(QSettings::Status status, int error);
    WriteFailure failureOf(int error) const;

    QTimer m_delay;
    QTimer m_retry;
    QThread m_worker;
    // Lives on the worker thread: the writes run in its turns.
    QObject *m_writer = nullptr;
    bool m_failing = false;
    bool m_closing = false;
    // The file as it stood at start, kept open: a write puts a new file in
    // its place, so this one keeps the start's bytes for a copy.
    std::shared_ptr<QFile> m_startFile;
    // The keys the file held at start, and those stored since.
    QSet<QString> m_startKeys;
    QSet<QString> m_stored;
    bool m_damaged = false;
    bool m_holdToasts = false;
    QStringList m_heldToasts;
};
