#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

// One client per settings folder.  The first start takes a lock file named
// after the folder in the user's private lock folder (the runtime folder,
// or a folder of the user's alone in the temporary folder: owned by the
// user, mode 0700), where a lock can be made whatever the settings folder's
// disk allows, and listens on a local socket beside it, by full path; a
// later start with the same folder finds the lock taken and the socket
// answering, asks the running client over it to show its window, and ends
// without touching anything else.  Only a listener whose peer is this user
// is a client of ours: a file or a listener of another user under the
// socket's name counts as nobody.  A lock whose socket nobody of ours
// listens on is left by a client that is gone, whatever process now has its
// number: the next start takes it over.  Where no private folder can be
// made at all, the socket alone is the guard, under its name in the
// temporary folder.  Clients with different folders do not meet.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    explicit SingleInstance(const QString &settingsFolder, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Takes the folder for this process and starts listening for later
    // starts.  False when another running client holds it (the text says
    // so).
    bool claim(QString *whyNot = nullptr) { return takeLock(whyNot) && (listen(), true); }
    // The two steps of a claim: the lock (false when another client holds
    // it), then the socket that answers later starts.  Between the two, a
    // later start finds the lock held and waits for the socket.
    bool takeLock(QString *whyNot = nullptr);
    void listen();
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
    // Where the locks and sockets are kept: the user's runtime folder, or a
    // private folder of the user's in the temporary folder, each only when
    // this user owns it and nobody else may enter it; empty where neither
    // can be had.
    static QString lockFolder();
    // The lock file for the folder; empty where no lock can be made.
    QString lockPath() const { return m_lockPath; }
    // Where the socket listens: its full path in the lock folder, or its
    // bare name where there is none.
    QString socketPath() const { return m_socketPath; }

    static constexpr auto kShow = "show\n";
    static constexpr auto kShown = "shown\n";

signals:
    // A later start asked for the window.
    void showRequested();

private:
    void answer();
    // Whether a client of ours listens on the folder's socket (takes a
    // connection, and its peer is this user).
    bool someoneListens() const;

    QString m_folder;
    QString m_name;
    QString m_lockPath;
    QString m_socketPath;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer m_server;
};
