#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

// One client per settings folder.  The first start takes a lock file named
// after the folder in the user's runtime folder (where a lock can be made
// whatever the settings folder's disk allows) and listens on a local socket
// named after the folder; a later start with the same folder finds the lock
// taken and the socket answering, asks the running client over it to show
// its window, and ends without touching anything else.  A lock whose socket
// nobody listens on is left by a client that is gone, whatever process now
// has its number: the next start takes it over.  Where no lock can be made
// at all, the socket's name alone is the guard.  Clients with different
// folders do not meet.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    explicit SingleInstance(const QString &settingsFolder, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Takes the folder for this process and starts listening for later
    // starts.  False when another running client holds it (the text says
    // so).
    bool claim(QString *whyNot = nullptr);
    // Asks the client that holds the folder to show its window; true once
    // it has confirmed.  Tries for `timeoutMs`, since a client that has just
    // taken the lock may not listen yet.
    bool askToShow(int timeoutMs = 5000) const;
    // Lets go of the folder: stops listening and frees the lock, so that
    // the next start runs.  Also done at destruction.
    void release();

    // The local socket's name for a folder: short, and the same for every
    // spelling of the folder's path.
    static QString serverName(const QString &settingsFolder);
    // Where the locks are kept: the user's runtime folder, or a private
    // folder of the user's in the temporary folder; empty where neither can
    // be made.
    static QString lockFolder();
    // The lock file for the folder; empty where no lock can be made.
    QString lockPath() const { return m_lockPath; }

    static constexpr auto kShow = "show\n";
    static constexpr auto kShown = "shown\n";

signals:
    // A later start asked for the window.
    void showRequested();

private:
    void answer();
    // Whether a client listens on the folder's socket (takes a connection).
    bool someoneListens() const;

    QString m_folder;
    QString m_name;
    QString m_lockPath;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer m_server;
};
