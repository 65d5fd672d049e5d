#include "control_connections.h"

#include "address_guard.h"
#include "body_limit.h"
#include "http_reply.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QTimer>

#include <algorithm>
#include <utility>

#include <sys/socket.h>

namespace {
// The request line is read up to here for its HTTP version.
constexpr qsizetype kMaxRequestLine = 8 * 1024;
// What the socket buffers of one connection: a whole request within
// BodyLimit and some room, so that a connection the HTTP server no longer
// reads (it gives up on a request it cannot parse) buffers no more.
constexpr qint64 kReadBuffer = BodyLimit::kMaxBodyBytes + BodyLimit::kMaxHeadBytes + 64 * 1024;

// The peer's address as one key for IPv4 and IPv4-mapped IPv6.
QString peerKey(const QTcpSocket *socket)
{
    const QHostAddress address = socket->peerAddress();
    bool v4 = false;
    const quint32 ip = address.toIPv4Address(&v4);
    return v4 ? QHostAddress(ip).toString() : address.toString();
}

// Whether the connection comes from the very address it reached: a program
// of this machine calling one of the core's addresses (127.0.0.1, or the
// address the core serves on) without choosing where it calls from, as the
// starter does.  A peer of the LAN never does.
bool fromTheAddressItReached(const QTcpSocket *socket)
{
    bool peerV4 = false;
    bool localV4 = false;
    const quint32 peer = socket->peerAddress().toIPv4Address(&peerV4);
    const quint32 local = socket->localAddress().toIPv4Address(&localV4);
    if (peerV4 && localV4)
        return peer == local;
    return socket->peerAddress().isEqual(socket->localAddress(), QHostAddress::TolerantConversion);
}

// Whether the peer has sent bytes that nobody has read yet: in the socket's
// buffer, or still in the kernel's (the event loop has not come to them).
bool hasUnreadBytes(QTcpSocket *socket)
{
    if (socket->bytesAvailable() > 0)
        return true;
    const qintptr fd = socket->socketDescriptor();
    char byte = 0;
    return fd >= 0 && ::recv(int(fd), &byte, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
}

// Up to `limit` bytes the peer has sent and nobody has taken yet: those in
// the socket's buffer, then those still in the kernel's.
QByteArray unreadBytes(QTcpSocket *socket, qsizetype limit)
{
    QByteArray bytes = socket->peek(std::min<qint64>(socket->bytesAvailable(), limit));
    const qintptr fd = socket->socketDescriptor();
    if (fd < 0 || bytes.size() >= limit || socket->bytesAvailable() > bytes.size())
        return bytes;
    QByteArray kernel(limit - bytes.size(), Qt::Uninitialized);
    const ssize_t n = ::recv(int(fd), kernel.data(), std::size_t(kernel.size()), MSG_PEEK | MSG_DONTWAIT);
    return n > 0 ? bytes + kernel.left(n) : bytes;
}

// The header lines of a request's head as far as `bytes` (the head and
// maybe more) hold it, and whether the head ends there.  Names and values
// as sent, without blanks around them.
bool headerLines(const QByteArray &bytes, QList<QPair<QByteArray, QByteArray>> *headers)
{
    qsizetype at = 0;
    // Blank lines before the request line do not count (as for the server).
    while (bytes.mid(at).startsWith("\r\n") || bytes.mid(at).startsWith('\n'))
        at += bytes.at(at) == '\n' ? 1 : 2;
    bool requestLine = true;
    for (;;) {
        const qsizetype end = bytes.indexOf('\n', at);
        if (end < 0)
            return false;
        const QByteArray line = bytes.mid(at, end - at).trimmed();
        at = end + 1;
        if (line.isEmpty())
            return !requestLine;
        if (std::exchange(requestLine, false))
            continue;
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            headers->append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
}

// The tokens of the request's Connection headers, in lower case.
QList<QByteArray> connectionTokens(const QHttpServerRequest &request)
{
    QList<QByteArray> tokens;
    for (const auto &[name, value] : request.headers()) {
        if (name.compare("connection", Qt::CaseInsensitive) != 0)
            continue;
        for (const QByteArray &token : value.split(','))
            tokens.append(token.trimmed().toLower());
    }
    return tokens;
}
} // namespace

// One connection of the control API: its state, its share and its timer.
// A child of the socket, so it goes with it whoever deletes the socket.
class ConnectionWatch : public QObject
{
    Q_OBJECT

public:
    enum class State { Waiting, Receiving, Answering, Closing };
    // Whose limits the connection counts in: everyone's (Others), the pool
    // of those let in while the others' limits were full (Probation), those
    // let in while probation too was full, until their head is read
    // (Trial), or the starter's own (Client).
    enum class Share { Others, Probation, Trial, Client };

    ConnectionWatch(QTcpSocket *socket, ControlConnections &owner)
        : QObject(socket), m_socket(socket), m_owner(owner), m_peer(peerKey(socket)),
          m_mayBeStarter(fromTheAddressItReached(socket)), m_idleSince(owner.nextTurn())
    {
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, [this] { close(); });
        connect(socket, &QTcpSocket::readyRead, this, &ConnectionWatch::onData);
        connect(socket, &QTcpSocket::bytesWritten, this, &ConnectionWatch::onWritten);
        m_timer.start(ControlLimits::kRequestMs);
    }
    ~ConnectionWatch() override { m_owner.forget(this); }

    const QString &peer() const { return m_peer; }
    // Whether it may be the starter's, which may wait on probation.
    bool mayBeStarter() const { return m_mayBeStarter; }
    std::uint64_t idleSince() const { return m_idleSince; }
    Share share() const { return m_share; }
    // Waiting for a request of which nothing has come: the one kind of
    // connection that may make room for another.  One whose request is
    // arriving (even unread) is talking, and stays.
    bool isIdle()
    {
        if (m_state != State::Waiting)
            return false;
        if (!hasUnreadBytes(m_socket))
            return true;
        onData();
        return false;
    }

    void putOnProbation()
    {
        m_share = Share::Probation;
        m_timer.start(ControlLimits::kProbationMs);
    }
    void putOnTrial()
    {
        m_share = Share::Trial;
        m_timer.start(ControlLimits::kProbationMs);
    }
    // Joins the starter's share: its request has the usual time.
    void becomeClients()
    {
        m_share = Share::Client;
        m_timer.start(ControlLimits::kRequestMs);
        m_owner.clientJoined(this);
    }
    // What the head of the first request, as far as it has come (the
    // socket's and the kernel's bytes), says of a connection that may be the
    // starter's: the token, no token, or nothing yet.
    enum class Head { Token, NoToken, Unknown };
    Head readHead(const QByteArray &bytes) const
    {
        QList<QPair<QByteArray, QByteArray>> headers;
        if (!headerLines(bytes, &headers))
            return bytes.size() >= BodyLimit::kMaxHeadBytes ? Head::NoToken : Head::Unknown;
        return m_owner.showsClientToken(headers, m_socket->peerAddress()) ? Head::Token : Head::NoToken;
    }

    // False when the request may not be served: the connection is on
    // probation and the request is not the starter's.
    bool handled(const QHttpServerRequest &request, bool fromClient)
    {
        if (m_state == State::Closing)
            return false;
        m_state = State::Answering;
        m_timer.start(m_owner.answerMs());
        const QList<QByteArray> tokens = connectionTokens(request);
        m_closeAfterReply = tokens.contains("close") || (m_http10 && !tokens.contains("keep-alive"));
        m_line.clear();
        m_lineRead = false;
        m_http10 = false;
        if (fromClient && m_share != Share::Client) {
            m_share = Share::Client;
            m_owner.clientJoined(this);
        } else if (m_share == Share::Probation || m_share == Share::Trial) {
            m_closeAfterReply = true;
            return false;
        }
        return true;
    }

    // Closes the connection now; the socket goes once the event loop runs.
    // The HTTP server lets go of a socket that disconnects, but not of one
    // it stopped reading, so the watch deletes it either way.
    void close()
    {
        if (m_state == State::Closing)
            return;
        m_state = State::Closing;
        m_timer.stop();
        m_owner.forget(this);
        m_socket->abort();
        m_socket->deleteLater();
    }

private:
    void onData()
    {
        if (m_share == Share::Trial && !decideTrial())
            return;
        if (m_state == State::Waiting) {
            m_state = State::Receiving;
            if (m_answered > 0)
                m_timer.start(ControlLimits::kRequestMs);
        }
        if (m_state == State::Receiving && !m_lineRead)
            readRequestLine();
    }

    // On trial: false once the connection is closed.  The HTTP server
    // reads each piece after this watch, so the head is gathered here.
    bool decideTrial()
    {
        m_trialHead += m_socket->peek(m_socket->bytesAvailable());
        switch (readHead(m_trialHead)) {
        case Head::Unknown:
            return true;
        case Head::Token:
            m_trialHead.clear();
            becomeClients();
            return true;
        case Head::NoToken:
            break;
        }
        // Not the starter's: closed unanswered, before the server sees it.
        QObject::disconnect(m_socket, &QTcpSocket::readyRead, nullptr, nullptr);
        close();
        return false;
    }

    // Gathers the request line as it comes (the HTTP server reads each
    // piece after this watch) for its HTTP version.
    void readRequestLine()
    {
        m_line += m_socket->peek(m_socket->bytesAvailable());
        while (m_line.startsWith("\r\n") || m_line.startsWith('\n'))
            m_line.remove(0, m_line.startsWith('\n') ? 1 : 2);
        const qsizetype end = m_line.indexOf('\n');
        if (end < 0 && m_line.size() < kMaxRequestLine)
            return;
        m_http10 = end >= 0 && m_line.left(end).trimmed().endsWith(" HTTP/1.0");
        m_lineRead = true;
        m_line.clear();
    }

    void onWritten()
    {
        if (m_state != State::Answering || m_socket->bytesToWrite() > 0)
            return;
        // The reply is out.
        ++m_answered;
        if (m_closeAfterReply) {
            m_state = State::Closing;
            m_timer.stop();
            m_owner.forget(this);
            // Closes once everything written has left; the HTTP server then
            // lets go of the socket.
            m_socket->disconnectFromHost();
            QTimer::singleShot(ControlLimits::kRequestMs, m_socket, [socket = m_socket] {
                socket->abort();
                socket->deleteLater();
            });
            return;
        }
        m_state = State::Waiting;
        m_idleSince = m_owner.nextTurn();
        m_timer.start(ControlLimits::kKeepAliveMs);
    }

    QTcpSocket *m_socket;
    ControlConnections &m_owner;
    const QString m_peer;
    const bool m_mayBeStarter;
    std::uint64_t m_idleSince;
    State m_state = State::Waiting;
    Share m_share = Share::Others;
    QTimer m_timer;
    QByteArray m_line;
    QByteArray m_trialHead;
    bool m_lineRead = false;
    bool m_http10 = false;
    bool m_closeAfterReply = false;
    int m_answered = 0;
};

namespace {
using Share = ConnectionWatch::Share;

// The idle watch (ConnectionWatch::isIdle) of `share` that has waited
// longest among those `pick` takes; null when there is none.  The oldest
// are asked first, so that one look at the socket mostly decides.
template <typename Pick>
ConnectionWatch *idleLongest(const std::vector<ConnectionWatch *> &watches, Share share, Pick pick)
{
    std::vector<ConnectionWatch *> candidates;
    for (ConnectionWatch *w : watches) {
        if (w->share() == share && pick(w))
            candidates.push_back(w);
    }
    std::sort(candidates.begin(), candidates.end(),
              [](const ConnectionWatch *a, const ConnectionWatch *b) { return a->idleSince() < b->idleSince(); });
    for (ConnectionWatch *w : candidates) {
        if (w->isIdle())
            return w;
    }
    return nullptr;
}

// The same for secrets of any length, in a time that tells nothing of
// where they differ.
bool sameSecret(const QByteArray &given, const QByteArray &secret)
{
    const QByteArray a = QCryptographicHash::hash(given, QCryptographicHash::Sha256);
    const QByteArray b = QCryptographicHash::hash(secret, QCryptographicHash::Sha256);
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}
} // namespace

bool ControlConnections::admit(QTcpSocket *socket)
{
    auto *watch = new ConnectionWatch(socket, *this);
    const QString &peer = watch->peer();
    long others = 0;
    long fromPeer = 0;
    long probation = 0;
    std::vector<ConnectionWatch *> trials;
    for (ConnectionWatch *w : m_watches) {
        others += w->share() == Share::Others;
        fromPeer += w->share() == Share::Others && w->peer() == peer;
        probation += w->share() == Share::Probation;
        if (w->share() == Share::Trial)
            trials.push_back(w);
    }
    m_watches.push_back(watch);
    // The peer's own connections make room for it first; past the limit of
    // all, any peer's.  The starter's are never taken, nor any connection
    // whose request is arriving.
    const bool peerFull = fromPeer >= ControlLimits::kMaxPerPeer;
    if (!peerFull && others < ControlLimits::kMaxConnections)
        return true;
    if (ConnectionWatch *oldest = idleLongest(m_watches, Share::Others, [&](ConnectionWatch *w) {
            return w != watch && (!peerFull || w->peer() == peer);
        })) {
        oldest->close();
        return true;
    }
    // Every one of them is talking.  The new one may still be the
    // starter's, which its first request tells, when it calls as the
    // starter does; any other (a peer of the LAN above all) is refused, so
    // that no peer ever holds more than its share.  When probation is full
    // of talking connections too, the new one is refused as well.
    if (!watch->mayBeStarter())
        return false;
    if (probation < ControlLimits::kMaxProbation) {
        watch->putOnProbation();
        return true;
    }
    if (ConnectionWatch *oldest =
            idleLongest(m_watches, Share::Probation, [watch](const ConnectionWatch *w) { return w != watch; })) {
        oldest->close();
        watch->putOnProbation();
        return true;
    }
    // Probation is full of talking connections too: what has come of the
    // new one's request tells whether it is the starter's, which is never
    // refused; until it comes, the new one waits on trial.
    switch (watch->readHead(unreadBytes(socket, BodyLimit::kMaxHeadBytes))) {
    case ConnectionWatch::Head::Token:
        watch->becomeClients();
        return true;
    case ConnectionWatch::Head::NoToken:
        return false;
    case ConnectionWatch::Head::Unknown:
        break;
    }
    if (trials.size() >= std::size_t(ControlLimits::kMaxTrials))
        trials.front()->close(); // the one on trial longest: watches are kept in their order
    watch->putOnTrial();
    return true;
}

bool ControlConnections::requestHandled(QTcpSocket *socket, const QHttpServerRequest &request)
{
    if (!socket)
        return true;
    auto *watch = socket->findChild<ConnectionWatch *>(QString(), Qt::FindDirectChildrenOnly);
    return !watch || watch->handled(request, showsClientToken(request));
}

QHttpServerResponse ControlConnections::busy()
{
    QHttpServerResponse response = HttpReply::json(HttpReply::envelope(503, QStringLiteral("the control API is busy")),
                                                   QHttpServerResponse::StatusCode::ServiceUnavailable);
    response.setHeader(QByteArrayLiteral("Connection"), QByteArrayLiteral("close"));
    return response;
}

bool ControlConnections::showsClientToken(const QHttpServerRequest &request) const
{
    return showsClientToken(request.headers(), request.remoteAddress());
}

bool ControlConnections::showsClientToken(const QList<QPair<QByteArray, QByteArray>> &headers,
                                          const QHostAddress &peer) const
{
    if (m_config.clientToken.isEmpty())
        return false;
    bool shown = false;
    for (const auto &[name, value] : headers) {
        if (name.compare(kClientTokenHeader, Qt::CaseInsensitive) == 0)
            shown |= sameSecret(value.trimmed(), m_config.clientToken);
    }
    // Only this machine's programs may hold the token; a peer of the LAN
    // never takes the starter's share.
    return shown && AddressGuard::isOwnMachine(peer, AddressGuard::ownAddresses());
}

void ControlConnections::clientJoined(ConnectionWatch *watch)
{
    const auto clients = std::count_if(m_watches.cbegin(), m_watches.cend(),
                                       [](const ConnectionWatch *w) { return w->share() == Share::Client; });
    if (clients <= ControlLimits::kMaxClientConnections)
        return;
    if (ConnectionWatch *oldest = idleLongest(m_watches, Share::Client, [watch](const ConnectionWatch *w) {
            return w != watch;
        }))
        oldest->close();
}

int ControlConnections::answerMs() const
{
    return int(std::chrono::milliseconds(m_config.requestTimeout).count()) + ControlLimits::kAnswerGraceMs;
}

void ControlConnections::forget(ConnectionWatch *watch)
{
    m_watches.erase(std::remove(m_watches.begin(), m_watches.end(), watch), m_watches.end());
}

QTcpSocket *RequestSocketServer::nextPendingConnection()
{
    QTcpSocket *socket = nullptr;
    while (!socket) {
        if (m_turnLeft == 0) {
            if (!m_turnAsked) {
                m_turnAsked = true;
                QTimer::singleShot(0, this, [this] { nextTurn(); });
            }
            return nullptr;
        }
        socket = QTcpServer::nextPendingConnection();
        if (!socket)
            return nullptr;
        --m_turnLeft;
        // Refused: closed before anything of it is read.
        if (!m_connections->admit(socket)) {
            socket->abort();
            delete socket;
            socket = nullptr;
        }
    }
    socket->setReadBufferSize(kReadBuffer);
    BodyLimit::watch(socket, parent());
    *m_current = socket;
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { *m_current = socket; });
    // A socket that waited for its turn may have read its request already,
    // before the HTTP server listened: it hears of it once it does.
    if (socket->bytesAvailable() > 0) {
        QMetaObject::invokeMethod(
            socket,
            [socket] {
                if (socket->bytesAvailable() > 0)
                    emit socket->readyRead();
            },
            Qt::QueuedConnection);
    }
    return socket;
}

void RequestSocketServer::nextTurn()
{
    m_turnAsked = false;
    m_turnLeft = kAcceptsPerTurn;
    // The HTTP server takes the connections waiting (as when they came);
    // once fewer wait than the listener holds, it accepts again.
    QMetaObject::invokeMethod(this, "pendingConnectionAvailable", Qt::DirectConnection);
}

#include "control_connections.moc"
