#include "utils/single_instance.h"

#include "common/macro.h"
#include "utils/logger_utils.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QLockFile>
#include <QScopeGuard>
#include <QSet>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {
// How many links a path may pass through before it counts as a loop.
constexpr int kMostLinks = 40;
// How often a client whose lock is kept in the private folders looks
// whether its settings folder can be written now.
constexpr int kHomeWatchMs = 1000;
// The line of a lock's record that says its holder has no lock of the
// system's on the file (QLockFile's reader skips it).
constexpr QByteArrayView kWithoutNativeLock = "no native lock";

// The lock's name in the settings folder, beside the files it guards.
QString lockName() { return QString::fromUtf8(Macro::kAppName) + QStringLiteral(".lock"); }

// Qt's time after which a lock whose holder cannot be asked counts as
// left behind (QLockFile's own).
int staleMs()
{
    static const int ms = QLockFile(QString()).staleLockTime();
    return ms;
}

// Whether this process may make files in the folder (a read-only disk says
// no).
bool writableFolder(const QString &folder)
{
#ifdef Q_OS_UNIX
    return ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
#else
    return QFileInfo(folder).isDir() && QFileInfo(folder).isWritable();
#endif
}

// What the link at `path` points to as it is written (relative to the
// folder the link lies in, or absolute); empty when `path` is no link.
QString linkTarget(const QString &path)
{
#ifdef Q_OS_UNIX
    char target[PATH_MAX];
    const ssize_t size = ::readlink(QFile::encodeName(path).constData(), target, sizeof(target));
    return size > 0 ? QFile::decodeName(QByteArray(target, size)) : QString();
#else
    const QFileInfo entry(path);
    return entry.isSymLink() ? entry.symLinkTarget() : QString();
#endif
}

#ifdef Q_OS_UNIX
// Whether `path` is a folder (not a link to one) that this user owns and
// nobody else may enter; one of ours that others may enter is closed to
// 0700 first.
bool privateFolder(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info{};
    bool ours = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
    if (ours && (info.st_mode & 077) != 0) {
        Logger::write(QStringLiteral("single start: %1 could be entered by others; closed to its owner").arg(path));
        ours = ::fchmod(fd, 0700) == 0;
    }
    ::close(fd);
    return ours;
}

// Whether the peer of the connected local socket `fd` runs as this user.
bool peerIsThisUser(qintptr fd)
{
#ifdef SO_PEERCRED
    struct ucred peer{};
    socklen_t size = sizeof(peer);
    return fd >= 0 && ::getsockopt(int(fd), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof(peer)
           && peer.uid == ::geteuid();
#else
    uid_t user = 0;
    gid_t group = 0;
    return fd >= 0 && ::getpeereid(int(fd), &user, &group) == 0 && user == ::geteuid();
#endif
}
#endif

QString privateTempPath()
{
#ifdef Q_OS_UNIX
    return QDir::tempPath() + QStringLiteral("/qev-s5-proxy-%1").arg(::geteuid());
#else
    return QDir::tempPath();
#endif
}

// A folder of this user's alone in the temporary folder, for systems
// without a runtime folder; empty when it cannot be made or another user
// owns it.
QString privateTempFolder()
{
    const QString path = privateTempPath();
#ifdef Q_OS_UNIX
    ::mkdir(QFile::encodeName(path).constData(), 0700);
    return privateFolder(path) ? path : QString();
#else
    return path;
#endif
}

// The user's runtime folder, when it is this user's alone; else empty.
QString runtimeFolder()
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
#ifdef Q_OS_UNIX
    if (!runtime.isEmpty() && QDir().mkpath(runtime) && privateFolder(runtime))
        return runtime;
#else
    if (!runtime.isEmpty() && QDir().mkpath(runtime) && QFileInfo(runtime).isWritable())
        return runtime;
#endif
    return {};
}

