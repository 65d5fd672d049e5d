// Who the control API lets in when a share is full, and who makes room:
// each share (a peer's, probation, the starter's) holds exactly its cap,
// the connection idle longest goes first (a connection just answered
// counts as idle from its answer), a newcomer that finds only talking
// connections waits on probation when it calls as the starter does and is
// refused otherwise (but for the starter, whose token is read even when
// probation is full of talking connections), and a look at a waiting
// connection leaves its request whole.
#include "control_connections.h"
#include "core_fixture.h"
#include "form_fields.h"
#include "raw_peers.h"
#include "test_env.h"

#include <QElapsedTimer>
#include <QUrl>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

using namespace coretest;

namespace {
const QByteArray kToken = QByteArrayLiteral("starter-token-51c9");
// Addresses as the core sees them: 127.0.0.1 reaches the listener on its
// own address, as a program of this machine does (it may be the
// starter's); 127.0.0.3 stands for a peer of the LAN; 127.0.0.4 is a
// bystander whose answers tell that the core has taken every connection
// made before.
constexpr int kStarterHost = 1;
constexpr int kLanHost = 3;
constexpr int kBystanderHost = 4;
quint32 host(int n) { return INADDR_LOOPBACK + quint32(n - 1); }

// What a connection does once made: nothing (Idle), half a request
// (HalfSent), a port check that the silent target never answers (Busy), a
// request with the client's token that is answered and kept alive
// (Served), or a whole request without it (Unserved; only as a newcomer).
enum class Kind { Idle, HalfSent, Busy, Served, Unserved };

struct Group
{
    int host = kStarterHost;
    int count = 0;
    Kind kind = Kind::Idle;
};

// The Host names the core by its address and port, as it must.
QByteArray hostLine(quint16 port) { return "Host: 127.0.0.1:" + QByteArray::number(port) + "\r\n"; }

// A request that any connection may make, answered 404 at once.
QByteArray getRequest(quint16 port, bool token)
{
    QByteArray request = "GET /nothing-here HTTP/1.1\r\n" + hostLine(port);
    if (token)
        request += QByteArray(kClientTokenHeader) + ": " + kToken + "\r\n";
    return request + "\r\n";
}

// Reads one answer on a connection kept alive (a head, and a body of its
// Content-Length), or until the connection ends; null when neither came in
// time.  `closed` tells whether the connection ended.
std::optional<QByteArray> readAnswer(int fd, bool *closed = nullptr)
{
    QByteArray got;
    QElapsedTimer since;
    since.start();
    while (since.elapsed() < qev::test::scaled(10000)) {
        pollfd polled{fd, POLLIN, 0};
        ::poll(&polled, 1, 50);
        const bool ended = rawpeer::drainClosed(fd, &got);
        if (closed)
            *closed = ended;
        const qsizetype headEnd = got.indexOf("\r\n\r\n");
        if (headEnd >= 0) {
            qsizetype length = 0;
            for (const QByteArray &line : got.left(headEnd).split('\n')) {
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            }
            if (got.size() >= headEnd + 4 + length)
                return got;
        }
        if (ended)
            return got;
    }
    return std::nullopt;
}

// One request on its own connection from `source`, answered and closed.
QByteArray askOnce(int source, quint16 port, const QByteArray &request)
{
    const int fd = rawpeer::startConnection(host(source), port);
    if (fd < 0 || !rawpeer::waitConnected({fd}, qev::test::scaled(5000)) || !rawpeer::sendAll(fd, request.constData(), std::size_t(request.size()))) {
        if (fd >= 0)
            ::close(fd);
        return {};
    }
    const std::optional<QByteArray> answer = readAnswer(fd);
    ::close(fd);
    return answer.value_or(QByteArray());
}

QString listed(const QList<int> &numbers)
{
    QStringList texts;
    for (const int n : numbers)
        texts.append(QString::number(n));
    return QLatin1Char('[') + texts.join(u',') + QLatin1Char(']');
}

// The control thread held still while the test lines connections up for
// it: a call through the core's own door whose answer waits on the test.
// The state outlives the holder, for an answer that comes after it.
class HeldControlThread
{
public:
    explicit HeldControlThread(ProxyCore &core)
    {
        core.door()->call(QStringLiteral("/hold"), {}, [state = m_state](int, QByteArray) {
            std::unique_lock lock(state->mutex);
            state->held = true;
            state->changed.notify_all();
            state->changed.wait(lock, [&] { return state->released; });
        });
        std::unique_lock lock(m_state->mutex);
        m_state->changed.wait_for(lock, std::chrono::milliseconds(qev::test::scaled(10000)), [this] { return m_state->held; });
    }
    ~HeldControlThread()
    {
        std::lock_guard lock(m_state->mutex);
        m_state->released = true;
        m_state->changed.notify_all();
    }
    bool isHeld() const
    {
        std::lock_guard lock(m_state->mutex);
        return m_state->held;
    }

private:
    struct State
    {
        std::mutex mutex;
        std::condition_variable changed;
        bool held = false;
        bool released = false;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};
} // namespace

Q_DECLARE_METATYPE(Group)

class TstCoreAdmission : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void eachShareHoldsItsCapAndTheLongestIdleGoesFirst_data();
    void eachShareHoldsItsCapAndTheLongestIdleGoesFirst();
    void aLookAtAWaitingConnectionLeavesItsRequestWhole();

private:
    void startCore();
    quint16 api() const { return quint16(m_config.apiPort); }
    // Opens `group` one connection after the other, each doing what its
    // kind says; empty after a failed test check.
    std::vector<int> open(const Group &group);
    // Answered once the core has taken every connection made before.
    bool allTaken() const { return askOnce(kBystanderHost, api(), getRequest(api(), false)).startsWith("HTTP/1.1 404"); }
    // The connections of `fds` the core has closed.
    static QList<int> closedOf(const std::vector<int> &fds);

