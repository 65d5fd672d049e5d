// The control API under crowds of other programs: slow port checks, idle
// connections, a full house from several addresses and a flood of new
// connections never keep the client (the starter, with its token) out, nor
// a program whose request is on its way; only the whole token takes the
// client's share; every crowd connection ends within its bound, slow work
// ends in its time and with its asker, and the limits hold exactly.
#include "control_connections.h"
#include "core_fixture.h"
#include "form_fields.h"
#include "raw_peers.h"
#include "test_env.h"
#include "utils/crypto_utils.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <deque>
#include <thread>
#include <vector>

using namespace coretest;
using nlohmann::ordered_json;

namespace {
const QByteArray kToken = QByteArrayLiteral("starter-token-7f3a");
// The client's own address on the LAN, as the core sees it.
const QString kClientAddress = QStringLiteral("127.0.0.2");
constexpr quint32 kLoopback1 = INADDR_LOOPBACK; // 127.0.0.1

// A group of a crowd: `count` connections from 127.0.0.`host` that each
// ask for a check of the silent or the trickling target, or send nothing.
struct CrowdGroup
{
    enum Kind { SilentCheck, TrickleCheck, Idle };
    int host = 1;
    int count = 0;
    Kind kind = Idle;
};
using Crowd = QList<CrowdGroup>;

// A port check as a program sends it, on a connection kept alive.
QByteArray checkRequest(int apiPort, int port, const QString &url)
{
    const QByteArray body = "port=" + QByteArray::number(port) + "&check_url=" + QUrl::toPercentEncoding(url);
    return "POST /api/check_port_status HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(apiPort)
           + "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " + QByteArray::number(body.size())
           + "\r\n\r\n" + body;
}

// Open connections from `source` made one after the other, so that the
// core takes them in this order.
std::vector<int> connectInTurn(quint32 source, int count, quint16 port)
{
    std::vector<int> fds;
    for (int i = 0; i < count; ++i) {
        const int fd = rawpeer::startConnection(source, port);
        if (fd < 0 || !rawpeer::waitConnected({fd}, qev::test::scaled(5000)))
            break;
        fds.push_back(fd);
    }
    return fds;
}

void closeAll(std::vector<int> &fds)
{
    for (const int fd : fds)
        ::close(fd);
    fds.clear();
}

// Waits until every connection of `fds` has been closed by the core; the
// ones still open at the deadline.
int openAfter(const std::vector<int> &fds, qint64 deadlineMs, const QElapsedTimer &since)
{
    std::vector<int> open = fds;
    while (!open.empty() && since.elapsed() < deadlineMs) {
        std::vector<pollfd> polled;
        for (const int fd : open)
            polled.push_back({fd, POLLIN, 0});
        ::poll(polled.data(), polled.size(), 100);
        std::erase_if(open, [](int fd) { return rawpeer::drainClosed(fd); });
    }
    return int(open.size());
}
// New connections opened without pause, from each source (a loopback
// address) at its rate a second, each held open until a few hundred newer
// ones of its source have come, sending nothing.
class Flood
{
public:
    Flood(const QList<QPair<quint32, int>> &sources, quint16 port)
    {
        for (const auto &[source, rate] : sources)
            m_threads.emplace_back([this, source = source, rate = rate, port] { run(source, rate, port); });
    }
    ~Flood()
    {
        m_stop = true;
        for (std::thread &thread : m_threads)
            thread.join();
    }
    int opened() const { return m_opened; }

private:
    void run(quint32 source, int rate, quint16 port)
    {
        std::deque<int> held;
        QElapsedTimer since;
        since.start();
        qint64 made = 0;
        while (!m_stop) {
            // As many as the rate asks for by now; then a moment's pause.
            for (const qint64 due = since.elapsed() * rate / 1000; made < due && !m_stop; ++made) {
                const int fd = rawpeer::startConnection(source, port);
                if (fd >= 0) {
                    held.push_back(fd);
                    ++m_opened;
                }
                if (held.size() > 300 || (fd < 0 && !held.empty())) {
                    ::close(held.front());
                    held.pop_front();
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        for (const int fd : held)
            ::close(fd);
    }

    std::atomic<bool> m_stop{false};
    std::atomic<int> m_opened{0};
    std::vector<std::thread> m_threads;
};

// Counts the console lines that tell of a network reply reporting its
// error twice.
class DoubleErrorLines
{
public:
    DoubleErrorLines() { s_previous = qInstallMessageHandler(note); }
    ~DoubleErrorLines() { qInstallMessageHandler(s_previous); }
    static int count() { return s_count; }

private:
    static void note(QtMsgType type, const QMessageLogContext &context, const QString &msg)
    {
        if (msg.contains(QLatin1String("must only be called once")))
            ++s_count;
        if (s_previous)
            s_previous(type, context, msg);
    }
    static inline std::atomic<int> s_count{0};
    static inline QtMessageHandler s_previous = nullptr;
};
} // namespace

Q_DECLARE_METATYPE(Crowd)

class TstCoreControlCrowds : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void theClientGetsThroughEveryCrowd_data();
    void theClientGetsThroughEveryCrowd();
    void slowWorkEndsWithinItsTime_data();
    void slowWorkEndsWithinItsTime();
    void slowWorkEndsWithItsAsker_data();
    void slowWorkEndsWithItsAsker();
    void anAnswerMayTakeLongerThanARequest();
    void theLimitsHoldExactly_data();
    void theLimitsHoldExactly();
    void aPeersShareHoldsUnderAnyCrowd_data();
    void aPeersShareHoldsUnderAnyCrowd();
    void onlyTheWholeTokenTakesTheClientsShare_data();
    void onlyTheWholeTokenTakesTheClientsShare();
    void callsPassAFloodOfNewConnections();

private:
    void startCore(int requestTimeoutSec, quint16 resourceApiPort = 0);
    // A request that waits on `target`: a port check through a bound port,
    // or an extraction link whose resource API it is.
    QByteArray slowRequest(bool extraction, quint16 target) const;
    QString clientApi(const QString &path) const
    {
        return QStringLiteral("http://%1:%2%3").arg(kClientAddress).arg(m_config.apiPort).arg(path);
    }
    // A call of the client's own: from its address, with its token.
    HttpResult clientCall(const QString &path, const QStringList &fields) const;
    // The reply envelope of a binding (scrambled) or of another endpoint.
    static ordered_json envelopeOf(const HttpResult &reply, bool scrambled);
    // Binds `port` to the exit as the client does; true once bound.
    bool bindToExit(int port) const
    {
        const HttpResult reply = clientCall(QStringLiteral("/api/set_port_session"),
                                            {QStringLiteral("port=%1").arg(port), QStringLiteral("server=") + m_exit->server()});
        return envelopeOf(reply, true).value("code", -1) == 0;
    }

    QPair<int, QByteArray> doorCall(const QString &path, const QByteArray &form) const
    {
        return coretest::doorCall(*m_core, path, form);
    }

    std::unique_ptr<Microsocks> m_exit;
    std::unique_ptr<HttpTarget> m_target;
    CoreConfig m_config;
    std::unique_ptr<ProxyCore> m_core;
};

void TstCoreControlCrowds::init()
{
    ProxyCore::raiseFileLimit();
    m_exit = std::make_unique<Microsocks>(QStringLiteral("alice"), QStringLiteral("secret"));
    m_target = std::make_unique<HttpTarget>();
}

void TstCoreControlCrowds::cleanup()
{
    m_core.reset();
    m_target.reset();
    m_exit.reset();
}

void TstCoreControlCrowds::startCore(int requestTimeoutSec, quint16 resourceApiPort)
{
    m_config = config(4);
    if (resourceApiPort)
        m_config.resourceApiBase = QStringLiteral("http://127.0.0.1:%1").arg(resourceApiPort);
    // Serves on the LAN address and on 127.0.0.1.
    m_config.innerIp = kClientAddress;
    m_config.clientToken = kToken;
    m_config.exitPipelining = false;
    m_config.requestTimeout = std::chrono::seconds(requestTimeoutSec);
    m_core = coretest::startCore(m_config);
    QVERIFY(m_core);
}

QByteArray TstCoreControlCrowds::slowRequest(bool extraction, quint16 target) const
{
    if (!extraction)
        return checkRequest(m_config.apiPort, m_config.startPort, QStringLiteral("http://127.0.0.1:%1/").arg(target));
    return "GET /api/batch_get_ip?num=1 HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(m_config.apiPort) + "\r\n\r\n";
}

HttpResult TstCoreControlCrowds::clientCall(const QString &path, const QStringList &fields) const
{
    QStringList arguments{QStringLiteral("--interface"), kClientAddress, QStringLiteral("-H"),
                          QString::fromLatin1(kClientTokenHeader) + QStringLiteral(": ") + QString::fromLatin1(kToken)};
    for (const QString &field : fields)
        arguments << QStringLiteral("--data-urlencode") << field;
    return curl(arguments << clientApi(path));
}

ordered_json TstCoreControlCrowds::envelopeOf(const HttpResult &reply, bool scrambled)
{
    const QString text = scrambled ? CryptoUtils::tavrinDecrypto(QString::fromLatin1(reply.body)) : QString::fromUtf8(reply.body);
    const ordered_json parsed = ordered_json::parse(text.toStdString(), nullptr, false);
    // An object always, so that a missing reply fails the comparisons.
    return parsed.is_object() ? parsed : ordered_json::object();
}

void TstCoreControlCrowds::theClientGetsThroughEveryCrowd_data()
{
    using G = CrowdGroup;
    QTest::addColumn<Crowd>("crowd");
    // 127.0.0.2 is the client's own address: its share of the others'
    // limit is full of checks that take their whole time.
    QTest::newRow("checks from the client's address and 127.0.0.1, and trickles")
        << Crowd{{2, 64, G::SilentCheck}, {1, 64, G::SilentCheck}, {3, 64, G::TrickleCheck}};
    // More than the limit of all, none of them idle.
    QTest::newRow("checks from five addresses") << Crowd{{1, 56, G::SilentCheck}, {2, 56, G::SilentCheck},
                                                         {3, 56, G::SilentCheck}, {4, 56, G::SilentCheck},
                                                         {5, 56, G::SilentCheck}};
    QTest::newRow("idle connections from five addresses")
        << Crowd{{1, 60, G::Idle}, {2, 60, G::Idle}, {3, 60, G::Idle}, {4, 60, G::Idle}, {5, 60, G::Idle}};
}

void TstCoreControlCrowds::theClientGetsThroughEveryCrowd()
{
    QFETCH(Crowd, crowd);
    constexpr int kRequestTimeoutSec = 6;
    startCore(kRequestTimeoutSec);
    rawpeer::SlowTarget silent(qev::test::freePort(), rawpeer::SlowTarget::Silent);
    rawpeer::SlowTarget trickle(qev::test::freePort(), rawpeer::SlowTarget::Trickle);
    QVERIFY(silent.port() && trickle.port());
    // The crowd's port (see slowRequest) and the client's own.
    const int crowdPort = m_config.startPort;
    const int clientPort = m_config.startPort + 1;
    QVERIFY(bindToExit(crowdPort));

    std::vector<int> fds;
    auto closeCrowd = qScopeGuard([&fds] { closeAll(fds); });
    int checks = 0;
    for (const CrowdGroup &group : crowd) {
        const QByteArray request = slowRequest(false, group.kind == CrowdGroup::TrickleCheck ? trickle.port() : silent.port());
        std::vector<int> groupFds;
        for (int i = 0; i < group.count; ++i) {
            const int fd = rawpeer::startConnection(kLoopback1 + quint32(group.host - 1), quint16(m_config.apiPort));
            QVERIFY(fd >= 0);
            groupFds.push_back(fd);
        }
        QVERIFY(rawpeer::waitConnected(groupFds, qev::test::scaled(30000)));
        if (group.kind != CrowdGroup::Idle) {
            for (const int fd : groupFds)
                QCOMPARE(::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL), ssize_t(request.size()));
            checks += group.count;
        }
        fds.insert(fds.end(), groupFds.begin(), groupFds.end());
    }
    QElapsedTimer since;
    since.start();
    // The checks the core holds have reached their targets.
    const int busy = std::min(checks, ControlLimits::kMaxConnections);
    QTRY_VERIFY_WITH_TIMEOUT(silent.accepted() + trickle.accepted() >= busy - 8, 10000);
    QTest::qWait(300);