// The folders of this user's alone: the runtime folder, then the one in the
// temporary folder (either may be missing).
QStringList privateFolders()
{
    QStringList folders;
    for (const QString &folder : {runtimeFolder(), privateTempFolder()}) {
        if (!folder.isEmpty() && !folders.contains(folder))
            folders << folder;
    }
    return folders;
}

// The path of a lock file and the file itself: a start that removes a lock
// it found stale removes only the file it judged.
struct FileId
{
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileId &) const = default;
};

std::optional<FileId> fileAt(const QString &path)
{
    struct stat info{};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return FileId{info.st_dev, info.st_ino};
}

// The lock files this process holds (a record naming this process was left
// by another that had its number, unless this process holds that file).
QSet<QString> &heldHere()
{
    static QSet<QString> paths;
    return paths;
}

// The name of the program a process runs (its executable's file name, as
// QLockFile records it); empty when it cannot be read.
QString programOf(qint64 pid)
{
    char path[PATH_MAX];
    const QByteArray link = "/proc/" + QByteArray::number(pid) + "/exe";
    const ssize_t size = ::readlink(link.constData(), path, sizeof(path));
    if (size <= 0)
        return {};
    QByteArray program(path, size);
    // A program replaced on disk while it runs.
    if (program.endsWith(" (deleted)"))
        program.chop(qsizetype(sizeof(" (deleted)") - 1));
    return QFileInfo(QFile::decodeName(program)).fileName();
}

// What a lock file records of its holder, in QLockFile's form, and whether
// the holder has the system's lock on it.
struct Record
{
    qint64 pid = 0;
    QString program;
    QString host;
    QByteArray machine;
    QByteArray boot;
    bool nativeLock = true;
};

QByteArray recordOfThisProcess(bool nativeLock)
{
    const qint64 pid = QCoreApplication::applicationPid();
    QByteArray record = QByteArray::number(pid) + '\n' + programOf(pid).toUtf8() + '\n'
                        + QSysInfo::machineHostName().toUtf8() + '\n' + QSysInfo::machineUniqueId() + '\n'
                        + QSysInfo::bootUniqueId() + '\n';
    if (!nativeLock)
        record += kWithoutNativeLock.toByteArray() + '\n';
    return record;
}

// None for a record not yet (or never) written whole.
std::optional<Record> readRecord(const QByteArray &text)
{
    if (!text.endsWith('\n'))
        return std::nullopt;
    const QList<QByteArray> lines = text.split('\n');
    Record record;
    bool number = false;
    record.pid = lines.value(0).toLongLong(&number);
    if (!number || record.pid <= 0 || lines.size() < 4)
        return std::nullopt;
    record.program = QString::fromUtf8(lines.value(1));
    record.host = QString::fromUtf8(lines.value(2));
    record.machine = lines.value(3);
    record.boot = lines.value(4);
    record.nativeLock = lines.value(5) != kWithoutNativeLock;
    return record;
}

// Whether the holder a record names is gone, by the record alone (Qt's
// rule): on this host, its process has ended or the host has started anew
// since; another host's processes cannot be asked, so its lock is left
// behind once it is older than Qt's stale time.
bool holderGone(const Record &record, const QString &path, qint64 ageMs)
{
    bool sameHost = record.host.isEmpty() || record.host == QSysInfo::machineHostName();
    if (const QByteArray machine = QSysInfo::machineUniqueId(); !record.machine.isEmpty() && !machine.isEmpty())
        sameHost = record.machine == machine;
    if (!sameHost)
        return ageMs > staleMs();
    if (!record.boot.isEmpty() && record.boot != QSysInfo::bootUniqueId())
        return true;
    if (record.pid == QCoreApplication::applicationPid())
        return !heldHere().contains(path);
    if (::kill(pid_t(record.pid), 0) != 0 && errno == ESRCH)
        return true;
    return programOf(record.pid) != record.program;
}

enum class LockState { None, Held, Stale, Unreadable };