    std::unique_ptr<Microsocks> m_exit;
    std::unique_ptr<rawpeer::SlowTarget> m_silent;
    CoreConfig m_config;
    std::unique_ptr<ProxyCore> m_core;
    std::vector<int> m_fds;
};

void TstCoreAdmission::init()
{
    ProxyCore::raiseFileLimit();
    m_exit = std::make_unique<Microsocks>(QStringLiteral("alice"), QStringLiteral("secret"));
    m_silent = std::make_unique<rawpeer::SlowTarget>(qev::test::freePort(), rawpeer::SlowTarget::Silent);
    QVERIFY(m_silent->port());
}

void TstCoreAdmission::cleanup()
{
    for (const int fd : m_fds)
        ::close(fd);
    m_fds.clear();
    m_core.reset();
    m_silent.reset();
    m_exit.reset();
}

void TstCoreAdmission::startCore()
{
    m_config = config(2);
    m_config.clientToken = kToken;
    m_config.exitPipelining = false;
    // Far beyond the test: a busy connection stays busy throughout.
    m_config.requestTimeout = std::chrono::seconds(120);
    m_core = coretest::startCore(m_config);
    QVERIFY(m_core);
    const QPair<int, QByteArray> bound = doorCall(
        *m_core, QStringLiteral("/api/set_port_session"),
        FormFields::encode({{QStringLiteral("port"), QString::number(m_config.startPort)}, {QStringLiteral("server"), m_exit->server()}}));
    QCOMPARE(bound.first, 200);
    QVERIFY(accepts(quint16(m_config.startPort)));
}

std::vector<int> TstCoreAdmission::open(const Group &group)
{
    const QByteArray body = "port=" + QByteArray::number(m_config.startPort) + "&check_url="
                            + QUrl::toPercentEncoding(QStringLiteral("http://127.0.0.1:%1/").arg(m_silent->port()));
    const QByteArray check = "POST /api/check_port_status HTTP/1.1\r\n" + hostLine(api()) + "Content-Type: "
                             "application/x-www-form-urlencoded\r\nContent-Length: "
                             + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    const QByteArray served = getRequest(api(), true);
    std::vector<int> fds;
    for (int i = 0; i < group.count; ++i) {
        const int fd = rawpeer::startConnection(host(group.host), api());
        if (fd < 0)
            return {};
        m_fds.push_back(fd);
        fds.push_back(fd);
        if (!rawpeer::waitConnected({fd}, qev::test::scaled(5000)))
            return {};
        const QByteArray sent = group.kind == Kind::HalfSent ? check.left(check.size() / 2)
                                : group.kind == Kind::Busy   ? check
                                : group.kind == Kind::Served ? served
                                                             : QByteArray();
        if (!rawpeer::sendAll(fd, sent.constData(), std::size_t(sent.size())))
            return {};
        if (group.kind == Kind::Served && !readAnswer(fd).value_or(QByteArray()).startsWith("HTTP/1.1 404"))
            return {};
    }
    return fds;
}

QList<int> TstCoreAdmission::closedOf(const std::vector<int> &fds)
{
    QList<int> closed;
    for (std::size_t i = 0; i < fds.size(); ++i) {
        if (rawpeer::drainClosed(fds[i]))
            closed.append(int(i));
    }
    return closed;
}

