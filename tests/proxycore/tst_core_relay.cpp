// The relay end to end: curl as the local program, microsocks (and a small
// exit that passes half-closes on) as the exit, an HTTP target, and the
// control API driven over HTTP.
#include "core_fixture.h"
#include "plain_exit.h"
#include "raw_peers.h"
#include "port_check.h"
#include "relay_engine.h"
#include "test_env.h"
#include "utils/crypto_utils.h"

#include <nlohmann/json.hpp>

#include <QElapsedTimer>
#include <QTcpServer>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <optional>
#include <thread>
#include <vector>

using namespace coretest;
using nlohmann::ordered_json;

namespace {
constexpr int kCurlCouldNotConnect = 7;
constexpr int kCurlProxyError = 97;

ordered_json parse(const QByteArray &body) { return ordered_json::parse(body.toStdString(), nullptr, false); }

// The reply's code, or -1000 when there is none.
int code(const ordered_json &reply)
{
    return reply.is_object() && reply.contains("code") && reply["code"].is_number_integer() ? reply["code"].get<int>() : -1000;
}
// An exit that a test sets up to fail one way: an exit that refuses the
// login (it asks for another password), one that stalls (it takes the
// connection and never answers), one that takes the request for the
// target and never answers it, one that nobody listens on, or a working
// exit (whose target nobody listens on, or whose login the core cannot
// send).
struct FaultyExit
{
    explicit FaultyExit(const QString &kind)
    {
        if (kind == u"refusing")
            refusing = std::make_unique<PlainExit>("alice", "another password");
        else if (kind == u"stalling")
            stalling = std::make_unique<rawpeer::SlowTarget>(qev::test::freePort(), rawpeer::SlowTarget::Silent);
        else if (kind == u"silent after the request")
            working = std::make_unique<PlainExit>("alice", "secret", 120'000);
        else if (kind == u"target closed" || kind == u"working")
            working = std::make_unique<PlainExit>("alice", "secret");
        closedPort = qev::test::freePort();
    }
    QString server() const
    {
        if (refusing)
            return refusing->server();
        if (working)
            return working->server();
        return QStringLiteral("127.0.0.1:%1").arg(stalling ? stalling->port() : closedPort);
    }
    // Connections the exit took, where it counts them.
    int dials() const { return refusing ? refusing->accepted() : working ? working->accepted() : -1; }

    std::unique_ptr<PlainExit> refusing;
    std::unique_ptr<PlainExit> working;
    std::unique_ptr<rawpeer::SlowTarget> stalling;
    quint16 closedPort = 0;
};
} // namespace

class TstCoreRelay : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void bindFetchRebindFree();
    void setPortSessionRefusals();
    void wrongExitPasswordFailsFast();
    void failureRepliesCarryTheirCode();
    void exitFaultsAreRepliedAndSaid_data();
    void exitFaultsAreRepliedAndSaid();
    void aProgramThatLeavesMidHandshakeEndsBothSides();
    void staticSession();
    void batchSession();
    void batchReplyNamesTheBoundPorts();
    void freedProxyPortFreesAll();
    void halfCloseFlowsOn();
    void handshakeInAnyPieces_data();
    void handshakeInAnyPieces();
    void parallelStreamsArriveWhole();
    void pausingReaderGetsTheWholeStream();
    void releaseClosesOpenConnections();
    void idleConnectionsAreClosed();
    void checkPortStatus();
    void checkNamesWhatFailed_data();
    void checkNamesWhatFailed();
    void aCheckFindsTheFaultWhateverFormItsAddressTakes_data();
    void aCheckFindsTheFaultWhateverFormItsAddressTakes();
    void aSlowTargetIsWaitedForOnOneConnection_data();
    void aSlowTargetIsWaitedForOnOneConnection();
    void refusalsAreSaidOncePerSpell();
    void aNewLoginKeepsPortsAndOpenConnections();

private:
    // Starts the core, binds its first port to `exit` and opens a
    // connection through it to `target`; the socket, or -1.
    int openHeldConnection(const PlainExit &exit, const rawpeer::Target &target);
    // Binds through /api/set_port_session; the unscrambled reply.
    ordered_json setPortSession(int port, const QString &server);
    // A batch record in the client's form, and the reply to a batch.
    ordered_json batchRecord(int port, const QString &server) const;
    ordered_json batchSetPortSession(const ordered_json &records);
    // The reply to a check of `url` through `port`.
    ordered_json checkPort(const QString &url, int port);
    QString api(const QString &path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(m_config.apiPort).arg(path); }

    CoreConfig m_config;
    std::unique_ptr<ProxyCore> m_core;
    std::unique_ptr<HttpTarget> m_target;
};

void TstCoreRelay::init()
{
    m_config = config();
    m_config.idleTimeout = std::chrono::seconds(2);
    m_target = std::make_unique<HttpTarget>();
}

void TstCoreRelay::cleanup()
{
    m_core.reset();
    m_target.reset();
}