    // Meanwhile the client binds, checks and releases, each in its usual
    // time: 3 s on a quiet machine, more on a busy one, but always less than
    // the crowd's checks, which take their whole time (a call that waited
    // for them would take that long).
    const qint64 kUsualMs = std::min<qint64>(qev::test::scaled(3000), kRequestTimeoutSec * 1000 - 500);
    QElapsedTimer call;
    call.start();
    const ordered_json bound = envelopeOf(
        clientCall(QStringLiteral("/api/set_port_session"),
                   {QStringLiteral("port=%1").arg(clientPort), QStringLiteral("server=") + m_exit->server()}),
        true);
    QCOMPARE(bound.value("code", -1), 0);
    QVERIFY2(call.restart() < kUsualMs, "binding");
    const ordered_json checked = envelopeOf(clientCall(QStringLiteral("/api/check_port_status"),
                                                       {QStringLiteral("port=%1").arg(clientPort),
                                                        QStringLiteral("check_url=") + m_target->url(QStringLiteral("/hello"))}),
                                            false);
    QCOMPARE(checked.value("code", -1), 0);
    QCOMPARE(checked.value("data", std::string()), "hello from target");
    QVERIFY2(call.restart() < kUsualMs, "check");
    const ordered_json released =
        envelopeOf(clientCall(QStringLiteral("/api/del_port_session"), {QStringLiteral("port=%1").arg(clientPort)}), false);
    QCOMPARE(released.value("code", -1), 0);
    QVERIFY2(call.restart() < kUsualMs, "release");
    QVERIFY(!accepts(quint16(clientPort)));

