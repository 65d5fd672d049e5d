#include "port_check.h"

#include "http_reply.h"
#include "relay_engine.h"
#include "socks5_codec.h"

#include <QAbstractSocket>
#include <QHostAddress>
#include <QNetworkProxy>
#include <QSslSocket>
#include <QTimer>

#include <optional>

namespace {
using nlohmann::ordered_json;

// An HTTP/1.1 answer as far as it has come: the head, then the body by
// Content-Length, in chunks, or up to the end of the connection.
class AnswerReader
{
public:
    enum class Progress { More, Whole, Bad };

    // Everything read so far (at most the head and body limits).
    Progress read(const QByteArray &bytes, bool ended)
    {
        const qsizetype headEnd = bytes.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return ended || bytes.size() >= PortCheck::kMaxHeadBytes ? Progress::Bad : Progress::More;
        if (headEnd > PortCheck::kMaxHeadBytes || (!m_status && !readHead(bytes.left(headEnd))))
            return Progress::Bad;
        const QByteArray rest = bytes.mid(headEnd + 4);
        if (m_chunked)
            return readChunks(rest, ended);
        if (m_length) {
            m_body = rest.left(*m_length);
            return rest.size() >= *m_length ? Progress::Whole : ended ? Progress::Bad : Progress::More;
        }
        m_body = rest;
        return ended ? Progress::Whole : Progress::More;
    }
    bool hasHead() const { return m_status.has_value(); }
    const QByteArray &body() const { return m_body; }

private:
    bool readHead(const QByteArray &head)
    {
        const QList<QByteArray> lines = head.split('\n');
        const QList<QByteArray> status = lines.first().trimmed().split(' ');
        bool ok = false;
        if (status.size() < 2 || !status.first().startsWith("HTTP/1."))
            return false;
        const int code = status.at(1).toInt(&ok);
        if (!ok || code < 100 || code > 999)
            return false;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines.at(i).indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = lines.at(i).left(colon).trimmed().toLower();
            const QByteArray value = lines.at(i).mid(colon + 1).trimmed();
            if (name == "transfer-encoding" && value.toLower().contains("chunked"))
                m_chunked = true;
            else if (name == "content-length") {
                const qint64 length = value.toLongLong(&ok);
                if (!ok || length < 0)
                    return false;
                m_length = length;
            }
        }
        m_status = code;
        return true;
    }

    Progress readChunks(const QByteArray &rest, bool ended)
    {
        m_body.clear();
        qsizetype at = 0;
        for (;;) {
            const qsizetype lineEnd = rest.indexOf("\r\n", at);
            if (lineEnd < 0)
                return ended ? Progress::Bad : Progress::More;
            bool ok = false;
            const qint64 size = rest.mid(at, lineEnd - at).split(';').first().trimmed().toLongLong(&ok, 16);
            if (!ok || size < 0)
                return Progress::Bad;
            if (size == 0)
                return Progress::Whole;
            at = lineEnd + 2;
            m_body += rest.mid(at, size);
            if (rest.size() < at + size + 2)
                return ended ? Progress::Bad : Progress::More;
            at += size + 2;
        }
    }

    std::optional<int> m_status;
    std::optional<qint64> m_length;
    bool m_chunked = false;
    QByteArray m_body;
};

// The path and query of `url` as the request line carries them.
QByteArray requestTarget(const QUrl &url)
{
    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty())
        target = "/";
    if (url.hasQuery())
        target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    return target;
}

// The Host header: the name (an IPv6 address in brackets) and a port that
// is not the scheme's own.
QByteArray hostHeader(const QUrl &url, bool tls)
{
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':'))
        host = '[' + host + ']';
    if (url.port() != -1 && url.port() != (tls ? 443 : 80))
        host += ':' + QByteArray::number(url.port());
    return host;
}

// What a check says when the port's relay refused its connection: what the
// exit did, as the relay noted it, or else (nothing noted) the exit's own
// answer to the CONNECT, which tells that the exit could not reach the
// target.
QString refusalText(std::optional<ExitFault> fault)
{
    if (!fault)
        return QStringLiteral("the exit cannot reach the target");
    // For the one who checks, an exit that refuses the connection is one
    // that cannot be reached; the rest reads as the console says it.
    return QString::fromLatin1(exit_fault::describe(*fault == ExitFault::Refused ? ExitFault::Unreachable : *fault));
}

// One check: its socket, its time limit and what it has read.  It asks
// the port for the target as a program would (SOCKS5, no login), over one
// connection that it dials once, and learns from the relay what kept the
// exit from carrying it when it is refused.
class CheckFetch : public QObject
{
public:
    using Done = std::function<void(const ordered_json &)>;

