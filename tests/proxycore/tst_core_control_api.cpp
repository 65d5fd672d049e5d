// The control API against web pages and oversized requests: curl with the
// headers a browser sends is refused, curl as a program or script (and the
// browser's address bar) still binds, extracts and frees.
#include "body_limit.h"
#include "control_connections.h"
#include "core_fixture.h"
#include "raw_peers.h"
#include "test_env.h"
#include "utils/crypto_utils.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTemporaryFile>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

using namespace coretest;
using nlohmann::ordered_json;

namespace {
// What a browser adds to a request a page makes: an image, a form, a
// script's fetch.
const QStringList kImageFromPage{QStringLiteral("-H"), QStringLiteral("Sec-Fetch-Site: cross-site"),
                                 QStringLiteral("-H"), QStringLiteral("Sec-Fetch-Mode: no-cors"),
                                 QStringLiteral("-H"), QStringLiteral("Sec-Fetch-Dest: image"),
                                 QStringLiteral("-H"), QStringLiteral("Referer: http://pages.example/")};
// What the address bar sends: a navigation the user started.
const QStringList kAddressBar{QStringLiteral("-H"), QStringLiteral("Sec-Fetch-Site: none"),
                              QStringLiteral("-H"), QStringLiteral("Sec-Fetch-Mode: navigate"),
                              QStringLiteral("-H"), QStringLiteral("Sec-Fetch-Dest: document"),
                              QStringLiteral("-H"), QStringLiteral("Sec-Fetch-User: ?1")};

QStringList header(const QString &line) { return {QStringLiteral("-H"), line}; }

// The first reply line and everything after the head, from a raw socket.
struct RawReply
{
    QByteArray statusLine;
    QByteArray body;
};

RawReply rawExchange(quint16 port, const QByteArray &request)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(qev::test::scaled(5000)))
        return {};
    socket.write(request);
    QByteArray reply;
    while (socket.waitForReadyRead(qev::test::scaled(5000)))
        reply += socket.readAll();
    reply += socket.readAll();
    const qsizetype headEnd = reply.indexOf("\r\n\r\n");
    return {reply.left(reply.indexOf("\r\n")), headEnd < 0 ? QByteArray() : reply.mid(headEnd + 4)};
}
// One reply read from a connection that stays open: its status line, or
// empty when no whole reply came.
QByteArray nextReplyStatus(QTcpSocket &socket)
{
    QByteArray reply;
    for (;;) {
        const qsizetype headEnd = reply.indexOf("\r\n\r\n");
        if (headEnd >= 0) {
            const qint64 length = BodyLimit::announcedLength(reply.left(headEnd + 4));
            if (length >= 0 && reply.size() >= headEnd + 4 + length)
                return reply.left(reply.indexOf("\r\n"));
        }
        if (!socket.waitForReadyRead(qev::test::scaled(10000)))
            return {};
        reply += socket.readAll();
    }
}

// What became of a connection that sent `request`: the replies it got, and
// how long after the last of them (or after the request, when none came)
// the core closed it; -1 when it was still open after `waitMs`.
struct Closing
{
    int replies = 0;
    qint64 closedAfterMs = -1;
};

Closing watchClosing(quint16 port, const QByteArray &request, int waitMs)
{
    Closing result;
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(qev::test::scaled(5000)))
        return result;
    if (!request.isEmpty()) {
        socket.write(request);
        socket.waitForBytesWritten(qev::test::scaled(5000));
    }
    QByteArray received;
    QElapsedTimer since;
    since.start();
    while (since.elapsed() < waitMs) {
        socket.waitForReadyRead(50);
        received += socket.readAll();
        if (const int replies = int(received.count("\r\n\r\n")); replies > result.replies) {
            result.replies = replies;
            since.restart();
        }
        if (socket.state() == QAbstractSocket::UnconnectedState) {
            result.closedAfterMs = since.elapsed();
            break;
        }
    }
    return result;
}

} // namespace

class TstCoreControlApi : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void pagesAreRefused_data();
    void pagesAreRefused();
    void eachBrowserMarkIsRefused_data();
    void eachBrowserMarkIsRefused();
    void programsAndTheAddressBarAreServed();
    void oversizedRequestsAreRefused();
    void keptAliveRequestsAreCountedOneByOne();
    void connectionsCloseWithinTheirBounds_data();
    void connectionsCloseWithinTheirBounds();
    void manyIdleConnectionsLeaveRoomForABinding_data();
    void manyIdleConnectionsLeaveRoomForABinding();