    // Every crowd connection is closed within its bound: a check is
    // answered within its time-out and kept alive briefly; an idle
    // connection must bring its request in time.  A crowd passes the
    // listen queue: the kernel takes some of it up to its handshake's last
    // retry later, so the slack is that and room for a busy machine.
    const qint64 boundMs = checks > 0 ? kRequestTimeoutSec * 1000 + ControlLimits::kAnswerGraceMs + ControlLimits::kKeepAliveMs
                                      : ControlLimits::kRequestMs;
    const qint64 kSlackMs = rawpeer::handshakeRetriesMs() + qev::test::scaled(10000);
    const int open = openAfter(fds, boundMs + kSlackMs, since);
    QVERIFY2(open == 0, qPrintable(QStringLiteral("%1 crowd connections still open").arg(open)));
}

void TstCoreControlCrowds::slowWorkEndsWithinItsTime_data()
{
    QTest::addColumn<bool>("extraction");
    QTest::addColumn<bool>("trickles");
    QTest::newRow("a check, silent target") << false << false;
    QTest::newRow("a check, trickling target") << false << true;
    QTest::newRow("an extraction link, silent resource API") << true << false;
    QTest::newRow("an extraction link, trickling resource API") << true << true;
}

void TstCoreControlCrowds::slowWorkEndsWithinItsTime()
{
    QFETCH(bool, extraction);
    QFETCH(bool, trickles);
    constexpr int kRequestTimeoutSec = 3;
    rawpeer::SlowTarget target(qev::test::freePort(), trickles ? rawpeer::SlowTarget::Trickle : rawpeer::SlowTarget::Silent);
    QVERIFY(target.port());
    startCore(kRequestTimeoutSec, extraction ? target.port() : 0);
    if (!extraction)
        QVERIFY(bindToExit(m_config.startPort));
    // From another address than the client's, without the token.
    QElapsedTimer since;
    since.start();
    const QString url = extraction ? QStringLiteral("http://127.0.0.1:%1/api/batch_get_ip?num=1").arg(m_config.apiPort)
                                   : QStringLiteral("http://127.0.0.1:%1/api/check_port_status").arg(m_config.apiPort);
    QStringList arguments{QStringLiteral("--interface"), QStringLiteral("127.0.0.3"), url};
    if (!extraction)
        arguments << QStringLiteral("--data-urlencode") << QStringLiteral("port=%1").arg(m_config.startPort)
                  << QStringLiteral("--data-urlencode") << QStringLiteral("check_url=http://127.0.0.1:%1/").arg(target.port());
    const HttpResult reply = curl(arguments);
    const qint64 took = since.elapsed();
    const QByteArray reason = QByteArrayLiteral("no answer within %1 s").replace("%1", QByteArray::number(kRequestTimeoutSec));
    if (extraction) {
        QCOMPARE(reply.status, 502);
        QVERIFY2(reply.body.contains(reason), reply.body.constData());
    } else {
        QCOMPARE(reply.status, 200);
        const ordered_json answer = envelopeOf(reply, false);
        QCOMPARE(answer.value("code", -1), 1);
        QCOMPARE(QByteArray::fromStdString(answer.value("msg", std::string())), reason);
    }
    // Never before its time-out; after it, as soon as the machine gets to it.
    QVERIFY2(took >= kRequestTimeoutSec * 1000 - 500 && took < kRequestTimeoutSec * 1000 + qev::test::scaled(5000),
             qPrintable(QString::number(took)));
}

void TstCoreControlCrowds::slowWorkEndsWithItsAsker_data()
{
    QTest::addColumn<bool>("extraction");
    QTest::newRow("port checks") << false;
    QTest::newRow("extraction links") << true;
}

void TstCoreControlCrowds::slowWorkEndsWithItsAsker()
{
    QFETCH(bool, extraction);
    rawpeer::SlowTarget silent(qev::test::freePort(), rawpeer::SlowTarget::Silent);
    QVERIFY(silent.port());
    // A time-out far beyond the test: only the asker's going ends the work.
    startCore(120, extraction ? silent.port() : 0);
    if (!extraction)
        QVERIFY(bindToExit(m_config.startPort));
    QTest::qWait(200);
    const int before = rawpeer::openDescriptors();

    constexpr int kAskers = 32;
    const QByteArray request = slowRequest(extraction, silent.port());
    std::vector<int> fds;
    auto closeAskers = qScopeGuard([&fds] { closeAll(fds); });
    for (int i = 0; i < kAskers; ++i)
        fds.push_back(rawpeer::startConnection(kLoopback1 + 2, quint16(m_config.apiPort)));
    QVERIFY(rawpeer::waitConnected(fds, qev::test::scaled(10000)));
    for (const int fd : fds)
        QCOMPARE(::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL), ssize_t(request.size()));
    QTRY_COMPARE_WITH_TIMEOUT(silent.open(), kAskers, 10000);
    // Each holds sockets of the core's (its request, and for a check the
    // relay's two sides) and the target's end.
    QVERIFY2(rawpeer::openDescriptors() >= before + 3 * kAskers, qPrintable(QString::number(rawpeer::openDescriptors() - before)));

