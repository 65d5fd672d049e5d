#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

// One client per settings folder.  The first start takes a lock file in the
// folder and listens on a local socket named after the folder; a later start
// with the same folder finds the lock taken, asks the running client over
// that socket to show its window, and ends without touching anything else.
// A lock left by a client that was killed names a process that no longer
// runs: the next start takes it over.  Clients with different folders do not
// meet.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    explicit SingleInstance(const QString &settingsFolder, QObject *parent = nullptr);

    // Takes the folder for this process and starts listening for later
    // starts.  False when another running client holds it (or the lock
    // cannot be made; the text says why).
    bool claim(QString *whyNot = nullptr);
    // Asks the client that holds the folder to show its window; true once
    // it has confirmed.  Tries for `timeoutMs`, since a client that has just
    // taken the lock may not listen yet.
    bool askToShow(int timeoutMs = 5000) const;

    // The local socket's name for a folder: short, and the same for every
    // spelling of the folder's path.
    static QString serverName(const QString &settingsFolder);
    QString lockPath() const { return m_lockPath; }

    static constexpr auto kShow = "show\n";
    static constexpr auto kShown = "shown\n";

signals:
    // A later start asked for the window.
    void showRequested();

private:
    void answer();

    QString m_folder;
    QString m_lockPath;
    QLockFile m_lock;
    QLocalServer m_server;
};
