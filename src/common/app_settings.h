#pragma once

#include <QSettings>
#include <QThread>
#include <QTimer>

// The application's one settings object on the user-interface thread.
// Reads and writes change the settings in memory at once; the preference
// file is rewritten a moment after a burst of changes, by a thread of its
// own, so that the user-interface thread never waits for the disk.  The
// file is replaced whole (written aside, then renamed), so a crash leaves
// the previous file or the new one, never half of one.
//
// Every write is checked.  When the file cannot be written (a read-only
// file or folder, a full disk), the program says so once, in a toast and on
// the console, and goes on from the settings in memory; the next change
// tries again, and the first write that goes through writes them whole.
class AppSettings : public QSettings
{
    Q_OBJECT

public:
    // Why the preference file could not be written.
    enum class WriteFailure { ReadOnly, DiskFull, Other };
    Q_ENUM(WriteFailure)

    explicit AppSettings(QObject *parent = nullptr);
    // Writes what is still pending, here.
    ~AppSettings() override;

    // A change was made: the file is written a moment later.
    void changed();
    // Writes every pending change to the file now, on this thread.
    void writeNow();

    // Whether the last write of the file failed.
    bool failing() const { return m_failing; }
    // The toast's text for a failure (a translation key).
    static const char *failureText(WriteFailure failure);

    // How long after a change the file is written.
    static constexpr int kWriteDelayMs = 300;

signals:
    // A write failed after the last one went through (once per spell).
    void writeFailed(AppSettings::WriteFailure failure);
    // A write went through after a failed one.
    void writeRestored();

protected:
    bool event(QEvent *event) override;

private:
    void writeOnWorker();
    // What a write's status and errno say, on this thread.
    void written(QSettings::Status status, int error);
    WriteFailure failureOf(int error) const;

    QTimer m_delay;
    QThread m_worker;
    // Lives on the worker thread: the writes run in its turns.
    QObject *m_writer = nullptr;
    bool m_failing = false;
    bool m_closing = false;
};