// Who holds the lock file at `path`, and which file was judged.
LockState judgeLock(const QString &path, std::optional<FileId> *judged = nullptr)
{
    // Opened for writing where it can be: a network file system lends its
    // locks only to such.
    const QByteArray name = QFile::encodeName(path);
    int fd = ::open(name.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && (errno == EROFS || errno == EACCES))
        fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? LockState::None : LockState::Unreadable;
    const auto closeFile = qScopeGuard([fd] { ::close(fd); });
    struct stat info{};
    if (::fstat(fd, &info) != 0)
        return LockState::Unreadable;
    if (judged)
        *judged = FileId{info.st_dev, info.st_ino};
    // The system's lock says whether a holder lives, where locks work; taken
    // here only to ask, and let go as the file is closed.
    const bool nobodyLocks = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (!nobodyLocks && errno == EWOULDBLOCK)
        return LockState::Held;
    QByteArray text(4096, Qt::Uninitialized);
    const ssize_t size = ::pread(fd, text.data(), text.size(), 0);
    text.truncate(std::max<ssize_t>(size, 0));
    const qint64 ageMs = std::llabs(QDateTime::currentMSecsSinceEpoch()
                                    - (qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000));
    const std::optional<Record> record = readRecord(text);
    // A file without a whole record is being written (where the file
    // system has no hard links, a start names its file before it writes
    // it), or was left so long ago.
    if (!record)
        return ageMs > staleMs() ? LockState::Stale : LockState::Held;
    if (nobodyLocks && record->nativeLock)
        return LockState::Stale;
    // The system's locks do not work here, or did not for its holder: its
    // record decides.
    return holderGone(*record, path, ageMs) ? LockState::Stale : LockState::Held;
}

bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

// Takes the system's lock on a new lock file and writes its record; false
// when it cannot be written (a full disk).  `nativeLock` says whether the
// system's lock was had, and `why` why not.
bool fillLock(int fd, bool *nativeLock, int *why)
{
    *nativeLock = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    *why = *nativeLock ? 0 : errno;
    if (!writeAll(fd, recordOfThisProcess(*nativeLock)))
        return false;
    ::fdatasync(fd);
    return true;
}
} // namespace

// A lock file this guard made and holds; its descriptor keeps the system's
// lock on it.  Letting go removes the file (only if it is still the one
// made).
struct SingleInstance::HeldLock
{
    QString path;
    int fd = -1;
    FileId id;
    bool nativeLock = true;

    HeldLock(const QString &at, int descriptor, bool native) : path(at), fd(descriptor), nativeLock(native)
    {
        struct stat info{};
        if (::fstat(fd, &info) == 0)
            id = FileId{info.st_dev, info.st_ino};
        heldHere().insert(path);
    }
    HeldLock(const HeldLock &) = delete;
    ~HeldLock()
    {
        if (fileAt(path) == id)
            ::unlink(QFile::encodeName(path).constData());
        ::close(fd);
        heldHere().remove(path);
    }

    enum class Made { Taken, Exists, CannotMake };
    // Makes the lock file at `path`, whole before it bears the name: its
    // record is written under a name of its own and then linked to the
    // lock's, which fails when a lock is there.  Where the file system has
    // no hard links, the file is made under the lock's name and written
    // there.
    static Made make(const QString &path, std::unique_ptr<HeldLock> *lock, QString *error)
    {
        const QByteArray name = QFile::encodeName(path);
        QByteArray draft = name + ".XXXXXX";
        int fd = ::mkostemp(draft.data(), O_CLOEXEC);
        bool native = false;
        int why = 0;
        if (fd < 0 || !fillLock(fd, &native, &why)) {
            *error = qt_error_string(errno);
            if (fd >= 0) {
                ::close(fd);
                ::unlink(draft.constData());
            }
            return Made::CannotMake;
        }
        const bool linked = ::link(draft.constData(), name.constData()) == 0;
        const int linkError = errno;
        ::unlink(draft.constData());
        if (!linked) {
            ::close(fd);
            if (linkError == EEXIST)
                return Made::Exists;
            fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd < 0) {
                const int openError = errno;
                *error = qt_error_string(openError);
                return openError == EEXIST ? Made::Exists : Made::CannotMake;
            }
            if (!fillLock(fd, &native, &why)) {
                *error = qt_error_string(errno);
                ::close(fd);
                ::unlink(name.constData());
                return Made::CannotMake;
            }
        }
        if (!native)
            Logger::write(QStringLiteral("single start: the locks of the file system under %1 do not work (%2); the "
                                         "lock there says which process holds it, and a later start asks that")
                              .arg(QFileInfo(path).absolutePath(), qt_error_string(why)),
                          true);
        *lock = std::make_unique<HeldLock>(path, fd, native);
        return Made::Taken;
    }
};

