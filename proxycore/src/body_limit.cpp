#include "body_limit.h"

#include "http_reply.h"

#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <limits>

#include <sys/socket.h>

namespace {
// How long a refused peer may go on sending before it is cut off.
constexpr int kLingerMs = 2000;

class RequestWatch : public QObject
{
    Q_OBJECT

public:
    RequestWatch(QTcpSocket *socket, QObject *httpServer) : QObject(socket), m_socket(socket), m_http(httpServer)
    {
        connect(socket, &QTcpSocket::readyRead, this, &RequestWatch::onData);
    }

    void handled() { m_received = 0; }

private:
    void onData()
    {
        const qint64 fresh = m_socket->bytesAvailable();
        if (m_refused) {
            m_socket->skip(fresh);
            return;
        }
        if (m_received == 0
            && BodyLimit::announcedLength(m_socket->peek(BodyLimit::kMaxHeadBytes)) > BodyLimit::kMaxBodyBytes) {
            refuse();
            return;
        }
        m_received += fresh;
        if (m_received > BodyLimit::kMaxBodyBytes + BodyLimit::kMaxHeadBytes)
            refuse();
    }

    void refuse()
    {
        m_refused = true;
        // The HTTP server reads nothing more of this connection, and lets go
        // of what it has buffered.
        QObject::disconnect(m_socket, &QTcpSocket::readyRead, m_http, nullptr);
        if (m_socket->isTransactionStarted())
            m_socket->commitTransaction();
        m_socket->skip(m_socket->bytesAvailable());
        m_socket->write(HttpReply::tooLarge(BodyLimit::kMaxBodyBytes));
        // Once the answer is out, the peer is told that nothing follows; its
        // data is still read and dropped, since closing with unread data
        // would reset the connection before the peer read the answer.
        connect(m_socket, &QTcpSocket::bytesWritten, this, [this] {
            if (m_socket->bytesToWrite() == 0)
                ::shutdown(int(m_socket->socketDescriptor()), SHUT_WR);
        });
        QTimer::singleShot(kLingerMs, m_socket, &QTcpSocket::abort);
    }

    QTcpSocket *m_socket;
    QObject *m_http;
    qint64 m_received = 0;
    bool m_refused = false;
};
} // namespace

namespace BodyLimit {

void watch(QTcpSocket *socket, QObject *httpServer) { new RequestWatch(socket, httpServer); }

void requestHandled(QTcpSocket *socket)
{
    if (!socket)
        return;
    if (auto *watch = socket->findChild<RequestWatch *>(QString(), Qt::FindDirectChildrenOnly))
        watch->handled();
}

qint64 announcedLength(const QByteArray &head)
{
    const qsizetype end = head.indexOf("\r\n\r\n");
    qint64 longest = -1;
    for (const QByteArray &line : (end < 0 ? head : head.left(end)).split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon < 0 || line.left(colon).trimmed().compare("content-length", Qt::CaseInsensitive) != 0)
            continue;
        const QByteArray value = line.mid(colon + 1).trimmed();
        bool ok = false;
        const qint64 n = value.toLongLong(&ok);
        if (ok) {
            longest = qMax(longest, n);
        } else if (!value.isEmpty() && std::all_of(value.cbegin(), value.cend(), [](char c) { return c >= '0' && c <= '9'; })) {
            longest = std::numeric_limits<qint64>::max();
        }
    }
    return longest;
}

} // namespace BodyLimit

#include "body_limit.moc"
