#include "utils/single_instance.h"

#include "utils/logger_utils.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QThread>

#include <algorithm>

namespace {
QString canonicalFolder(const QString &folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) : canonical;
}
} // namespace

SingleInstance::SingleInstance(const QString &settingsFolder, QObject *parent)
    : QObject(parent), m_folder(settingsFolder), m_lockPath(settingsFolder + QStringLiteral("/qev-s5-proxy.lock")),
      m_lock(m_lockPath)
{
    // Only a lock whose process is gone is stale, however old it is.
    m_lock.setStaleLockTime(0);
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::answer);
}

QString SingleInstance::serverName(const QString &settingsFolder)
{
    const QByteArray digest =
        QCryptographicHash::hash(canonicalFolder(settingsFolder).toUtf8(), QCryptographicHash::Sha256);
    return QStringLiteral("qev-s5-proxy-") + QString::fromLatin1(digest.toHex().left(24));
}

bool SingleInstance::claim(QString *whyNot)
{
    if (!QDir().mkpath(m_folder) || !m_lock.tryLock(0)) {
        if (m_lock.error() == QLockFile::LockFailedError) {
            if (whyNot)
                *whyNot = QStringLiteral("another client runs with the settings in %1").arg(m_folder);
            return false;
        }
        // A folder where no lock can be made (a read-only one) holds no
        // other client's lock either: this one runs unguarded, and says so.
        Logger::write(QStringLiteral("single start: the lock %1 cannot be made; running without it").arg(m_lockPath),
                      true);
        return true;
    }
    const QString name = serverName(m_folder);
    // A socket left by a killed client would refuse the name.
    QLocalServer::removeServer(name);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server.listen(name))
        Logger::write(QStringLiteral("single start: cannot listen on %1: %2").arg(name, m_server.errorString()), true);
    return true;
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
    const QString name = serverName(m_folder);
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(name);
        if (socket.waitForConnected(int(std::max<qint64>(deadline.remainingTime(), 1)))) {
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