SingleInstance::SingleInstance(const QString &settingsFolder, QObject *parent)
    : QObject(parent), m_folder(settingsFolder), m_canonical(canonicalFolder(settingsFolder)),
      m_name(serverName(settingsFolder)), m_lockPath(ownLockPath())
{
    if (const QString folder = socketFolder(); !folder.isEmpty())
        m_socketPath = folder + QLatin1Char('/') + m_name + QStringLiteral(".socket");
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::answer);
    m_homeWatch.setInterval(kHomeWatchMs);
    connect(&m_homeWatch, &QTimer::timeout, this, &SingleInstance::moveLockHome);
    // A lock judged by its record alone keeps its time fresh, so that a
    // start on another host does not take it for one left behind.
    m_freshness.setInterval(staleMs() / 3);
    connect(&m_freshness, &QTimer::timeout, this, [this] {
        for (const auto &lock : m_locks) {
            if (!lock->nativeLock)
                ::futimens(lock->fd, nullptr);
        }
    });
}

SingleInstance::~SingleInstance() { release(); }

QString SingleInstance::canonicalFolder(const QString &folder)
{
    // One name at a time from the root, as the kernel goes: a link's target
    // is read against the canonical path of the folder the link lies in,
    // ".." steps back from what is resolved so far, and names that do not
    // exist yet are kept as they are.
    const QString absolute =
        QDir::isAbsolutePath(folder) ? folder : QDir::currentPath() + QLatin1Char('/') + folder;
    QStringList rest = QDir::fromNativeSeparators(absolute).split(u'/', Qt::SkipEmptyParts);
    QString resolved; // empty for the root
    int links = 0;
    while (!rest.isEmpty()) {
        const QString name = rest.takeFirst();
        if (name == u".")
            continue;
        if (name == u"..") {
            resolved.truncate(std::max<qsizetype>(resolved.lastIndexOf(u'/'), 0));
            continue;
        }
        const QString path = resolved + QLatin1Char('/') + name;
        const QString target = linkTarget(path);
        if (target.isEmpty()) {
            resolved = path;
            continue;
        }
        if (++links > kMostLinks)
            return QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
        rest = QDir::fromNativeSeparators(target).split(u'/', Qt::SkipEmptyParts) + rest;
        if (QDir::isAbsolutePath(target))
            resolved.clear();
    }
    return resolved.isEmpty() ? QDir::rootPath() : resolved;
}

QString SingleInstance::serverName(const QString &settingsFolder)
{
    const QByteArray digest =
        QCryptographicHash::hash(canonicalFolder(settingsFolder).toUtf8(), QCryptographicHash::Sha256);
    return QStringLiteral("qev-s5-proxy-") + QString::fromLatin1(digest.toHex().left(24));
}

QString SingleInstance::socketFolder() { return privateFolders().value(0); }

QString SingleInstance::ownLockPath() const { return m_canonical + QLatin1Char('/') + lockName(); }

QStringList SingleInstance::spareLockPaths() const
{
    QStringList paths;
    for (const QString &folder : privateFolders())
        paths << folder + QLatin1Char('/') + m_name + QStringLiteral(".lock");
    return paths;
}

