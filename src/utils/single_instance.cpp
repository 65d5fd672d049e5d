#include "utils/single_instance.h"

#include "common/macro.h"
#include "utils/logger_utils.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {
// How long a start waits for a connection to the socket of a lock it finds
// taken; a client that listens takes it at once, even when it is frozen
// (the system queues the connection).
constexpr int kProbeMs = 2000;
// How many links a path may pass through before it counts as a loop.
constexpr int kMostLinks = 40;

// The lock's name in the settings folder, beside the files it guards.
QString lockName() { return QString::fromUtf8(Macro::kAppName) + QStringLiteral(".lock"); }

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

// Whether the socket file at `path` was made by this user.
bool fileOfThisUser(const QString &path)
{
    struct stat info{};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && info.st_uid == ::geteuid();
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
} // namespace

SingleInstance::SingleInstance(const QString &settingsFolder, QObject *parent)
    : QObject(parent), m_folder(settingsFolder), m_canonical(canonicalFolder(settingsFolder)),
      m_name(serverName(settingsFolder)), m_lockPath(m_canonical + QLatin1Char('/') + lockName())
{
    if (const QString folder = socketFolder(); !folder.isEmpty())
        m_socketPath = folder + QLatin1Char('/') + m_name + QStringLiteral(".socket");
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::answer);
}

SingleInstance::~SingleInstance() { release(); }

QString SingleInstance::canonicalFolder(const QString &folder)
{
    QString path = QFileInfo(folder).absoluteFilePath();
    for (int links = 0; links < kMostLinks; ++links) {
        // The nearest folder on the path that exists, and what lies below
        // it; a link on the way to something that does not exist yet is
        // followed by hand.
        QString existing = path;
        QStringList rest;
        bool followed = false;
        while (!QFileInfo::exists(existing) && existing != QDir::rootPath()) {
            const QFileInfo entry(existing);
            if (entry.isSymLink()) {
                path = entry.symLinkTarget() + (rest.isEmpty() ? QString() : QLatin1Char('/') + rest.join(u'/'));
                followed = true;
                break;
            }
            rest.prepend(entry.fileName());
            existing = entry.absolutePath();
        }
        if (followed)
            continue;
        const QString canonical = QFileInfo(existing).canonicalFilePath();
        return QDir::cleanPath((canonical.isEmpty() ? existing : canonical) + QLatin1Char('/') + rest.join(u'/'));
    }
    return QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
}

QString SingleInstance::serverName(const QString &settingsFolder)
{
    const QByteArray digest =
        QCryptographicHash::hash(canonicalFolder(settingsFolder).toUtf8(), QCryptographicHash::Sha256);
    return QStringLiteral("qev-s5-proxy-") + QString::fromLatin1(digest.toHex().left(24));
}

QString SingleInstance::socketFolder()
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
#ifdef Q_OS_UNIX
    if (!runtime.isEmpty() && QDir().mkpath(runtime) && privateFolder(runtime))
        return runtime;
#else
    if (!runtime.isEmpty() && QDir().mkpath(runtime) && QFileInfo(runtime).isWritable())
        return runtime;
#endif
    return privateTempFolder();
}

bool SingleInstance::someoneListens() const
{
    if (m_socketPath.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
#ifdef Q_OS_UNIX
    // Only a peer of this user is a client of ours; another user's listener
    // under the name is nobody.
    if (socket.waitForConnected(kProbeMs))
        return peerIsThisUser(socket.socketDescriptor());
    // No socket, or one that refuses: nobody listens.  A socket of ours
    // that keeps the connection waiting has a client behind it.
    return socket.error() == QLocalSocket::SocketTimeoutError && fileOfThisUser(socket.fullServerName());
#else
    if (socket.waitForConnected(kProbeMs))
        return true;
    return socket.error() == QLocalSocket::SocketTimeoutError;
#endif
}

SingleInstance::Outcome SingleInstance::lockAt(const QString &path)
{
    auto lock = std::make_unique<QLockFile>(path);
    // The lock's age says nothing: only whether its holder still holds it.
    lock->setStaleLockTime(0);
    bool locked = lock->tryLock(0);
    if (!locked && lock->error() != QLockFile::LockFailedError) {
        Logger::write(QStringLiteral("single start: no lock can be made at %1").arg(path), true);
        return Outcome::CannotMake;
    }
    if (!locked) {
        if (someoneListens())
            return Outcome::Held;
        // Nobody of ours listens: the client that took the lock is gone,
        // whatever process has its number now.  A client that has just
        // taken the lock and does not listen yet, or cannot listen, still
        // holds the file (a lock of the system's on it), so the file is not
        // removed under it.
        if (!lock->removeStaleLockFile() || !lock->tryLock(0))
            return Outcome::Held;
        Logger::write(
            QStringLiteral("single start: the lock %1 was left by a client that is gone; taken over").arg(path));
    }
    m_lock = std::move(lock);
    return Outcome::Taken;
}

bool SingleInstance::takeLock(QString *whyNot)
{
    m_refusal = Refusal::None;
    release();
    // The settings folder first, where every start of it looks; where it
    // cannot be written, or holds no lock, the private folder.
    const bool writable = QDir().mkpath(m_canonical) && writableFolder(m_canonical);
    const QString spare = socketFolder();
    QStringList places;
    if (writable)
        places << m_canonical + QLatin1Char('/') + lockName();
    else if (!spare.isEmpty())
        Logger::write(QStringLiteral("single start: the settings folder %1 cannot be written, so nothing can be "
                                     "saved there; its lock is kept in %2")
                          .arg(m_folder, spare));
    if (!spare.isEmpty())
        places << spare + QLatin1Char('/') + m_name + QStringLiteral(".lock");
    for (const QString &path : std::as_const(places)) {
        m_lockPath = path;
        switch (lockAt(path)) {
        case Outcome::Taken:
            if (writable && path != places.constFirst())
                Logger::write(QStringLiteral("single start: the lock for %1 is kept in %2").arg(m_folder, path));
            return true;
        case Outcome::Held:
            m_refusal = Refusal::AnotherClient;
            if (whyNot)
                *whyNot = QStringLiteral("another client runs with the settings in %1").arg(m_folder);
            return false;
        case Outcome::CannotMake:
            break;
        }
    }
    m_lockPath.clear();
    // The folders tried: the settings folder, and the private folder, or
    // where it was sought.
    QStringList tried{m_canonical};
    if (!spare.isEmpty()) {
        tried << spare;
    } else {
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
    if (m_lock)
        m_lock->unlock();
    m_lock.reset();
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