ordered_json TstCoreRelay::batchRecord(int port, const QString &server) const
{
    return ordered_json{{"area", "US-New York-NY"},
                        {"check_type", 0},
                        {"client_ip", "203.0.113.7"},
                        {"expired_time", 1667690228},
                        {"flow_limit", 1024000},
                        {"port", port},
                        {"region", nullptr},
                        {"server", server.toStdString()},
                        {"session_id", "0123456789abcdef0123456789abcdef"},
                        {"sn", "sn-1"},
                        {"user_session", CryptoUtils::tavrinEncrypto(m_config.username).toStdString()},
                        {"user_type", 1}};
}

ordered_json TstCoreRelay::batchSetPortSession(const ordered_json &records)
{
    return parse(post(api(QStringLiteral("/api/batch_set_port_session")),
                      {{QStringLiteral("data"), QString::fromStdString(records.dump())}})
                     .body);
}

ordered_json TstCoreRelay::checkPort(const QString &url, int port)
{
    return parse(post(api(QStringLiteral("/api/check_port_status")),
                      {{QStringLiteral("check_url"), url}, {QStringLiteral("port"), QString::number(port)}})
                     .body);
}

ordered_json TstCoreRelay::setPortSession(int port, const QString &server)
{
    const HttpResult reply = post(api(QStringLiteral("/api/set_port_session")),
                                  {{QStringLiteral("user_session"), CryptoUtils::tavrinEncrypto(m_config.username)},
                                   {QStringLiteral("area"), QStringLiteral("US-NewYork-NY")},
                                   {QStringLiteral("sn"), QStringLiteral("sn-1")},
                                   {QStringLiteral("server"), server},
                                   {QStringLiteral("client_ip"), QStringLiteral("203.0.113.7")},
                                   {QStringLiteral("port"), QString::number(port)},
                                   {QStringLiteral("session_id"), CryptoUtils::md5String(QStringLiteral("sn-1device-1"))},
                                   {QStringLiteral("region"), QStringLiteral("0")},
                                   {QStringLiteral("check_type"), QStringLiteral("0")}});
    if (reply.status != 200)
        return nullptr;
    return parse(CryptoUtils::tavrinDecrypto(QString::fromLatin1(reply.body)).toUtf8());
}

void TstCoreRelay::bindFetchRebindFree()
{
    m_core = startCore(m_config);
    QVERIFY(m_core);
    Microsocks exitA(QStringLiteral("alice"), QStringLiteral("secret"));
    Microsocks exitB(QStringLiteral("alice"), QStringLiteral("secret"));
    const int port = m_config.startPort;

    QCOMPARE(code(setPortSession(port, exitA.server())), 0);
    ProcessResult fetched = curlThrough(port, m_target->url(QStringLiteral("/hello")));
    QCOMPARE(fetched.exitCode, 0);
    QCOMPARE(fetched.out, QByteArrayLiteral("hello from target"));
    fetched = curlThrough(port, QStringLiteral("http://localhost:%1/hello").arg(m_target->port()), true);
    QCOMPARE(fetched.exitCode, 0);
    QCOMPARE(fetched.out, QByteArrayLiteral("hello from target"));

    // Rebinding (the server scrambled twice) sends new connections to B:
    // with A gone they still get through.
    const QString scrambledTwice = CryptoUtils::tavrinEncrypto(CryptoUtils::tavrinEncrypto(exitB.server()));
    QCOMPARE(code(setPortSession(port, scrambledTwice)), 0);
    exitA.stop();
    fetched = curlThrough(port, m_target->url(QStringLiteral("/hello")));
    QCOMPARE(fetched.exitCode, 0);
    QCOMPARE(fetched.out, QByteArrayLiteral("hello from target"));

    // Release is answered once the listener is closed, and twice is fine.
    for (int round = 0; round < 2; ++round) {
        const HttpResult freed = post(api(QStringLiteral("/api/del_port_session")), {{QStringLiteral("port"), QString::number(port)}});
        QCOMPARE(freed.status, 200);
        QCOMPARE(code(parse(freed.body)), 0);
        QVERIFY(!accepts(quint16(port)));
    }
    QCOMPARE(curlThrough(port, m_target->url(QStringLiteral("/hello"))).exitCode, kCurlCouldNotConnect);
}

void TstCoreRelay::setPortSessionRefusals()
{
    m_core = startCore(m_config);
    QVERIFY(m_core);
    QCOMPARE(code(setPortSession(m_config.startPort, QStringLiteral("no port here:"))), 2);
    QCOMPARE(code(setPortSession(0, QStringLiteral("127.0.0.1:1080"))), 1);
    QCOMPARE(code(setPortSession(m_config.apiPort, QStringLiteral("127.0.0.1:1080"))), 1);
    QVERIFY(!accepts(quint16(m_config.startPort)));
}