    closeAskers.dismiss();
    closeAll(fds);
    // Every socket of the work goes, the target's end too.
    constexpr int kSlack = 8;
    QTRY_VERIFY2_WITH_TIMEOUT(rawpeer::openDescriptors() <= before + kSlack,
                              qPrintable(QString::number(rawpeer::openDescriptors() - before)), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(silent.open(), 0, 5000);
}

void TstCoreControlCrowds::anAnswerMayTakeLongerThanARequest()
{
    // The target answers after more than the time a request may take to
    // arrive, and well within the check's time-out.
    constexpr int kLateMs = ControlLimits::kRequestMs + 2000;
    startCore(30);
    rawpeer::SlowTarget late(qev::test::freePort(), rawpeer::SlowTarget::Late, kLateMs);
    QVERIFY(late.port());
    const int port = m_config.startPort;
    QVERIFY(bindToExit(port));
    // A program without the token, from 127.0.0.1.
    QElapsedTimer since;
    since.start();
    const HttpResult reply = curl({QStringLiteral("--data-urlencode"), QStringLiteral("port=%1").arg(port),
                                   QStringLiteral("--data-urlencode"), QStringLiteral("check_url=http://127.0.0.1:%1/").arg(late.port()),
                                   QStringLiteral("http://127.0.0.1:%1/api/check_port_status").arg(m_config.apiPort)});
    QCOMPARE(reply.status, 200);
    const ordered_json answer = envelopeOf(reply, false);
    QCOMPARE(answer.value("code", -1), 0);
    QCOMPARE(answer.value("data", std::string()), "late");
    QVERIFY(since.elapsed() >= kLateMs - 500);
}

void TstCoreControlCrowds::theLimitsHoldExactly_data()
{
    QTest::addColumn<int>("sources");
    QTest::addColumn<int>("cap");
    QTest::newRow("from one address") << 1 << ControlLimits::kMaxPerPeer;
    QTest::newRow("from five addresses") << 5 << ControlLimits::kMaxConnections;
}

void TstCoreControlCrowds::theLimitsHoldExactly()
{
    QFETCH(int, sources);
    QFETCH(int, cap);
    startCore(6);
    // Idle connections up to the cap, spread over the addresses; each is
    // held.
    std::vector<int> fds;
    auto closeIdle = qScopeGuard([&fds] { closeAll(fds); });
    for (int i = 0; i < cap; ++i) {
        std::vector<int> one = connectInTurn(kLoopback1 + quint32(i % sources), 1, quint16(m_config.apiPort));
        QCOMPARE(one.size(), size_t(1));
        fds.push_back(one.front());
    }
    QTest::qWait(500);
    for (std::size_t i = 0; i < fds.size(); ++i)
        QVERIFY2(!rawpeer::drainClosed(fds[i]), qPrintable(QStringLiteral("connection %1 closed").arg(i)));

    // One more, from the address of the first: the first one goes, and only it.
    std::vector<int> next = connectInTurn(kLoopback1, 1, quint16(m_config.apiPort));
    QCOMPARE(next.size(), size_t(1));
    fds.push_back(next.front());
    QTRY_VERIFY_WITH_TIMEOUT(rawpeer::drainClosed(fds.front()), 3000);
    QTest::qWait(300);
    for (std::size_t i = 1; i < fds.size(); ++i)
        QVERIFY2(!rawpeer::drainClosed(fds[i]), qPrintable(QStringLiteral("connection %1 closed").arg(i)));
}

void TstCoreControlCrowds::aPeersShareHoldsUnderAnyCrowd_data()
{
    QTest::addColumn<bool>("checking");
    QTest::newRow("its share waiting for checks") << true;
    QTest::newRow("its share idle") << false;
}

void TstCoreControlCrowds::aPeersShareHoldsUnderAnyCrowd()
{
    QFETCH(bool, checking);
    startCore(30);
    rawpeer::SlowTarget silent(qev::test::freePort(), rawpeer::SlowTarget::Silent);
    QVERIFY(silent.port());
    QVERIFY(bindToExit(m_config.startPort));
    // A peer whose address is none of the core's own, as one of the LAN's.
    const quint32 peer = kLoopback1 + 2;
    const quint16 api = quint16(m_config.apiPort);
    // Another program's request, answered once the core has taken every
    // connection that came before it.
    const auto allTaken = [this] {
        return curl({QStringLiteral("--interface"), QStringLiteral("127.0.0.1"),
                     QStringLiteral("http://127.0.0.1:%1/nothing-here").arg(m_config.apiPort)})
                   .status
               == 404;
    };
    std::vector<int> share;
    std::vector<int> newcomers;
    auto closeCrowd = qScopeGuard([&] {
        closeAll(share);
        closeAll(newcomers);
    });
    for (int i = 0; i < ControlLimits::kMaxPerPeer; ++i) {
        share.push_back(rawpeer::startConnection(peer, api));
        QVERIFY(share.back() >= 0);
    }
    QVERIFY(rawpeer::waitConnected(share, qev::test::scaled(10000)));
    if (checking) {
        const QByteArray request = slowRequest(false, silent.port());
        for (const int fd : share)
            QVERIFY(rawpeer::sendAll(fd, request.constData(), std::size_t(request.size())));
        QTRY_COMPARE_WITH_TIMEOUT(silent.accepted(), ControlLimits::kMaxPerPeer, 30000);
    }
    QVERIFY(allTaken());

    // Newcomers from the same peer, each with its request on the way: at
    // no moment does the peer hold more than its share.
    const QByteArray half = slowRequest(false, silent.port()).left(40);
    for (int round = 0; round < 3; ++round) {
        std::vector<int> wave;
        for (int i = 0; i < 24; ++i) {
            wave.push_back(rawpeer::startConnection(peer, api));
            QVERIFY(wave.back() >= 0);
        }
        QVERIFY(rawpeer::waitConnected(wave, qev::test::scaled(10000)));
        for (const int fd : wave)
            rawpeer::sendAll(fd, half.constData(), std::size_t(half.size()));
        newcomers.insert(newcomers.end(), wave.begin(), wave.end());
        QVERIFY(allTaken());
        int open = 0;
        for (const std::vector<int> *fds : {&share, &newcomers})
            for (const int fd : *fds)
                open += !rawpeer::drainClosed(fd);
        QVERIFY2(open <= ControlLimits::kMaxPerPeer,
                 qPrintable(QStringLiteral("round %1: %2 connections held").arg(round).arg(open)));
    }
    // A share whose requests are being answered kept every one of them.
    if (checking) {
        for (std::size_t i = 0; i < share.size(); ++i)
            QVERIFY2(!rawpeer::drainClosed(share[i]), qPrintable(QStringLiteral("connection %1 closed").arg(i)));
    }
}

void TstCoreControlCrowds::onlyTheWholeTokenTakesTheClientsShare_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<int>("status");
    const QByteArray name = QByteArray(kClientTokenHeader);
    QTest::newRow("the token") << name + ": " + kToken << 200;
    QTest::newRow("a prefix of it") << name + ": " + kToken.left(6) << 503;
    QTest::newRow("its first byte") << name + ": " + kToken.left(1) << 503;
    QTest::newRow("the token and one byte more") << name + ": " + kToken + "0" << 503;
    QTest::newRow("an empty token") << name + ";" << 503;
    QTest::newRow("the token's length of another text") << name + ": " + QByteArray(kToken.size(), 'x') << 503;
}