private:
    QString api(const QString &pathAndQuery) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_config.apiPort).arg(pathAndQuery);
    }
    // Binds `port` to the exit as a program does: a plain POST.
    bool bindWithCurl(int port);

    std::unique_ptr<LinePeers> m_peers;
    CoreConfig m_config;
    std::unique_ptr<ProxyCore> m_core;
};

void TstCoreControlApi::init()
{
    m_peers = std::make_unique<LinePeers>();
    m_config = m_peers->coreConfig(4);
    // microsocks takes the handshake one step at a time.
    m_config.exitPipelining = false;
    m_peers->stub.reply = {{"code", 0}, {"msg", "ok"}, {"ret_data", ordered_json::array({line("203.0.113.1", m_peers->exit.server())})}};
    m_core = startCore(m_config);
    QVERIFY(m_core);
}

void TstCoreControlApi::cleanup()
{
    m_core.reset();
    m_peers.reset();
}

bool TstCoreControlApi::bindWithCurl(int port)
{
    const HttpResult reply = curl({QStringLiteral("-d"), QStringLiteral("port=%1").arg(port), QStringLiteral("--data-urlencode"),
                                   QStringLiteral("server=") + m_peers->exit.server(), api(QStringLiteral("/api/set_port_session"))});
    const ordered_json answer = ordered_json::parse(CryptoUtils::tavrinDecrypto(QString::fromLatin1(reply.body)).toStdString(),
                                                    nullptr, false);
    return reply.status == 200 && answer.is_object() && answer.value("code", -1) == 0;
}

void TstCoreControlApi::pagesAreRefused_data()
{
    // {api} stands for the control API's address, {bound} for a bound port,
    // {free} for a free one.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    const QString release = QStringLiteral("{api}/api/del_port_session");
    auto row = [](const char *name, QStringList arguments, int status) {
        QTest::newRow(name) << arguments << status;
    };
    row("an image of a release", kImageFromPage + QStringList{release + QStringLiteral("?port={bound}")}, 403);
    row("a page's script posts a release",
        QStringList{QStringLiteral("-d"), QStringLiteral("port={bound}")} + header(QStringLiteral("Origin: http://pages.example"))
            + header(QStringLiteral("Sec-Fetch-Site: cross-site")) + QStringList{release},
        403);
    row("a page of the same site posts a release",
        QStringList{QStringLiteral("-d"), QStringLiteral("port={bound}")} + header(QStringLiteral("Origin: http://127.0.0.1:8080"))
            + header(QStringLiteral("Sec-Fetch-Site: same-site")) + QStringList{release},
        403);
    row("a cross-site form without fetch metadata",
        QStringList{QStringLiteral("-d"), QStringLiteral("port={bound}")} + header(QStringLiteral("Origin: http://pages.example"))
            + QStringList{release},
        403);
    row("an opaque origin", QStringList{QStringLiteral("-d"), QStringLiteral("port={bound}")} + header(QStringLiteral("Origin: null"))
                                + QStringList{release},
        403);
    row("an older browser's foreign referer",
        QStringList{QStringLiteral("-d"), QStringLiteral("port={bound}")}
            + header(QStringLiteral("Referer: http://pages.example/offer.html")) + QStringList{release},
        403);
    row("a rebound host name", QStringList{QStringLiteral("-d"), QStringLiteral("port={bound}")}
                                   + header(QStringLiteral("Host: pages.example:{apiPort}")) + QStringList{release},
        403);
    row("a host without the port", QStringList{QStringLiteral("-d"), QStringLiteral("port={bound}")}
                                       + header(QStringLiteral("Host: 127.0.0.1")) + QStringList{release},
        403);
    row("a host with another port", QStringList{QStringLiteral("-d"), QStringLiteral("port={bound}")}
                                        + header(QStringLiteral("Host: localhost:1")) + QStringList{release},
        403);
    row("a plain GET of a release", QStringList{release + QStringLiteral("?port={bound}")}, 405);
    row("a plain GET of a binding",
        QStringList{QStringLiteral("{api}/api/set_port_session?port={free}&server={exit}")}, 405);
    row("a plain GET of the release of all", QStringList{QStringLiteral("{api}/api/freed_proxy_port")}, 405);
    row("a plain GET of a port test",
        QStringList{QStringLiteral("{api}/api/check_port_status?port={bound}&check_url=http://127.0.0.1:9/")}, 405);
    row("an image of the extraction link", kImageFromPage + QStringList{QStringLiteral("{api}/api/batch_get_ip?num=1&port={free}")},
        403);
    row("a page's fetch of the free-all link",
        header(QStringLiteral("Sec-Fetch-Site: cross-site")) + header(QStringLiteral("Origin: http://pages.example"))
            + QStringList{QStringLiteral("{api}/api/free_all_port")},
        403);
    row("the free link through a rebound host name",
        header(QStringLiteral("Host: pages.example:{apiPort}")) + QStringList{QStringLiteral("{api}/api/free_port?port={bound}")},
        403);
}

