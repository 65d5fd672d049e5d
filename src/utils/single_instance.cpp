#include "utils/single_instance.h"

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

QString canonicalFolder(const QString &folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) : canonical;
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

// A folder of this user's alone in the temporary folder, for systems
// without a runtime folder; empty when it cannot be made or another user
// owns it.
QString privateTempFolder()
{
#ifdef Q_OS_UNIX
    const QString path = QDir::tempPath() + QStringLiteral("/qev-s5-proxy-%1").arg(::geteuid());
    ::mkdir(QFile::encodeName(path).constData(), 0700);
    return privateFolder(path) ? path : QString();
#else
    return QDir::tempPath();
#endif
}
} // namespace

SingleInstance::SingleInstance(const QString &settingsFolder, QObject *parent)
    : QObject(parent), m_folder(settingsFolder), m_name(serverName(settingsFolder)), m_socketPath(m_name)
{
    if (const QString folder = lockFolder(); !folder.isEmpty()) {
        m_lockPath = folder + QLatin1Char('/') + m_name + QStringLiteral(".lock");
        m_socketPath = folder + QLatin1Char('/') + m_name + QStringLiteral(".socket");
    }
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::answer);
}

SingleInstance::~SingleInstance() { release(); }

QString SingleInstance::serverName(const QString &settingsFolder)
{
    const QByteArray digest =
        QCryptographicHash::hash(canonicalFolder(settingsFolder).toUtf8(), QCryptographicHash::Sha256);
    return QStringLiteral("qev-s5-proxy-") + QString::fromLatin1(digest.toHex().left(24));
}

QString SingleInstance::lockFolder()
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

bool SingleInstance::takeLock(QString *whyNot)
{
    const auto taken = [this, whyNot] {
        if (whyNot)
            *whyNot = QStringLiteral("another client runs with the settings in %1").arg(m_folder);
        return false;
    };
    bool locked = false;
    if (!m_lockPath.isEmpty()) {
        m_lock = std::make_unique<QLockFile>(m_lockPath);
        // The lock's age says nothing: only the socket tells a running client.
        m_lock->setStaleLockTime(0);
        locked = m_lock->tryLock(0);
        if (!locked && m_lock->error() == QLockFile::LockFailedError) {
            if (someoneListens())
                return taken();
            // Nobody listens: the client that took the lock is gone, whatever
            // process has its number now.  A client that has just taken the
            // lock and does not listen yet still holds the file (a lock of
            // the system's on it), so the file is not removed under it.
            locked = m_lock->removeStaleLockFile() && m_lock->tryLock(0);
            if (!locked)
                return taken();
            Logger::write(QStringLiteral("single start: the lock %1 was left by a client that is gone; taken over")
                              .arg(m_lockPath));
        }
    }
    if (!locked) {
        m_lock.reset();
        // Where no lock can be made, the socket alone keeps a second client
        // out.
        Logger::write(QStringLiteral("single start: no lock can be made for %1; the local socket %2 guards alone")
                          .arg(m_folder, m_socketPath),
                      true);
        if (someoneListens())
            return taken();
    }
    return true;
}

void SingleInstance::listen()
{
    // A socket left by a killed client, or anything else under the name
    // (nobody of ours listens on it), would refuse the name.
    QLocalServer::removeServer(m_socketPath);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server.listen(m_socketPath))
        Logger::write(
            QStringLiteral("single start: cannot listen on %1: %2").arg(m_socketPath, m_server.errorString()), true);
}

void SingleInstance::release()
{
    m_server.close();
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
