#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <vector>

// One client per settings folder.  The first start takes a lock file in the
// settings folder itself (made first when it is missing), which every start
// of that folder finds whatever its environment says; a later start with
// the same folder finds the lock held, asks the running client over a local
// socket to show its window, and ends without touching anything else.  The
// folder is known by its canonical path, resolved as the kernel resolves it:
// every spelling of it, through links too (a relative link against the
// folder it lies in), also before it exists, is the same folder.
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
// A lock file appears whole: its record (QLockFile's: process, program,
// host, machine and boot) written and the system's lock (flock) on it
// before it takes its name.  Where the system's locks work, a lock file
// nobody holds that way is stale, whatever process has its number now.
// Where they do not (a network home whose lock service is down), the holder
// says so in its record, and the record decides: stale once its process is
// gone from this host (or the host started anew), or, for another host's
// lock, once it is older than Qt's stale time (a holder without the
// system's lock keeps its file's time fresh).  A lock file without a whole
// record is one being written, and only its age makes it stale.
//
// A settings folder that cannot be written keeps its lock in each private
// folder instead (the runtime folder and the one in the temporary folder),
// named after the folder (nothing can be saved there anyway), and moves it
// into the folder as soon as the folder can be written, letting the others
// go only then.  Every start looks at all of those places, and runs only
// when nobody holds any of them.  Where no lock can be made anywhere and
// the settings can be written, the start is refused.  Clients with
// different folders do not meet.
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

    // The folder's canonical path: links resolved as the kernel resolves
    // them, also through the part of the path that does not exist yet.
    static QString canonicalFolder(const QString &folder);
    // The local socket's name for a folder: short, and the same for every
    // spelling of the folder's path.
    static QString serverName(const QString &settingsFolder);
    // Where the sockets are kept (and the locks of folders that cannot be
    // written): the user's runtime folder, or a private folder of the
    // user's in the temporary folder, each only when this user owns it and
    // nobody else may enter it; empty where neither can be had.
    static QString socketFolder();
    // The lock file: in the settings folder, or, while the lock is kept
    // elsewhere, the one in the first private folder; empty when a claim
    // found no place for it.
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
    struct HeldLock;
    enum class Outcome { Taken, Held, CannotMake };
    // Takes the lock at `path`, over one left by a client that is gone;
    // `quiet` says nothing when none can be made there.
    Outcome lockAt(const QString &path, bool quiet = false);
    // Whether a client holds the lock at `path` (one of this guard's own
    // counts as nobody).
    bool heldByAnother(const QString &path) const;
    // Where a client of this folder may hold its lock: the folder's own
    // place, then each private folder's.
    QString ownLockPath() const;
    QStringList spareLockPaths() const;
    // A lock kept in the private folders moves into the settings folder once
    // that can be written.
    void moveLockHome();
    // Runs the timers the locks held need.
    void watchLocks();
    void answer();

    QString m_folder;
    QString m_canonical;
    QString m_name;
    QString m_lockPath;
    QString m_socketPath;
    Refusal m_refusal = Refusal::None;
    std::vector<std::unique_ptr<HeldLock>> m_locks;
    QTimer m_homeWatch;
    QTimer m_freshness;
    QLocalServer m_server;
};