SingleInstance::Outcome SingleInstance::lockAt(const QString &path, bool quiet)
{
    bool tookOver = false;
    // Between a look at the place and the next try, another start may take
    // it or let it go: a few rounds.
    for (int round = 0; round < 3; ++round) {
        std::unique_ptr<HeldLock> lock;
        QString error;
        switch (HeldLock::make(path, &lock, &error)) {
        case HeldLock::Made::Taken:
            if (tookOver)
                Logger::write(
                    QStringLiteral("single start: the lock %1 was left by a client that is gone; taken over").arg(path));
            m_locks.push_back(std::move(lock));
            return Outcome::Taken;
        case HeldLock::Made::CannotMake:
            if (!quiet)
                Logger::write(QStringLiteral("single start: no lock can be made at %1: %2").arg(path, error), true);
            return Outcome::CannotMake;
        case HeldLock::Made::Exists:
            break;
        }
        std::optional<FileId> judged;
        switch (judgeLock(path, &judged)) {
        case LockState::Held:
            return Outcome::Held;
        case LockState::Unreadable:
            if (!quiet)
                Logger::write(QStringLiteral("single start: no lock can be made at %1: a file there cannot be read")
                                  .arg(path),
                              true);
            return Outcome::CannotMake;
        case LockState::None:
            break;
        case LockState::Stale:
            // Only the file judged goes: another start may have put its own
            // in its place since.
            if (judged && fileAt(path) == judged && ::unlink(QFile::encodeName(path).constData()) == 0)
                tookOver = true;
            break;
        }
    }
    return Outcome::Held;
}

bool SingleInstance::heldByAnother(const QString &path) const
{
    const bool ours = std::any_of(m_locks.cbegin(), m_locks.cend(), [&path](const auto &lock) {
        return lock->path == path;
    });
    return !ours && judgeLock(path) == LockState::Held;
}

bool SingleInstance::takeLock(QString *whyNot)
{
    m_refusal = Refusal::None;
    release();
    const QString own = ownLockPath();
    const QStringList spares = spareLockPaths();
    const bool writable = QDir().mkpath(m_canonical) && writableFolder(m_canonical);
    if (!writable && !spares.isEmpty())
        Logger::write(QStringLiteral("single start: the settings folder %1 cannot be written, so nothing can be "
                                     "saved there; its lock is kept in %2")
                          .arg(m_folder, privateFolders().join(QStringLiteral(" and "))));
    // The settings folder's own place, where every start of it looks; where
    // it cannot be written, or holds no lock, each private folder's, in the
    // same order for every start: a start whose runtime folder is another
    // meets it in the temporary folder's.
    QString heldAt;
    Outcome outcome = writable ? lockAt(own) : Outcome::CannotMake;
    if (outcome == Outcome::Held)
        heldAt = own;
    if (outcome == Outcome::CannotMake) {
        for (const QString &spare : spares) {
            const Outcome at = lockAt(spare);
            if (at == Outcome::Held) {
                outcome = at;
                heldAt = spare;
                break;
            }
            if (at == Outcome::Taken)
                outcome = at;
        }
    }
    if (outcome == Outcome::Taken) {
        // A client of this folder may hold any of its places: it started
        // while the folder could not be written, or can not be now.
        QStringList places{own};
        places += spares;
        for (const QString &path : std::as_const(places)) {
            if (heldByAnother(path)) {
                outcome = Outcome::Held;
                heldAt = path;
                break;
            }
        }
    }
    if (outcome == Outcome::Held) {
        release();
        m_lockPath = heldAt;
        m_refusal = Refusal::AnotherClient;
        if (whyNot)
            *whyNot = QStringLiteral("another client runs with the settings in %1").arg(m_folder);
        return false;
    }
    if (outcome == Outcome::Taken) {
        m_lockPath = m_locks.front()->path;
        if (writable && m_lockPath != own)
            Logger::write(QStringLiteral("single start: the lock for %1 is kept in %2").arg(m_folder, m_lockPath));
        watchLocks();
        return true;
    }
    m_lockPath.clear();
    // The folders tried: the settings folder, and the private folders, or
    // where they were sought.
    QStringList tried{m_canonical};
    for (const QString &spare : spares)
        tried << QFileInfo(spare).absolutePath();
    if (spares.isEmpty()) {
        if (const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
            !runtime.isEmpty())
            tried << runtime;
        tried << privateTempPath();
    }
    const QString none = QStringLiteral("no lock can be made for the settings in %1 (tried %2)")
                             .arg(m_folder, tried.join(QStringLiteral(", ")));
    if (!writable) {
        // Nothing can be saved, so a second client could not write beside
        // this one either.
        Logger::write(none + QStringLiteral("; nothing can be saved there, and the client runs without a lock"),
                      true);
        return true;
    }
    m_refusal = Refusal::NoLock;
    if (whyNot)
        *whyNot = none;
    return false;
}