void TstCoreControlApi::pagesAreRefused()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    const int bound = m_config.startPort;
    const int free = m_config.startPort + 1;
    QVERIFY(bindWithCurl(bound));
    for (QString &argument : arguments) {
        argument.replace(QStringLiteral("{api}"), api({}))
            .replace(QStringLiteral("{apiPort}"), QString::number(m_config.apiPort))
            .replace(QStringLiteral("{bound}"), QString::number(bound))
            .replace(QStringLiteral("{free}"), QString::number(free))
            .replace(QStringLiteral("{exit}"), m_peers->exit.server());
    }
    const HttpResult reply = curl(arguments);
    QCOMPARE(reply.status, status);
    QVERIFY(ordered_json::parse(reply.body.toStdString(), nullptr, false).is_object());
    // Nothing was done: the bound port still relays, no other port was
    // bound, and no line was fetched on the user's balance.
    QCOMPARE(curlThrough(quint16(bound), m_peers->target.url(QStringLiteral("/hello"))).out, QByteArrayLiteral("hello from target"));
    QVERIFY(!accepts(quint16(free)));
    QCOMPARE(m_peers->stub.asked, 0);
}

void TstCoreControlApi::eachBrowserMarkIsRefused_data()
{
    // One mark a browser puts on a page's request, alone: no other header
    // of a browser comes with it (a Sec-Fetch-Site without an Origin or a
    // Referer, as a page's image or link sends it).  A page on another port
    // of this machine is "same-site" to the core.
    QTest::addColumn<QString>("mark");
    QTest::newRow("same-site") << "Sec-Fetch-Site: same-site";
    QTest::newRow("cross-site") << "Sec-Fetch-Site: cross-site";
    QTest::newRow("cross-site, in capitals") << "Sec-Fetch-Site: CROSS-SITE";
    QTest::newRow("an Origin on another port") << "Origin: http://127.0.0.1:8080";
    QTest::newRow("a foreign Origin") << "Origin: http://pages.example";
    QTest::newRow("the core's address over https") << "Origin: https://127.0.0.1:{apiPort}";
    QTest::newRow("a Referer on another port") << "Referer: http://127.0.0.1:8080/offer.html";
    QTest::newRow("a foreign Referer") << "Referer: http://pages.example/offer.html";
}

void TstCoreControlApi::eachBrowserMarkIsRefused()
{
    QFETCH(QString, mark);
    mark.replace(QStringLiteral("{apiPort}"), QString::number(m_config.apiPort));
    const int first = m_config.startPort;
    QVERIFY(bindWithCurl(first));
    QVERIFY(bindWithCurl(first + 1));
    // The links that free ports, asked the way a page can ask them.
    const QList<QStringList> requests{
        {api(QStringLiteral("/api/free_all_port"))},
        {api(QStringLiteral("/api/free_port?port=%1").arg(first))},
        {QStringLiteral("-d"), QString(), api(QStringLiteral("/api/freed_proxy_port"))},
        {QStringLiteral("-d"), QStringLiteral("port=%1").arg(first + 1), api(QStringLiteral("/api/del_port_session"))},
    };
    for (const QStringList &request : requests) {
        const HttpResult reply = curl(header(mark) + request);
        QVERIFY2(reply.status == 403, qPrintable(request.constLast() + QStringLiteral(" answered %1").arg(reply.status)));
    }
    // Both ports are still bound and relay.
    for (const int port : {first, first + 1})
        QCOMPARE(curlThrough(quint16(port), m_peers->target.url(QStringLiteral("/hello"))).out,
                 QByteArrayLiteral("hello from target"));
    // Without the mark the same link frees them all.
    QCOMPARE(curl({api(QStringLiteral("/api/free_all_port"))}).status, 200);
    QVERIFY(!accepts(quint16(first)) && !accepts(quint16(first + 1)));
}