void TstCoreRelay::wrongExitPasswordFailsFast()
{
    m_core = startCore(m_config);
    QVERIFY(m_core);
    Microsocks exit(QStringLiteral("alice"), QStringLiteral("another password"));
    QCOMPARE(code(setPortSession(m_config.startPort, exit.server())), 0);
    // Twice: the first try also learns that this exit wants one step at a time.
    for (int round = 0; round < 2; ++round) {
        const ProcessResult fetched = curlThrough(m_config.startPort, m_target->url(QStringLiteral("/hello")));
        QCOMPARE(fetched.exitCode, kCurlProxyError);
        QVERIFY2(fetched.err.contains("SOCKS5"), fetched.err.constData());
    }
}

void TstCoreRelay::failureRepliesCarryTheirCode()
{
    m_core = startCore(m_config);
    QVERIFY(m_core);
    Microsocks exit(QStringLiteral("alice"), QStringLiteral("secret"));
    QCOMPARE(code(setPortSession(m_config.startPort, exit.server())), 0);
    const quint16 closed = qev::test::freePort();
    const struct
    {
        const char *name;
        QByteArray request;
        int reply;
    } cases[] = {
        {"BIND is not supported", QByteArray("\x05\x02\x00\x01\x7f\x00\x00\x01\x1f\x90", 10), 7},
        {"unknown address type", QByteArray("\x05\x01\x00\x09\x7f\x00\x00\x01\x1f\x90", 10), 8},
        {"the exit's own refusal",
         QByteArray("\x05\x01\x00\x01\x7f\x00\x00\x01", 8) + char(closed >> 8) + char(closed & 0xff), 5},
    };
    for (const auto &c : cases) {
        int reply = -1;
        QCOMPARE(rawpeer::socksRequest(quint16(m_config.startPort), c.request, &reply), -1);
        QVERIFY2(reply == c.reply, qPrintable(QStringLiteral("%1: reply %2").arg(c.name).arg(reply)));
    }
}

void TstCoreRelay::exitFaultsAreRepliedAndSaid_data()
{
    QTest::addColumn<QString>("exit");
    QTest::addColumn<int>("reply");
    QTest::addColumn<QString>("said");
    QTest::newRow("login refused") << "refusing" << 2 << "the exit refused the login";
    QTest::newRow("nobody listens") << "closed" << 5 << "the exit refused the connection";
    QTest::newRow("stalls") << "stalling" << 6 << "the exit did not answer";
}

void TstCoreRelay::exitFaultsAreRepliedAndSaid()
{
    QFETCH(QString, exit);
    QFETCH(int, reply);
    QFETCH(QString, said);
    m_config.handshakeTimeout = std::chrono::seconds(3);
    m_core = startCore(m_config);
    QVERIFY(m_core);
    const FaultyExit faulty(exit);
    QCOMPARE(code(setPortSession(m_config.startPort, faulty.server())), 0);
    const qev::test::ConsoleLines console;

    // The program gets the reply that says what the exit did, and the
    // console names it with the port.
    int got = -1;
    QCOMPARE(rawpeer::socksConnect(quint16(m_config.startPort), m_target->port(), &got, 20), -1);
    QCOMPARE(got, reply);
    QTRY_COMPARE(console.containing(QStringLiteral("port %1: %2").arg(m_config.startPort).arg(said)).size(), 1);
}