void TstCoreAdmission::eachShareHoldsItsCapAndTheLongestIdleGoesFirst_data()
{
    QTest::addColumn<Group>("crowd");
    QTest::addColumn<Group>("members");
    QTest::addColumn<int>("servedAgain");
    QTest::addColumn<Group>("newcomer");
    QTest::addColumn<bool>("admitted");
    QTest::addColumn<int>("dropped");
    // Ends before any timer of the core may end a member: an idle
    // connection's request time, the wait after an answer, probation.
    QTest::addColumn<int>("withinMs");

    using G = Group;
    const int perPeer = ControlLimits::kMaxPerPeer;
    const int clients = ControlLimits::kMaxClientConnections;
    const int probation = ControlLimits::kMaxProbation;
    const G none{};
    // A peer's share: idle connections make room, the one idle longest
    // first, and one just answered counts from its answer.
    QTest::newRow("a LAN peer's idle share, its first connection just answered")
        << none << G{kLanHost, perPeer, Kind::Idle} << 0 << G{kLanHost, 1, Kind::Idle} << true << 1 << ControlLimits::kKeepAliveMs;
    // Talking connections stay: a peer of the LAN is refused, a program of
    // this machine waits on probation (where its token gets it served).
    QTest::newRow("a LAN peer's share of requests on their way")
        << none << G{kLanHost, perPeer, Kind::HalfSent} << -1 << G{kLanHost, 1, Kind::Idle} << false << -1
        << ControlLimits::kRequestMs;
    QTest::newRow("this machine's share of requests on their way")
        << none << G{kStarterHost, perPeer, Kind::HalfSent} << -1 << G{kStarterHost, 1, Kind::Served} << true << -1
        << ControlLimits::kRequestMs;
    // Probation holds its cap: full of idle connections, the one idle
    // longest makes room; full of talking ones, a newcomer's request is read
    // all the same: the starter's token is answered, whatever crowd of this
    // machine's programs holds the places (another user's included), and
    // any other request is refused unanswered.  No member goes for it.
    QTest::newRow("probation full of idle connections")
        << G{kStarterHost, perPeer, Kind::Busy} << G{kStarterHost, probation, Kind::Idle} << -1
        << G{kStarterHost, 1, Kind::Served} << true << 0 << ControlLimits::kProbationMs;
    QTest::newRow("probation full of requests on their way, the starter")
        << G{kStarterHost, perPeer, Kind::Busy} << G{kStarterHost, probation, Kind::HalfSent} << -1
        << G{kStarterHost, 1, Kind::Served} << true << -1 << ControlLimits::kProbationMs;
    QTest::newRow("probation full of requests on their way, a request without the token")
        << G{kStarterHost, perPeer, Kind::Busy} << G{kStarterHost, probation, Kind::HalfSent} << -1
        << G{kStarterHost, 1, Kind::Unserved} << false << -1 << ControlLimits::kProbationMs;
    // The starter's share holds its cap whole; past it, its connection
    // idle longest goes, and one just served counts from its answer.
    QTest::newRow("the starter's share, its first connection just served again")
        << none << G{kStarterHost, clients, Kind::Served} << 0 << G{kStarterHost, 1, Kind::Served} << true << 1
        << ControlLimits::kKeepAliveMs;
}