void TstCoreControlApi::programsAndTheAddressBarAreServed()
{
    const int first = m_config.startPort;
    // A program binds with a plain POST and reaches the target through it.
    QVERIFY(bindWithCurl(first));
    QCOMPARE(curlThrough(quint16(first), m_peers->target.url(QStringLiteral("/hello"))).out, QByteArrayLiteral("hello from target"));

    // A script extracts and frees with plain GETs, naming the core by
    // "localhost".
    const QString localhost = QStringLiteral("http://localhost:%1").arg(m_config.apiPort);
    HttpResult reply = curl({localhost + QStringLiteral("/api/batch_get_ip?num=1&port=%1").arg(first + 1)});
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.body.trimmed(), QStringLiteral("127.0.0.1:%1").arg(first + 1).toLatin1());
    QVERIFY(accepts(quint16(first + 1)));
    reply = curl({api(QStringLiteral("/api/free_port?port=%1").arg(first + 1))});
    QCOMPARE(reply.status, 200);
    QVERIFY(!accepts(quint16(first + 1)));

    // The user pastes the extraction link into the address bar.
    reply = curl(kAddressBar + QStringList{api(QStringLiteral("/api/batch_get_ip?num=1&t=json&port=%1").arg(first + 2))});
    QCOMPARE(reply.status, 200);
    QVERIFY(accepts(quint16(first + 2)));
    QCOMPARE(m_peers->stub.asked, 2);
    reply = curl(kAddressBar + QStringList{api(QStringLiteral("/api/free_all_port"))});
    QCOMPARE(reply.status, 200);
    QVERIFY(!accepts(quint16(first)) && !accepts(quint16(first + 2)));

    // A request of the core's own origin passes; a plain POST releases.
    QVERIFY(bindWithCurl(first));
    reply = curl(header(QStringLiteral("Origin: http://127.0.0.1:%1").arg(m_config.apiPort))
                 + header(QStringLiteral("Sec-Fetch-Site: same-origin"))
                 + QStringList{QStringLiteral("-d"), QStringLiteral("port=%1").arg(first), api(QStringLiteral("/api/check_port_status"))});
    QCOMPARE(reply.status, 200);
    reply = curl({QStringLiteral("-d"), QStringLiteral("port=%1").arg(first), api(QStringLiteral("/api/del_port_session"))});
    QCOMPARE(reply.status, 200);
    QVERIFY(!accepts(quint16(first)));
}