void TstCoreRelay::aProgramThatLeavesMidHandshakeEndsBothSides()
{
    m_core = startCore(m_config);
    QVERIFY(m_core);
    rawpeer::SlowTarget stalling(qev::test::freePort(), rawpeer::SlowTarget::Silent);
    QVERIFY(stalling.port());
    QCOMPARE(code(setPortSession(m_config.startPort, QStringLiteral("127.0.0.1:%1").arg(stalling.port()))), 0);

    // The program asks for its target and goes while the exit keeps the
    // core waiting.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    timeval timeout{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(quint16(m_config.startPort));
    const char request[] = {5, 1, 0, 5, 1, 0, 1, 127, 0, 0, 1, char(m_target->port() >> 8), char(m_target->port() & 0xff)};
    unsigned char choice[2] = {};
    QCOMPARE(::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    QVERIFY(rawpeer::sendAll(fd, request, sizeof request));
    QVERIFY(rawpeer::readExact(fd, choice, 2));
    QTRY_COMPARE(stalling.open(), 1);
    QCOMPARE(m_core->engine()->connectionCount(), std::size_t(1));
    ::close(fd);

    // Both its connection and the exit's end at once, long before the
    // handshake's limit.
    QTRY_COMPARE_WITH_TIMEOUT(m_core->engine()->connectionCount(), std::size_t(0), 1000);
    QTRY_COMPARE_WITH_TIMEOUT(stalling.open(), 0, 1000);
}

void TstCoreRelay::staticSession()
{
    Microsocks exit(QStringLiteral("alice"), QStringLiteral("secret"));
    m_config.staticExitPort = exit.port();
    m_core = startCore(m_config);
    QVERIFY(m_core);
    const int port = m_config.startPort + 1;
    const HttpResult reply = post(api(QStringLiteral("/api/set_static_port_session")),
                                  {{QStringLiteral("ip"), QStringLiteral("127.0.0.1")}, {QStringLiteral("port"), QString::number(port)}});
    QCOMPARE(code(parse(reply.body)), 0);
    const ProcessResult fetched = curlThrough(port, m_target->url(QStringLiteral("/hello")));
    QCOMPARE(fetched.exitCode, 0);
    QCOMPARE(fetched.out, QByteArrayLiteral("hello from target"));
    const HttpResult bad = post(api(QStringLiteral("/api/set_static_port_session")),
                                {{QStringLiteral("ip"), QStringLiteral("not an ip!")}, {QStringLiteral("port"), QString::number(port)}});
    QCOMPARE(code(parse(bad.body)), 2);
}

void TstCoreRelay::batchSession()
{
    m_core = startCore(m_config);
    QVERIFY(m_core);
    Microsocks exit(QStringLiteral("alice"), QStringLiteral("secret"));
    auto record = [&](int port, const QString &server) { return batchRecord(port, server); };
    const int first = m_config.startPort;
    auto batch = [&](const ordered_json &records) { return batchSetPortSession(records); };

    // One bad record: refused as a whole answer, the good one is bound.
    QCOMPARE(code(batch(ordered_json::array({record(first, exit.server()), record(first + 1, QStringLiteral("bad"))}))), 1);
    QCOMPARE(curlThrough(first, m_target->url(QStringLiteral("/hello"))).out, QByteArrayLiteral("hello from target"));
    QVERIFY(!accepts(quint16(first + 1)));

    QCOMPARE(code(batch(ordered_json::array({record(first + 1, exit.server()), record(first + 2, CryptoUtils::tavrinEncrypto(exit.server()))}))), 0);
    QCOMPARE(curlThrough(first + 1, m_target->url(QStringLiteral("/hello"))).out, QByteArrayLiteral("hello from target"));
    QCOMPARE(curlThrough(first + 2, m_target->url(QStringLiteral("/hello"))).out, QByteArrayLiteral("hello from target"));
    QCOMPARE(code(batch(ordered_json::object())), 2);
}

void TstCoreRelay::batchReplyNamesTheBoundPorts()
{
    m_core = startCore(m_config);
    QVERIFY(m_core);
    Microsocks exit(QStringLiteral("alice"), QStringLiteral("secret"));
    const int first = m_config.startPort;
    // Another program holds the third port of the range.
    QTcpServer other;
    QVERIFY(other.listen(QHostAddress::LocalHost, quint16(first + 2)));
    // A field of the reply as JSON text.
    const auto field = [](const ordered_json &reply, const char *key) {
        return QString::fromStdString(reply.is_object() && reply.contains(key) ? reply[key].dump() : "none");
    };

    // Every record that can be bound is; the reply keeps its code and
    // message and lists the bound ports in record order.
    const ordered_json records = ordered_json::array({batchRecord(first + 3, exit.server()),
                                                      batchRecord(first, exit.server()),
                                                      batchRecord(first + 2, exit.server()),
                                                      batchRecord(first + 1, QStringLiteral("bad")),
                                                      batchRecord(first + m_config.portNum, exit.server()),
                                                      batchRecord(first + 4, exit.server())});
    ordered_json reply = batchSetPortSession(records);
    QCOMPARE(code(reply), 1);
    QCOMPARE(field(reply, "msg"), QStringLiteral("\"3 of 6 records not bound\""));
    QCOMPARE(field(reply, "data"), QString::fromStdString(ordered_json::array({first + 3, first, first + 4}).dump()));
    for (const int port : {first, first + 3, first + 4})
        QCOMPARE(curlThrough(quint16(port), m_target->url(QStringLiteral("/hello"))).out,
                 QByteArrayLiteral("hello from target"));
    QVERIFY(!accepts(quint16(first + 1)));

    // A batch bound whole lists every port too; an empty one none.
    other.close();
    reply = batchSetPortSession(ordered_json::array({batchRecord(first + 2, exit.server())}));
    QCOMPARE(code(reply), 0);
    QCOMPARE(field(reply, "msg"), QStringLiteral("\"success\""));
    QCOMPARE(field(reply, "data"), QString::fromStdString(ordered_json::array({first + 2}).dump()));
    reply = batchSetPortSession(ordered_json::array());
    QCOMPARE(code(reply), 0);
    QCOMPARE(field(reply, "data"), QStringLiteral("[]"));
}

void TstCoreRelay::freedProxyPortFreesAll()
{
    m_core = startCore(m_config);
    QVERIFY(m_core);
    Microsocks exit(QStringLiteral("alice"), QStringLiteral("secret"));
    QCOMPARE(code(setPortSession(m_config.startPort, exit.server())), 0);
    QCOMPARE(code(setPortSession(m_config.startPort + 1, exit.server())), 0);
    QVERIFY(accepts(quint16(m_config.startPort)));
    const HttpResult reply = post(api(QStringLiteral("/api/freed_proxy_port")), {});
    QCOMPARE(code(parse(reply.body)), 0);
    QVERIFY(!accepts(quint16(m_config.startPort)));
    QVERIFY(!accepts(quint16(m_config.startPort + 1)));
}

void TstCoreRelay::halfCloseFlowsOn()
{
    m_core = startCore(m_config);
    QVERIFY(m_core);
    PlainExit exit("alice", "secret");
    rawpeer::Target target(rawpeer::Target::Collect);
    QCOMPARE(code(setPortSession(m_config.startPort, exit.server())), 0);
    // The program sends, ends its side, and still reads the target's answer
    // that comes only after the target saw the end.
    const int fd = rawpeer::socksConnect(quint16(m_config.startPort), target.port());
    QVERIFY(fd >= 0);
    const QByteArray payload(100000, 'x');
    QCOMPARE(::send(fd, payload.constData(), payload.size(), MSG_NOSIGNAL), payload.size());
    ::shutdown(fd, SHUT_WR);
    QByteArray answer;
    QVERIFY(rawpeer::readToEnd(fd, &answer));
    ::close(fd);
    QCOMPARE(answer, QByteArrayLiteral("got:100000"));
}

void TstCoreRelay::handshakeInAnyPieces_data()
{
    // The program's greeting, request and first data, cut into the writes it
    // makes (with a pause after each, so that each comes in a read of its own).
    const QByteArray greeting("\x05\x01\x00", 3);
    const QByteArray request("\x05\x01\x00\x01\x7f\x00\x00\x01", 8);
    const QByteArray data("hello");
    QTest::addColumn<QByteArray>("greeting");
    QTest::addColumn<QByteArray>("request"); // without the target port
    QTest::addColumn<QList<int>>("cuts");    // lengths of the writes before the rest
    QTest::newRow("all in one write") << greeting << request << QList<int>{};
    QTest::newRow("greeting, then request with data") << greeting << request << QList<int>{3};
    QTest::newRow("greeting in two") << greeting << request << QList<int>{1, 2};
    QTest::newRow("request cut in the address") << greeting << request << QList<int>{3, 5};
    QTest::newRow("byte by byte") << greeting << request << QList<int>(3 + 10, 1);
    QTest::newRow("greeting with two methods") << QByteArray("\x05\x02\x02\x00", 4) << request << QList<int>{2, 2};
    QTest::newRow("name target") << greeting << QByteArray("\x05\x01\x00\x03\x09localhost", 14) << QList<int>{3, 7};
}

void TstCoreRelay::handshakeInAnyPieces()
{
    QFETCH(QByteArray, greeting);
    QFETCH(QByteArray, request);
    QFETCH(QList<int>, cuts);
    m_core = startCore(m_config);
    QVERIFY(m_core);
    PlainExit exit("alice", "secret");
    rawpeer::Target target(rawpeer::Target::Collect);
    QCOMPARE(code(setPortSession(m_config.startPort, exit.server())), 0);
    const QByteArray bytes = greeting + request + char(target.port() >> 8) + char(target.port() & 0xff) + "hello";

    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    timeval timeout{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(m_config.startPort));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    QCOMPARE(::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    qsizetype at = 0;
    for (int length : cuts) {
        QVERIFY(rawpeer::sendAll(fd, bytes.constData() + at, std::size_t(length)));
        at += length;
        QThread::msleep(20);
    }
    QVERIFY(rawpeer::sendAll(fd, bytes.constData() + at, std::size_t(bytes.size() - at)));
    ::shutdown(fd, SHUT_WR);
    QByteArray answer;
    QVERIFY(rawpeer::readToEnd(fd, &answer));
    ::close(fd);
    // The method choice, the exit's success reply, then what the target read.
    QCOMPARE(answer.left(2), QByteArray("\x05\x00", 2));
    QCOMPARE(answer.mid(2, 2), QByteArray("\x05\x00", 2));
    QCOMPARE(answer.mid(12), QByteArrayLiteral("got:5"));
}

void TstCoreRelay::parallelStreamsArriveWhole()
{
    m_core = startCore(m_config);
    QVERIFY(m_core);
    PlainExit exit("alice", "secret");
    rawpeer::Target target(rawpeer::Target::Collect);
    QCOMPARE(code(setPortSession(m_config.startPort, exit.server())), 0);
    // Several streams at once, spread over the relay's threads, each many
    // pipes' worth to a target that reads 4 KiB at a time: every byte gets
    // through, and each end of stream is passed on.
    constexpr int kStreams = 6;
    const QByteArray payload(4 * 1024 * 1024, 'x');
    std::vector<QByteArray> answers(kStreams);
    std::vector<std::thread> streams;
    for (int i = 0; i < kStreams; ++i) {
        streams.emplace_back([&, i] {
            const int fd = rawpeer::socksConnect(quint16(m_config.startPort), target.port(), nullptr, 30);
            if (fd < 0)
                return;
            if (rawpeer::sendAll(fd, payload.constData(), std::size_t(payload.size()))) {
                ::shutdown(fd, SHUT_WR);
                rawpeer::readToEnd(fd, &answers[std::size_t(i)]);
            }
            ::close(fd);
        });
    }
    for (std::thread &stream : streams)
        stream.join();
    for (const QByteArray &answer : answers)
        QCOMPARE(answer, QByteArray("got:" + QByteArray::number(payload.size())));
}

void TstCoreRelay::pausingReaderGetsTheWholeStream()
{
    m_core = startCore(m_config);
    QVERIFY(m_core);
    PlainExit exit("alice", "secret");
    rawpeer::Target target(rawpeer::Target::Pausing);
    QCOMPARE(code(setPortSession(m_config.startPort, exit.server())), 0);
    // A stream many pipes long to a target that stops reading now and then:
    // while it does, the sockets' buffers on the way fill up and the relay
    // has to hold back.  Every byte gets through, then the end of the
    // stream, which the target answers.
    const QByteArray payload(32 * 1024 * 1024, 'x');
    const int fd = rawpeer::socksConnect(quint16(m_config.startPort), target.port(), nullptr, 60);
    QVERIFY(fd >= 0);
    const bool sent = rawpeer::sendAll(fd, payload.constData(), std::size_t(payload.size()));
    ::shutdown(fd, SHUT_WR);
    QByteArray answer;
    const bool ended = rawpeer::readToEnd(fd, &answer);
    ::close(fd);
    QVERIFY(sent);
    QVERIFY(ended);
    QCOMPARE(answer, QByteArray("got:" + QByteArray::number(payload.size())));
}

void TstCoreRelay::releaseClosesOpenConnections()
{
    m_config.idleTimeout = std::chrono::seconds(300);
    m_core = startCore(m_config);
    QVERIFY(m_core);
    PlainExit exit("alice", "secret");
    rawpeer::Target target(rawpeer::Target::Hold);
    QCOMPARE(code(setPortSession(m_config.startPort, exit.server())), 0);
    // Held connections are spread over the relay's threads; releasing the
    // port closes every one of them before it answers.
    QVERIFY(m_core->engine()->reactorCount() >= 2);
    const int held = int(m_core->engine()->reactorCount()) * 2;
    std::vector<int> fds;
    for (int i = 0; i < held; ++i) {
        fds.push_back(rawpeer::socksConnect(quint16(m_config.startPort), target.port(), nullptr, 20));
        QVERIFY(fds.back() >= 0);
    }
    QTRY_COMPARE(m_core->engine()->connectionCount(), std::size_t(held));
    post(api(QStringLiteral("/api/del_port_session")), {{QStringLiteral("port"), QString::number(m_config.startPort)}});
    QCOMPARE(m_core->engine()->connectionCount(), std::size_t(0));
    for (int fd : fds) {
        QByteArray rest;
        QVERIFY(rawpeer::readToEnd(fd, &rest)); // the end of the stream, not the time-out
        ::close(fd);
    }
}

int TstCoreRelay::openHeldConnection(const PlainExit &exit, const rawpeer::Target &target)
{
    m_core = startCore(m_config);
    if (!m_core || code(setPortSession(m_config.startPort, exit.server())) != 0)
        return -1;
    return rawpeer::socksConnect(quint16(m_config.startPort), target.port(), nullptr, 20);
}

void TstCoreRelay::idleConnectionsAreClosed()
{
    m_config.idleTimeout = std::chrono::seconds(1);
    PlainExit exit("alice", "secret");
    rawpeer::Target target(rawpeer::Target::Hold);
    const int fd = openHeldConnection(exit, target);
    QVERIFY(fd >= 0);
    QByteArray rest;
    QVERIFY(rawpeer::readToEnd(fd, &rest));
    ::close(fd);
    QVERIFY(accepts(quint16(m_config.startPort))); // the port itself stays bound
}

void TstCoreRelay::checkPortStatus()
{
    m_core = startCore(m_config);
    QVERIFY(m_core);
    Microsocks exit(QStringLiteral("alice"), QStringLiteral("secret"));
    QCOMPARE(code(setPortSession(m_config.startPort, exit.server())), 0);
    const auto check = [&](const QString &url, int port) { return checkPort(url, port); };
    const ordered_json works = check(m_target->url(QStringLiteral("/ip")), m_config.startPort);
    QCOMPARE(code(works), 0);
    QCOMPARE(works["data"].value("ip", std::string()), std::string("127.0.0.1"));
    QCOMPARE(code(check(QStringLiteral("file:///etc/passwd"), m_config.startPort)), 2);
    QCOMPARE(code(check(QStringLiteral("ftp://127.0.0.1/"), m_config.startPort)), 2);
    QCOMPARE(code(check(m_target->url(QStringLiteral("/ip")), m_config.startPort + 1)), 1);
}

void TstCoreRelay::checkNamesWhatFailed_data()
{
    QTest::addColumn<QString>("exit");
    QTest::addColumn<QString>("msg");
    // The account's login, when not the exit's.
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("handshakeSec");
    const QString user = QStringLiteral("alice");
    const QString password = QStringLiteral("secret");
    const QString tooLong = QStringLiteral("the account's user name or password is too long for SOCKS5 (255 bytes at most)");
    QTest::newRow("an exit that refuses the login") << "refusing" << "the exit refused the login" << user << password << 3;
    QTest::newRow("an exit nobody listens on") << "closed" << "the exit cannot be reached" << user << password << 3;
    QTest::newRow("a target the exit cannot reach") << "target closed" << "the exit cannot reach the target" << user << password << 3;
    // The core's own limit: 15 s for an exit's handshake, named before the
    // check's 20 s.
    QTest::newRow("an exit that stalls") << "stalling" << "the exit did not answer" << user << password << 15;
    QTest::newRow("an exit silent after the request for the target")
        << "silent after the request" << "the exit did not answer the request for the target" << user << password << 3;
    // The exit never sees a login that SOCKS5 cannot carry.
    QTest::newRow("a user name of 256 bytes") << "working" << tooLong << QString(256, u'u') << password << 3;
    QTest::newRow("a password of 300 bytes") << "working" << tooLong << user << QString(150, QChar(0xe9)) << 3;
}

void TstCoreRelay::checkNamesWhatFailed()
{
    QFETCH(QString, exit);
    QFETCH(QString, msg);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(int, handshakeSec);
    m_config.username = user;
    m_config.password = password;
    m_config.handshakeTimeout = std::chrono::seconds(handshakeSec);
    m_config.requestTimeout = std::chrono::seconds(20);
    m_core = startCore(m_config);
    QVERIFY(m_core);
    const FaultyExit faulty(exit);
    QCOMPARE(code(setPortSession(m_config.startPort, faulty.server())), 0);
    const QString url = exit == u"target closed" ? QStringLiteral("http://127.0.0.1:%1/ip").arg(faulty.closedPort)
                                                 : m_target->url(QStringLiteral("/ip"));
    const auto check = [&] { return checkPort(url, m_config.startPort); };

    QElapsedTimer since;
    since.start();
    const ordered_json answer = check();
    const qint64 took = since.elapsed();
    QCOMPARE(code(answer), 1);
    QCOMPARE(QString::fromStdString(answer.value("msg", std::string())), msg);
    // A stall is named at the handshake's limit, before the check's own.
    if (exit == u"stalling")
        QVERIFY2(took >= 15000 - 500 && took < 15000 + qev::test::scaled(1000), qPrintable(QString::number(took)));
    if (faulty.dials() < 0)
        return;
    if (exit == u"working") {
        QCOMPARE(QString::fromStdString(check().value("msg", std::string())), msg);
        QCOMPARE(faulty.dials(), 0);
        return;
    }
    // A check is one connection through the port, refused once: the exit
    // is dialled again only by the relay's first try, which also learns
    // whether the exit takes its handshake in one piece.  The next check
    // dials it once.
    const int first = faulty.dials();
    QVERIFY2(first <= 2, qPrintable(QString::number(first)));
    QCOMPARE(QString::fromStdString(check().value("msg", std::string())), msg);
    QCOMPARE(faulty.dials(), first + 1);
}

void TstCoreRelay::aCheckFindsTheFaultWhateverFormItsAddressTakes_data()
{
    QTest::addColumn<QString>("exit");
    QTest::addColumn<QString>("msg");
    QTest::newRow("an exit that refuses the login") << "refusing" << "the exit refused the login";
    QTest::newRow("an exit nobody listens on") << "closed" << "the exit cannot be reached";
}

void TstCoreRelay::aCheckFindsTheFaultWhateverFormItsAddressTakes()
{
    QFETCH(QString, exit);
    QFETCH(QString, msg);
    // A port that listens on "::" takes the check's connection to
    // 127.0.0.1 as one from ::ffff:127.0.0.1; so does a listener on that
    // IPv4-mapped address, which stays on loopback.
    RelayEngine engine(RelayEngine::Options{});
    const FaultyExit faulty(exit);
    const QStringList server = faulty.server().split(u':');
    const ExitEndpoint endpoint{server.first().toStdString(), quint16(server.last().toUInt()), "alice", "secret"};
    const quint16 port = quint16(m_config.startPort);
    QCOMPARE(QString::fromStdString(engine.bind(port, {"::ffff:127.0.0.1"}, endpoint)), QString());
    PortCheck check(m_config, engine);
    QObject asker;
    std::optional<ordered_json> answer;
    check.run(port, QUrl(m_target->url(QStringLiteral("/ip"))), &asker, [&](const ordered_json &a) { answer = a; });
    QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), 20000);
    QCOMPARE(code(*answer), 1);
    QCOMPARE(QString::fromStdString(answer->value("msg", std::string())), msg);
}