    CheckFetch(quint16 port, const QUrl &url, std::chrono::milliseconds limit, RelayEngine &relay, QObject *asker,
               Done done, QObject *parent)
        : QObject(parent), m_done(std::move(done)), m_relay(relay),
          m_limitSec(std::chrono::duration_cast<std::chrono::seconds>(limit).count()),
          m_tls(url.scheme() == u"https"), m_host(url.host())
    {
        m_socket = m_tls ? new QSslSocket(this) : new QTcpSocket(this);
        m_socket->setProxy(QNetworkProxy::NoProxy);
        // Qt buffers no more than the check reads.
        m_socket->setReadBufferSize(kMaxRead);
        m_request = "GET " + requestTarget(url) + " HTTP/1.1\r\nHost: " + hostHeader(url, m_tls)
                    + "\r\nAccept: */*\r\nConnection: close\r\n\r\n";
        m_target = socks5::encodeTarget(m_host.toStdString(), quint16(url.port(m_tls ? 443 : 80)));
        connect(m_socket, &QAbstractSocket::errorOccurred, this, [this] { onEnded(); });
        connect(m_socket, &QIODevice::readyRead, this, [this] { onData(); });
        connect(m_socket, &QAbstractSocket::connected, this, [this] { onConnected(); });
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this,
                [this] { finish(HttpReply::envelope(1, QStringLiteral("no answer within %1 s").arg(m_limitSec))); });
        m_timer.start(limit);
        // The one who asked is gone: nothing to answer.
        if (!asker) {
            QMetaObject::invokeMethod(this, [this] { stop(); }, Qt::QueuedConnection);
            return;
        }
        connect(asker, &QObject::destroyed, this, [this] { stop(); });
        if (auto *socket = qobject_cast<QAbstractSocket *>(asker)) {
            connect(socket, &QAbstractSocket::disconnected, this, [this] { stop(); });
            if (socket->state() != QAbstractSocket::ConnectedState) {
                QMetaObject::invokeMethod(this, [this] { stop(); }, Qt::QueuedConnection);
                return;
            }
        }
        if (m_target.empty()) {
            QMetaObject::invokeMethod(
                this, [this] { finish(HttpReply::envelope(1, QStringLiteral("the target's name is too long"))); },
                Qt::QueuedConnection);
            return;
        }
        if (m_tls) {
            auto *ssl = static_cast<QSslSocket *>(m_socket);
            // The certificate is the target's, reached through the port.
            ssl->setPeerVerifyName(m_host);
            connect(ssl, &QSslSocket::encrypted, this, [this] {
                m_stage = Stage::Answer;
                m_socket->write(m_request);
            });
        }
        m_socket->connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    }

    ~CheckFetch() override
    {
        if (m_watching)
            m_relay.takeFault(m_program);
    }

