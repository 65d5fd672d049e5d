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
class AppSettings : public QSettings
{
    Q_OBJECT

public:
    explicit AppSettings(QObject *parent = nullptr);
    // Writes what is still pending, here.
    ~AppSettings() override;

    // A change was made: the file is written a moment later.
    void changed();
    // Writes every pending change to the file now, on this thread.
    void writeNow();

    // How long after a change the file is written.
    static constexpr int kWriteDelayMs = 300;

protected:
    bool event(QEvent *event) override;

private:
    void writeOnWorker();

    QTimer m_delay;
    QThread m_worker;
    // The worker's own settings object for the same file, made and used on
    // the worker thread.
    QSettings *m_file = nullptr;
};