void TstCoreControlCrowds::onlyTheWholeTokenTakesTheClientsShare()
{
    QFETCH(QByteArray, header);
    QFETCH(int, status);
    startCore(30);
    rawpeer::SlowTarget silent(qev::test::freePort(), rawpeer::SlowTarget::Silent);
    QVERIFY(silent.port());
    QVERIFY(bindToExit(m_config.startPort));
    // The client's address holds all it may, every connection being
    // answered: a new one from there waits on probation, where only the
    // client's token lets its request through.
    std::vector<int> fds;
    auto closeCrowd = qScopeGuard([&fds] { closeAll(fds); });
    const QByteArray request = slowRequest(false, silent.port());
    for (int i = 0; i < ControlLimits::kMaxPerPeer; ++i) {
        fds.push_back(rawpeer::startConnection(kLoopback1 + 1, quint16(m_config.apiPort)));
        QVERIFY(fds.back() >= 0);
    }
    QVERIFY(rawpeer::waitConnected(fds, 10000));
    for (const int fd : fds)
        QCOMPARE(::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL), ssize_t(request.size()));
    QTRY_COMPARE_WITH_TIMEOUT(silent.accepted(), ControlLimits::kMaxPerPeer, 30000);

    const HttpResult reply = curl({QStringLiteral("--interface"), kClientAddress, QStringLiteral("-H"), QString::fromLatin1(header),
                                   QStringLiteral("--data-urlencode"), QStringLiteral("port=%1").arg(m_config.startPort + 1),
                                   clientApi(QStringLiteral("/api/del_port_session"))});
    QCOMPARE(reply.status, status);
    QCOMPARE(envelopeOf(reply, false).value("code", -1), status == 200 ? 0 : 503);
}