void TstCoreAdmission::eachShareHoldsItsCapAndTheLongestIdleGoesFirst()
{
    QFETCH(Group, crowd);
    QFETCH(Group, members);
    QFETCH(int, servedAgain);
    QFETCH(Group, newcomer);
    QFETCH(bool, admitted);
    QFETCH(int, dropped);
    QFETCH(int, withinMs);

    // The core's timers are its own: a row that a busy machine made take
    // longer than they allow tells nothing, and runs again.
    for (int attempt = 0;; ++attempt) {
        if (attempt > 0) {
            cleanup();
            init();
        }
        startCore();
        if (QTest::currentTestFailed())
            return;
        if (crowd.count > 0) {
            QCOMPARE(open(crowd).size(), std::size_t(crowd.count));
            QTRY_COMPARE_WITH_TIMEOUT(m_silent->accepted(), crowd.count, 30000);
        }

        QElapsedTimer since;
        since.start();
        const std::vector<int> held = open(members);
        QCOMPARE(held.size(), std::size_t(members.count));
        QVERIFY(allTaken());
        // The share holds its cap whole.
        const QList<int> closedBefore = closedOf(held);
        const bool inTime = since.elapsed() < withinMs - 500;
        if (!closedBefore.isEmpty() && (inTime || attempt == 2))
            QFAIL(qPrintable(QStringLiteral("members closed before the newcomer came: ") + listed(closedBefore)));
        if (!inTime && attempt < 2)
            continue;
        if (servedAgain >= 0) {
            const QByteArray request = getRequest(api(), members.kind == Kind::Served);
            QVERIFY(rawpeer::sendAll(held[std::size_t(servedAgain)], request.constData(), std::size_t(request.size())));
            QVERIFY(readAnswer(held[std::size_t(servedAgain)]).value_or(QByteArray()).startsWith("HTTP/1.1 404"));
        }

        const int fd = rawpeer::startConnection(host(newcomer.host), api());
        QVERIFY(fd >= 0);
        m_fds.push_back(fd);
        QVERIFY(rawpeer::waitConnected({fd}, qev::test::scaled(5000)));
        bool newcomerClosed = false;
        QByteArray answer;
        const bool asks = newcomer.kind == Kind::Served || newcomer.kind == Kind::Unserved;
        if (asks) {
            const QByteArray request = getRequest(api(), newcomer.kind == Kind::Served);
            QVERIFY(rawpeer::sendAll(fd, request.constData(), std::size_t(request.size())));
            answer = readAnswer(fd, &newcomerClosed).value_or(QByteArray());
        }
        QVERIFY(allTaken());
        if (!asks)
            newcomerClosed = rawpeer::drainClosed(fd, &answer);
        const QList<int> closedAfter = closedOf(held);

        if (since.elapsed() >= withinMs - 500 && attempt < 2) {
            qWarning("the row took %lld ms, more than the core's timers allow: once more", since.elapsed());
            continue;
        }
        if (admitted) {
            QVERIFY2(newcomer.kind != Kind::Served || answer.startsWith("HTTP/1.1 404"), answer.constData());
            QVERIFY(newcomer.kind == Kind::Served || !newcomerClosed);
        } else {
            // Refused before anything of it was read or answered.
            QVERIFY(newcomerClosed);
            QVERIFY2(answer.isEmpty(), answer.constData());
        }
        const QList<int> expected = dropped >= 0 ? QList<int>{dropped} : QList<int>{};
        QVERIFY2(closedAfter == expected, qPrintable(QStringLiteral("members closed: %1, expected: %2").arg(listed(closedAfter), listed(expected))));
        return;
    }
}

void TstCoreAdmission::aLookAtAWaitingConnectionLeavesItsRequestWhole()
{
    startCore();
    // A peer of the LAN holds all but one of its share with checks.
    QCOMPARE(open({kLanHost, ControlLimits::kMaxPerPeer - 1, Kind::Busy}).size(), std::size_t(ControlLimits::kMaxPerPeer - 1));
    QTRY_COMPARE_WITH_TIMEOUT(m_silent->accepted(), ControlLimits::kMaxPerPeer - 1, 30000);
    QVERIFY(allTaken());

    // While the control thread is held, the peer's last connection brings
    // its whole request and one more connection comes: the core takes both
    // in one go, and looks at the first (which it has not read yet) to know
    // whether it may make room for the second.  The request is answered
    // as asked only when it comes whole: the server answers a method it
    // does not know with 404, as a request cut at its first byte would get.
    const QByteArray request = "GET /api/free_all_port HTTP/1.1\r\n" + hostLine(api()) + "\r\n";
    int first = -1;
    int second = -1;
    {
        HeldControlThread held(*m_core);
        QVERIFY(held.isHeld());
        first = rawpeer::startConnection(host(kLanHost), api());
        QVERIFY(first >= 0);
        m_fds.push_back(first);
        QVERIFY(rawpeer::waitConnected({first}, qev::test::scaled(5000)));
        QVERIFY(rawpeer::sendAll(first, request.constData(), std::size_t(request.size())));
        second = rawpeer::startConnection(host(kLanHost), api());
        QVERIFY(second >= 0);
        m_fds.push_back(second);
        QVERIFY(rawpeer::waitConnected({second}, qev::test::scaled(5000)));
    }
    // The first was talking, so the second is refused; the first's request
    // came whole to the server and is answered.
    bool closed = false;
    const QByteArray answer = readAnswer(first, &closed).value_or(QByteArray());
    QVERIFY2(answer.startsWith("HTTP/1.1 200") && answer.endsWith(R"({"code":0,"msg":"success"})"), answer.constData());
    QVERIFY(!closed);
    QTRY_VERIFY(rawpeer::drainClosed(second));
}

QEV_TEST_MAIN(TstCoreAdmission)
#include "tst_core_admission.moc"