void TstCoreRelay::aSlowTargetIsWaitedForOnOneConnection_data()
{
    // How long the exit takes to answer the request for the target, past
    // the 2 s after which a silent exit counts as one that lost pipelined
    // bytes, and the handshake's limit.
    QTest::addColumn<int>("replyDelayMs");
    QTest::addColumn<int>("handshakeSec");
    QTest::newRow("3 s of 8") << 3000 << 8;
    QTest::newRow("6 s of 8, near the limit") << 6000 << 8;
}

void TstCoreRelay::aSlowTargetIsWaitedForOnOneConnection()
{
    QFETCH(int, replyDelayMs);
    QFETCH(int, handshakeSec);
    m_config.handshakeTimeout = std::chrono::seconds(handshakeSec);
    m_config.requestTimeout = std::chrono::seconds(handshakeSec + 4);
    m_core = startCore(m_config);
    QVERIFY(m_core);
    // It takes the greeting, login and request sent at once, and its way
    // to the target is slow.
    PlainExit exit("alice", "secret", replyDelayMs);
    QCOMPARE(code(setPortSession(m_config.startPort, exit.server())), 0);

    // Each check is one connection and one request for the target, and
    // the exit keeps being sent the handshake in one piece.
    for (int round = 1; round <= 2; ++round) {
        const ordered_json answer = checkPort(m_target->url(QStringLiteral("/ip")), m_config.startPort);
        QVERIFY2(code(answer) == 0, answer.dump().c_str());
        QCOMPARE(answer["data"].value("ip", std::string()), std::string("127.0.0.1"));
        QCOMPARE(exit.accepted(), round);
        QCOMPARE(exit.connects(), round);
        QCOMPARE(exit.pipelined(), round);
    }
}