void TstCoreControlCrowds::callsPassAFloodOfNewConnections()
{
    DoubleErrorLines doubleErrors;
    startCore(30);
    const int clientPort = m_config.startPort;
    // A program has begun its request (half of it sent) from an address
    // the flood will come from too.
    const QByteArray body = "port=" + QByteArray::number(clientPort + 1);
    const QByteArray request = "POST /api/del_port_session HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(m_config.apiPort)
                               + "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: "
                               + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    const int program = rawpeer::startConnection(kLoopback1 + 2, quint16(m_config.apiPort));
    auto closeProgram = qScopeGuard([program] { ::close(program); });
    QVERIFY(rawpeer::waitConnected({program}, 5000));
    const qsizetype half = request.size() / 2;
    QVERIFY(rawpeer::sendAll(program, request.constData(), std::size_t(half)));

    // New connections without pause, from the client's own address and two
    // others, during every call below (the rates that once pushed the
    // client's requests out, and more than the core can take).
    Flood flood({{kLoopback1 + 1, 3900}, {kLoopback1 + 2, 2000}, {kLoopback1 + 3, 2000}}, quint16(m_config.apiPort));
    QTRY_VERIFY_WITH_TIMEOUT(flood.opened() > 3000, 30000);

    // The client's own door: bindings, checks and releases are answered.
    for (int round = 0; round < 3; ++round) {
        QPair<int, QByteArray> answer = doorCall(
            QStringLiteral("/api/set_port_session"),
            FormFields::encode({{QStringLiteral("port"), QString::number(clientPort)}, {QStringLiteral("server"), m_exit->server()}}));
        QCOMPARE(answer.first, 200);
        QCOMPARE(envelopeOf({answer.first, answer.second}, true).value("code", -1), 0);
        answer = doorCall(QStringLiteral("/api/check_port_status"),
                          FormFields::encode({{QStringLiteral("check_url"), m_target->url(QStringLiteral("/hello"))},
                                              {QStringLiteral("port"), QString::number(clientPort)}}));
        QCOMPARE(envelopeOf({answer.first, answer.second}, false).value("data", std::string()), "hello from target");
        answer = doorCall(QStringLiteral("/api/del_port_session"),
                          FormFields::encode({{QStringLiteral("port"), QString::number(clientPort)}}));
        QCOMPARE(envelopeOf({answer.first, answer.second}, false).value("code", -1), 0);
    }
    // A starter with the token over TCP, on its address's listener: the
    // flood on the other listener does not hold the control thread.
    QVERIFY(bindToExit(clientPort));
    const ordered_json released =
        envelopeOf(clientCall(QStringLiteral("/api/del_port_session"), {QStringLiteral("port=%1").arg(clientPort)}), false);
    QCOMPARE(released.value("code", -1), 0);

    // The program's connection was talking all along: it stayed, and the
    // rest of its request is answered.
    QVERIFY(rawpeer::sendAll(program, request.constData() + half, std::size_t(request.size() - half)));
    QByteArray reply;
    QTRY_VERIFY_WITH_TIMEOUT(rawpeer::drainClosed(program, &reply) || reply.contains("\"code\":0"), 20000);
    QVERIFY2(reply.startsWith("HTTP/1.1 200") && reply.contains("\"code\":0"), reply.constData());
    QVERIFY(flood.opened() > 3000);
    QCOMPARE(DoubleErrorLines::count(), 0);
}

QEV_TEST_MAIN(TstCoreControlCrowds)
#include "tst_core_control_crowds.moc"