void SingleInstance::moveLockHome()
{
    const QString own = ownLockPath();
    // The lock is taken in the folder before the private folders' go, so
    // that a start always finds one of them held.
    if (m_locks.empty() || m_lockPath == own || !writableFolder(m_canonical) || lockAt(own, true) != Outcome::Taken)
        return;
    m_locks.erase(m_locks.begin(), m_locks.end() - 1);
    m_lockPath = own;
    Logger::write(QStringLiteral("single start: the settings folder %1 can be written now; its lock moved there")
                      .arg(m_folder));
    watchLocks();
}

void SingleInstance::watchLocks()
{
    if (!m_locks.empty() && m_lockPath != ownLockPath())
        m_homeWatch.start();
    else
        m_homeWatch.stop();
    if (std::any_of(m_locks.cbegin(), m_locks.cend(), [](const auto &lock) { return !lock->nativeLock; }))
        m_freshness.start();
    else
        m_freshness.stop();
}

void SingleInstance::listen()
{
    if (m_socketPath.isEmpty()) {
        Logger::write(QStringLiteral("single start: no private folder for the local socket; a later start with "
                                     "these settings ends without bringing this window to the front"),
                      true);
        return;
    }
    // A socket left by a killed client, or anything else under the name
    // (nobody of ours listens on it), would refuse the name.
    QLocalServer::removeServer(m_socketPath);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server.listen(m_socketPath))
        Logger::write(QStringLiteral("single start: cannot listen on %1: %2; a later start with these settings ends "
                                     "without bringing this window to the front")
                          .arg(m_socketPath, m_server.errorString()),
                      true);
}

void SingleInstance::stopListening()
{
    m_server.close();
    qDeleteAll(m_server.findChildren<QLocalSocket *>());
}

void SingleInstance::release()
{
    stopListening();
    m_locks.clear();
    watchLocks();
}

void SingleInstance::answer()
{
    while (QLocalSocket *socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine())
                return;
            const QByteArray line = socket->readLine(64);
            if (line == kShow) {
                Logger::write(QStringLiteral("single start: another start with these settings asked for the window"));
                emit showRequested();
                socket->write(kShown);
                socket->flush();
            }
            socket->disconnectFromServer();
        });
    }
}

bool SingleInstance::askToShow(int timeoutMs) const
{
    if (m_socketPath.isEmpty())
        return false;
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(m_socketPath);
        if (socket.waitForConnected(int(std::max<qint64>(deadline.remainingTime(), 1)))
#ifdef Q_OS_UNIX
            && peerIsThisUser(socket.socketDescriptor())
#endif
        ) {
            socket.write(kShow);
            socket.flush();
            while (!socket.canReadLine() && socket.waitForReadyRead(int(std::max<qint64>(deadline.remainingTime(), 1))))
                ;
            if (socket.canReadLine() && socket.readLine(64) == kShown)
                return true;
        }
        QThread::msleep(100);
    }
    return false;
}
