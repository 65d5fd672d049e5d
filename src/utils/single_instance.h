#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

// One client per settings folder.  The first start takes a lock file in the
// settings folder itself (made first when it is missing), which every start
// of that folder finds whatever its environment says; a later start with
// the same folder finds the lock held, asks the running client over a local
// socket to show its window, and ends without touching anything else.  The
// folder is known by its canonical path: every spelling of it, through
// links too, also before it exists, is the same folder.
//
// The socket only brings the window to the front.  It is named after the
// folder and listens, by full path, in the user's private folder (the
// runtime folder, or a folder of the user's alone in the temporary folder:
// owned by the user, mode 0700); where neither can be had, or the socket
// cannot listen, the client runs all the same, and a later start says that
// another client runs and ends without showing it.  Only a listener whose
// peer is this user is a client of ours: a file or a listener of another
// user under the socket's name counts as nobody.
//
// A lock whose holder is gone (killed, crashed), whatever process has its
// number now, is taken over by the next start.  A settings folder that
// cannot be written keeps its lock in the private folder instead, named
// after the folder (nothing can be saved there anyway).  Where no lock can
// be made anywhere and the settings can be written, the start is refused.
// Clients with different folders do not meet.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    explicit SingleInstance(const QString &settingsFolder, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Why a claim failed.
    enum class Refusal {
        None,
        // Another running client holds the folder.
        AnotherClient,
        // No lock can be made in any place while the settings can be
        // written: running would risk a second client beside another.
        NoLock,
    };

    // Takes the folder for this process and starts listening for later
    // starts.  False when it may not run (the text says why, and refusal()
    // tells which).
    bool claim(QString *whyNot = nullptr) { return takeLock(whyNot) && (listen(), true); }
    // The two steps of a claim: the lock (false when the folder may not be
    // taken), then the socket that answers later starts.  Between the two,
    // a later start finds the lock held and waits for the socket.
    bool takeLock(QString *whyNot = nullptr);
    void listen();
    Refusal refusal() const { return m_refusal; }
    // Asks the client that holds the folder to show its window; true once
    // it has confirmed.  Tries for `timeoutMs`, since a client that has just
    // taken the lock may not listen yet.
    bool askToShow(int timeoutMs = 5000) const;
    // Stops answering later starts; the folder stays held (the quit, while
    // the stores write their last).
    void stopListening();
    // Lets go of the folder: stops listening and frees the lock, so that
    // the next start runs.  Also done at destruction.
    void release();

    // The folder's canonical path: links resolved, also through the part of
    // the path that does not exist yet.
    static QString canonicalFolder(const QString &folder);
    // The local socket's name for a folder: short, and the same for every
    // spelling of the folder's path.
    static QString serverName(const QString &settingsFolder);
    // Where the sockets are kept (and the locks of folders that cannot be
    // written): the user's runtime folder, or a private folder of the
    // user's in the temporary folder, each only when this user owns it and
    // nobody else may enter it; empty where neither can be had.
    static QString socketFolder();
    // The lock file: in the settings folder, or, once a lock was taken
    // elsewhere, that one; empty when a claim found no place for it.
    QString lockPath() const { return m_lockPath; }
    // Where the socket listens, by full path in the private folder; empty
    // where there is none.
    QString socketPath() const { return m_socketPath; }

    static constexpr auto kShow = "show\n";
    static constexpr auto kShown = "shown\n";

signals:
    // A later start asked for the window.
    void showRequested();

private:
    enum class Outcome { Taken, Held, CannotMake };
    // Tries the lock at `path`.
    Outcome lockAt(const QString &path);
    void answer();
    // Whether a client of ours listens on the folder's socket (takes a
    // connection, and its peer is this user).
    bool someoneListens() const;

    QString m_folder;
    QString m_canonical;
    QString m_name;
    QString m_lockPath;
    QString m_socketPath;
    Refusal m_refusal = Refusal::None;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer m_server;
};