void TstCoreControlApi::oversizedRequestsAreRefused()
{
    const int first = m_config.startPort;
    QVERIFY(bindWithCurl(first));

    // An 8 MB body is refused, and nothing of it is done.
    QTemporaryFile big;
    QVERIFY(big.open());
    big.write("port=" + QByteArray::number(first) + "&pad=");
    big.write(QByteArray(8 * 1024 * 1024, 'a'));
    big.flush();
    HttpResult reply = curl({QStringLiteral("--data-binary"), QStringLiteral("@") + big.fileName(),
                             api(QStringLiteral("/api/del_port_session"))});
    QCOMPARE(reply.status, 413);
    QVERIFY(reply.body.contains("1048576"));
    QVERIFY(accepts(quint16(first)));

    // A head that announces 50 MB is answered before any of the body is
    // sent: the core does not wait for it.
    RawReply raw = rawExchange(quint16(m_config.apiPort),
                               "POST /api/batch_set_port_session HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                               "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 52428800\r\n\r\ndata=");
    QCOMPARE(raw.statusLine, QByteArrayLiteral("HTTP/1.1 413 Payload Too Large"));
    QVERIFY(ordered_json::parse(raw.body.toStdString(), nullptr, false).is_object());

    // A chunked body that grows past the bound is cut off too.
    QByteArray chunked = "POST /api/del_port_session HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n";
    const QByteArray piece(60000, 'a');
    for (int i = 0; i < 20; ++i)
        chunked += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
    raw = rawExchange(quint16(m_config.apiPort), chunked);
    QCOMPARE(raw.statusLine, QByteArrayLiteral("HTTP/1.1 413 Payload Too Large"));
    QVERIFY(accepts(quint16(first)));

    // A batch of 1,000 records in the client's own form fits: the core
    // reads it and answers for every record (their ports lie outside the
    // range, so none is bound).
    ordered_json records = ordered_json::array();
    const QString userSession = CryptoUtils::tavrinEncrypto(QStringLiteral("someone@qev.example"));
    for (int i = 0; i < 1000; ++i)
        records.push_back({{"area", "US-NewYork-NY"}, {"check_type", 0}, {"client_ip", "203.0.113.45"},
                           {"expired_time", 1667690228}, {"flow_limit", 1024000}, {"port", 0},
                           {"region", "us"}, {"server", CryptoUtils::tavrinEncrypto(QStringLiteral("203.0.113.45:31280")).toStdString()},
                           {"session_id", CryptoUtils::md5String(QStringLiteral("device")).toStdString()},
                           {"sn", "sn-203.0.113.45"}, {"user_session", userSession.toStdString()}, {"user_type", 1}});
    QTemporaryFile batch;
    QVERIFY(batch.open());
    batch.write("data=" + QUrl::toPercentEncoding(QString::fromStdString(records.dump())));
    batch.flush();
    QVERIFY(batch.size() > 400 * 1024);
    reply = curl({QStringLiteral("--data-binary"), QStringLiteral("@") + batch.fileName(),
                  api(QStringLiteral("/api/batch_set_port_session"))});
    QCOMPARE(reply.status, 200);
    QVERIFY(reply.body.contains("1000 of 1000 records not bound"));

    // The connection that was refused does not stop the API.
    QCOMPARE(curl({QStringLiteral("-d"), QStringLiteral("port=%1").arg(first), api(QStringLiteral("/api/del_port_session"))}).status,
             200);
    QVERIFY(!accepts(quint16(first)));
}

void TstCoreControlApi::keptAliveRequestsAreCountedOneByOne()
{
    // Three releases on one kept-alive connection, each of 700 KiB: more
    // than the bound together, each well within it.  Every one is read and
    // served.
    const int first = m_config.startPort;
    for (int i = 0; i < 3; ++i)
        QVERIFY(bindWithCurl(first + i));
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(m_config.apiPort));
    QVERIFY(socket.waitForConnected(qev::test::scaled(5000)));
    const QByteArray pad(700 * 1024, 'a');
    for (int i = 0; i < 3; ++i) {
        const QByteArray body = "port=" + QByteArray::number(first + i) + "&pad=" + pad;
        socket.write("POST /api/del_port_session HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(m_config.apiPort)
                     + "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: "
                     + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        QCOMPARE(nextReplyStatus(socket), QByteArrayLiteral("HTTP/1.1 200 OK"));
        QVERIFY(!accepts(quint16(first + i)));
    }
    QCOMPARE(socket.state(), QAbstractSocket::ConnectedState);
}

void TstCoreControlApi::connectionsCloseWithinTheirBounds_data()
{
    using namespace ControlLimits;
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("replies");
    QTest::addColumn<int>("openAtLeastMs"); // after the reply, or after the request
    QTest::addColumn<int>("closedWithinMs");
    // Room for a busy machine; a reply that asks for the close is closed
    // well before a kept-alive connection would be, however busy.
    const int slack = qev::test::scaled(5000);
    const int prompt = std::min(qev::test::scaled(kKeepAliveMs / 2), kKeepAliveMs * 9 / 10);
    const QByteArray release = "POST /api/del_port_session HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                               "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 6\r\n";
    QTest::newRow("nothing sent") << QByteArray() << 0 << 0 << kRequestMs + slack;
    QTest::newRow("half a request line") << QByteArray("POST /api/del_po") << 0 << 0 << kRequestMs + slack;
    QTest::newRow("a head without its end") << QByteArray(release) << 0 << 0 << kRequestMs + slack;
    QTest::newRow("a body shorter than announced") << release + "\r\nport" << 0 << 0 << kRequestMs + slack;
    QTest::newRow("Connection: close") << release + "Connection: close\r\n\r\nport=1" << 1 << 0 << prompt;
    QTest::newRow("Connection: close on an unknown path")
        << QByteArray("GET /nothing HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: Close\r\n\r\n") << 1 << 0 << prompt;
    QTest::newRow("HTTP/1.0") << QByteArray("GET /api/free_port?port=1 HTTP/1.0\r\n\r\n") << 1 << 0 << prompt;
    QTest::newRow("HTTP/1.0 with keep-alive")
        << QByteArray("GET /api/free_port?port=1 HTTP/1.0\r\nConnection: keep-alive\r\n\r\n") << 1 << prompt
        << kKeepAliveMs + slack;
    QTest::newRow("HTTP/1.1 kept alive") << release + "\r\nport=1" << 1 << prompt << kKeepAliveMs + slack;
}

void TstCoreControlApi::connectionsCloseWithinTheirBounds()
{
    QFETCH(QByteArray, request);
    QFETCH(int, replies);
    QFETCH(int, openAtLeastMs);
    QFETCH(int, closedWithinMs);
    const Closing closing = watchClosing(quint16(m_config.apiPort), request, closedWithinMs);
    QCOMPARE(closing.replies, replies);
    QVERIFY2(closing.closedAfterMs >= 0, "still open");
    QVERIFY2(closing.closedAfterMs >= openAtLeastMs, qPrintable(QString::number(closing.closedAfterMs)));
    // The API still answers.
    QVERIFY(bindWithCurl(m_config.startPort));
}

void TstCoreControlApi::manyIdleConnectionsLeaveRoomForABinding_data()
{
    QTest::addColumn<int>("sources");
    QTest::addColumn<int>("held"); // the most the core may hold
    QTest::newRow("from one address") << 1 << ControlLimits::kMaxPerPeer;
    QTest::newRow("from a hundred addresses") << 100 << ControlLimits::kMaxConnections;
}

void TstCoreControlApi::manyIdleConnectionsLeaveRoomForABinding()
{
    QFETCH(int, sources);
    QFETCH(int, held);
    constexpr int kIdle = 2000;
    // Accepted connections the listener may hold before the HTTP server
    // takes them, and the test's own pipes and sockets.
    constexpr int kPending = 30;
    constexpr int kSlack = 24;
    ProxyCore::raiseFileLimit();
    const int before = rawpeer::openDescriptors();

    std::vector<int> idle;
    for (int i = 0; i < kIdle; ++i) {
        // 127.0.0.1 (where curl comes from too) and up: loopback addresses
        // of this machine.
        const int fd = rawpeer::startConnection(INADDR_LOOPBACK + quint32(i % sources), quint16(m_config.apiPort));
        QVERIFY(fd >= 0);
        idle.push_back(fd);
    }
    auto closeAll = qScopeGuard([&idle] {
        for (const int fd : idle)
            ::close(fd);
    });
    QVERIFY(rawpeer::waitConnected(idle, qev::test::scaled(60000)));

    // A program binds a port meanwhile.
    QVERIFY(bindWithCurl(m_config.startPort));
    QTest::qWait(500);
    const int during = rawpeer::openDescriptors() - before - kIdle;
    QVERIFY2(during <= held + kPending + kSlack, qPrintable(QString::number(during)));

    closeAll.dismiss();
    for (const int fd : idle)
        ::close(fd);
    // Each goes within its request's time, those the kernel hands over late
    // (see handshakeRetriesMs) too.
    QTRY_VERIFY2_WITH_TIMEOUT(rawpeer::openDescriptors() <= before + kSlack, qPrintable(QString::number(rawpeer::openDescriptors() - before)),
                              ControlLimits::kRequestMs + rawpeer::handshakeRetriesMs() + 10000);
    QVERIFY(bindWithCurl(m_config.startPort + 1));
}

QEV_TEST_MAIN(TstCoreControlApi)
#include "tst_core_control_api.moc"