void TstCoreRelay::refusalsAreSaidOncePerSpell()
{
    m_core = startCore(m_config);
    QVERIFY(m_core);
    const FaultyExit dead(QStringLiteral("closed"));
    QCOMPARE(code(setPortSession(m_config.startPort, dead.server())), 0);
    const qev::test::ConsoleLines console;

    // A scanner, or a script that retries a dead line: thousands of
    // connections from several threads, each refused with the exit's fault.
    constexpr int kThreads = 4;
    constexpr int kEach = 1000;
    std::atomic<int> refused{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kEach; ++i) {
                int reply = -1;
                rawpeer::socksConnect(quint16(m_config.startPort), m_target->port(), &reply);
                refused += reply == 5;
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    QCOMPARE(refused.load(), kThreads * kEach);
    // Each was said before it was answered: the console has had them all,
    // and names the fault once for the spell.
    const QString said = QStringLiteral("port %1: the exit refused the connection").arg(m_config.startPort);
    QCOMPARE(console.containing(said).size(), 1);
    QCOMPARE(console.containing(QStringLiteral("port %1:").arg(m_config.startPort)).size(), 1);
}

void TstCoreRelay::aNewLoginKeepsPortsAndOpenConnections()
{
    // Two exits with different logins: each port works with one login
    // only.  Alice's passes a half-close on, so that the open connection
    // can be read to its end.
    m_config.exitPipelining = false;
    m_core = startCore(m_config);
    QVERIFY(m_core);
    PlainExit alice("alice", "secret");
    Microsocks bob(QStringLiteral("bob"), QStringLiteral("hunter2"));
    const quint16 toAlice = quint16(m_config.startPort);
    const quint16 toBob = quint16(m_config.startPort + 1);
    QCOMPARE(code(setPortSession(toAlice, alice.server())), 0);
    QCOMPARE(code(setPortSession(toBob, bob.server())), 0);
    const QString hello = m_target->url(QStringLiteral("/hello"));
    QCOMPARE(curlThrough(toAlice, hello).out, QByteArrayLiteral("hello from target"));
    QCOMPARE(curlThrough(toBob, hello).exitCode, kCurlProxyError);

    // A connection through alice's exit, open while the login changes.
    rawpeer::Target collector(rawpeer::Target::Collect);
    int reply = -1;
    const int held = rawpeer::socksConnect(toAlice, collector.port(), &reply);
    QVERIFY(held >= 0);
    QCOMPARE(reply, 0);
    QVERIFY(rawpeer::sendAll(held, "before-", 7));

    CoreConfig next = m_config;
    next.username = QStringLiteral("bob");
    next.password = QStringLiteral("hunter2");
    QString error;
    QVERIFY2(m_core->reconfigure(next, &error), qPrintable(error));
    QCOMPARE(m_core->engine()->boundPorts().size(), std::size_t(2));

    // The open connection carries on to its end.
    QVERIFY(rawpeer::sendAll(held, "after", 5));
    ::shutdown(held, SHUT_WR);
    QByteArray answer;
    QVERIFY(rawpeer::readToEnd(held, &answer));
    ::close(held);
    QCOMPARE(answer, QByteArrayLiteral("got:12"));

    // New connections go with the new login.
    QCOMPARE(curlThrough(toBob, hello).out, QByteArrayLiteral("hello from target"));
    QCOMPARE(curlThrough(toAlice, hello).exitCode, kCurlProxyError);
}

QEV_TEST_MAIN(TstCoreRelay)
#include "tst_core_relay.moc"