private:
    static constexpr qsizetype kMaxRead = PortCheck::kMaxHeadBytes + PortCheck::kMaxBodyBytes;
    // The port's answers: its method choice, then its reply to the CONNECT.
    static constexpr qsizetype kMaxSocksAnswer = 2 + 4 + 1 + 255 + 2;
    enum class Stage { Socks, Tls, Answer };

    void onConnected()
    {
        asio::error_code ec;
        const auto address = asio::ip::make_address(m_socket->localAddress().toString().toStdString(), ec);
        if (!ec) {
            m_program = asio::ip::tcp::endpoint(address, m_socket->localPort());
            m_relay.watchFaults(m_program);
            m_watching = true;
        }
        // No login; the request goes with the greeting, as the relay reads them.
        socks5::Bytes hello{socks5::kVersion, 1, socks5::kMethodNoAuth};
        const socks5::Bytes request = socks5::connectRequest(m_target);
        hello.insert(hello.end(), request.begin(), request.end());
        m_socket->write(reinterpret_cast<const char *>(hello.data()), qint64(hello.size()));
    }

    void onData()
    {
        if (m_stage == Stage::Socks)
            return readSocks();
        if (m_stage == Stage::Answer) {
            m_read += m_socket->read(kMaxRead - m_read.size());
            decide(false);
        }
    }

    void readSocks()
    {
        m_socks += m_socket->read(kMaxSocksAnswer - m_socks.size());
        const socks5::View in(reinterpret_cast<const std::uint8_t *>(m_socks.constData()), std::size_t(m_socks.size()));
        std::size_t used = 0;
        std::uint8_t method = 0;
        socks5::Parse parsed = socks5::parseMethodChoice(in, used, method);
        std::size_t replyUsed = 0;
        std::uint8_t code = 0;
        if (parsed == socks5::Parse::Ok && method == socks5::kMethodNoAuth)
            parsed = socks5::parseReply(in.subspan(used), replyUsed, code);
        else if (parsed == socks5::Parse::Ok)
            parsed = socks5::Parse::Bad;
        if (parsed == socks5::Parse::NeedMore && m_socks.size() < kMaxSocksAnswer)
            return;
        if (parsed != socks5::Parse::Ok) {
            finish(HttpReply::envelope(1, QStringLiteral("the port's answer is no SOCKS5 answer")));
            return;
        }
        if (code != socks5::kSucceeded) {
            const std::optional<ExitFault> fault = m_relay.takeFault(m_program);
            m_watching = false;
            finish(HttpReply::envelope(1, refusalText(fault)));
            return;
        }
        // Through to the target: what came after the reply is its.
        const QByteArray rest = m_socks.mid(qsizetype(used + replyUsed));
        m_socks.clear();
        if (m_tls) {
            m_stage = Stage::Tls;
            static_cast<QSslSocket *>(m_socket)->startClientEncryption();
            return;
        }
        m_stage = Stage::Answer;
        m_read = rest;
        m_socket->write(m_request);
        onData();
    }

    // The connection ended, or failed: a whole answer counts, anything
    // else is the socket's reason.
    void onEnded()
    {
        if (!m_done)
            return;
        // The port's last words may have come with its end.
        if (m_stage == Stage::Socks)
            readSocks();
        if (!m_done)
            return;
        if (m_stage == Stage::Socks) {
            finish(HttpReply::envelope(1, m_socket->error() == QAbstractSocket::ConnectionRefusedError
                                              ? QStringLiteral("port is not bound")
                                              : QStringLiteral("the port closed the connection")));
            return;
        }
        m_read += m_socket->read(kMaxRead - m_read.size());
        // Nothing came, and not because the target ended the connection
        // (a TLS handshake that failed, say): the socket says why.
        if (m_stage == Stage::Tls
            || (m_read.isEmpty() && m_socket->error() != QAbstractSocket::RemoteHostClosedError)) {
            finish(HttpReply::envelope(1, m_socket->errorString()));
            return;
        }
        if (!decide(true))
            finish(HttpReply::envelope(1, m_socket->errorString()));
    }

    // True once answered.
    bool decide(bool ended)
    {
        const bool full = m_read.size() >= kMaxRead;
        switch (m_reader.read(m_read, ended || full)) {
        case AnswerReader::Progress::More:
            return false;
        case AnswerReader::Progress::Whole:
            break;
        case AnswerReader::Progress::Bad:
            // The limit cuts a body short: the head came, so the port works.
            if (!(full && m_reader.hasHead())) {
                finish(HttpReply::envelope(1, QStringLiteral("the target's answer is no HTTP answer")));
                return true;
            }
        }
        const QByteArray body = m_reader.body().left(PortCheck::kMaxBodyBytes);
        auto data = ordered_json::parse(body.toStdString(), nullptr, false);
        if (data.is_discarded())
            data = QString::fromUtf8(body).toStdString();
        finish(HttpReply::envelope(0, QStringLiteral("success"), data));
        return true;
    }

    void finish(const ordered_json &result)
    {
        if (Done done = std::exchange(m_done, nullptr))
            done(result);
        stop();
    }
    // Ends the transfer now and lets go of everything.
    void stop()
    {
        if (m_stopped)
            return;
        m_stopped = true;
        m_done = nullptr;
        m_timer.stop();
        m_socket->disconnect(this);
        m_socket->abort();
        deleteLater();
    }

    Done m_done;
    RelayEngine &m_relay;
    bool m_stopped = false;
    const qint64 m_limitSec;
    const bool m_tls;
    const QString m_host;
    QAbstractSocket *m_socket = nullptr;
    Stage m_stage = Stage::Socks;
    socks5::Bytes m_target;
    // This check's end of its connection, while the relay keeps its fault.
    asio::ip::tcp::endpoint m_program;
    bool m_watching = false;
    QByteArray m_socks;
    QByteArray m_request;
    QByteArray m_read;
    AnswerReader m_reader;
    QTimer m_timer;
};
} // namespace

void PortCheck::run(quint16 port, const QUrl &url, QObject *asker, std::function<void(const ordered_json &)> done)
{
    new CheckFetch(port, url, m_config.requestTimeout, m_relay, asker, std::move(done), &m_context);
}
