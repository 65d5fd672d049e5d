// The client's bindings in the local proxy core (CoreBindings): the start's
// re-binding while the core does not answer and once it does, the ports the
// client frees or forgets closed in the core too (asked again until the
// core confirms), a late answer against a table the user changed, replies
// that are not the core's own answer, the words for a core that cannot be
// reached, and the run's token on every request to the core.  The core runs in process
// with a microsocks exit and curl; a few tests put the fake service in the
// core's place to hold or read what the client sends it.
#include "session_peers.h"

#include "pages/home/controller/bindings/core_bindings.h"
#include "store/local_storage.h"

#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>

using namespace controller_test;

namespace {

const QString kWaiting =
    QStringLiteral("Saved ports are waiting for the local proxy core; they are bound again once it answers");
const QString kNotAnswering = QStringLiteral("The local proxy core is not answering");
const QString kRefusedNamed = QStringLiteral("These saved ports could not be bound again and are free now: ");
const QString kHello = QStringLiteral("hello from target");

// The core's answer to a single binding: {code, msg} scrambled.
FakeReply scrambledAnswer(int code, const char *msg)
{
    const Json body{{"code", code}, {"msg", msg}};
    return FakeReply::raw(CryptoUtils::tavrinEncrypto(QString::fromStdString(body.dump())).toLatin1());
}

std::optional<PortForwardModel> entryOf(const QList<PortForwardModel> &table, const QString &port)
{
    for (const PortForwardModel &entry : table)
        if (entry.port == port)
            return entry;
    return std::nullopt;
}

bool boundIn(const QList<PortForwardModel> &table, const QString &port)
{
    const std::optional<PortForwardModel> entry = entryOf(table, port);
    return entry && entry->isBound();
}

// The port table as the list database holds it once everything pending is
// written.
QList<PortForwardModel> tableInTheFile()
{
    const std::optional<Json> table =
        json_fields::parse(u'[' + qev::test::storedRows(QStringLiteral("port_forward")).join(u',') + u']');
    return table && table->is_array() ? json_fields::readList<PortForwardModel>(*table) : QList<PortForwardModel>();
}

// Whether the today list `list` shows `ip` bound to `port`.
bool todayBound(const QList<TodayListModel> &list, const QString &ip, const QString &port)
{
    return std::any_of(list.begin(), list.end(), [&](const TodayListModel &entry) {
        return entry.ip == ip && entry.isBind.value_or(false) && entry.BindPort.value_or(QString()) == port;
    });
}

// A port on 127.0.0.1 that refuses connections for as long as it lives.
struct ClosedPort
{
    QTcpSocket socket;
    ClosedPort() { socket.bind(QHostAddress::LocalHost, 0); }
    quint16 port() const { return socket.localPort(); }
};

// What the core's door answers when its control API is crowded: the
// admission's refusal, before any handler has seen the request.
FakeReply busyDoor() { return FakeReply::raw(R"({"code":503,"msg":"the control API is busy"})", 503, "application/json"); }

// A binding an earlier run saved at `port`: a line, or a static IP (valid
// for a day more, or expired a day ago), all to an exit nobody serves.
enum class SavedAs { Line, Static, ExpiredStatic };
void saveBinding(const QString &port, SavedAs as)
{
    const QString exit = QStringLiteral("127.0.0.1:1");
    if (as == SavedAs::Line) {
        const LineModel line = lineTo(exit, QStringLiteral("198.51.100.43"));
        local_storage::updatePortForwardList(1, port, line.ip, line.city, line.country, {.lineModel = line});
        return;
    }
    StaticIPModel staticIp;
    staticIp.ip = exit;
    staticIp.region = QStringLiteral("GB");
    staticIp.expire_time = QDateTime::currentSecsSinceEpoch() + (as == SavedAs::Static ? 86400 : -86400);
    local_storage::updatePortForwardList(4, port, exit, std::nullopt, QStringLiteral("GB"), {.staticIPModel = staticIp});
}

// Holds the in-process core's control thread, which answers its control
// API, while it lives: a functor queued to an object living on that thread
// waits for the release.  The thread is found by the line the core writes
// on it for a release.
class ControlThreadStall
{
public:
    ~ControlThreadStall() { release(); }

    bool hold(const QString &apiBase)
    {
        s_thread = nullptr;
        s_previous = qInstallMessageHandler(note);
        coretest::post(apiBase + QStringLiteral("/api/del_port_session"),
                       {{QStringLiteral("port"), QString::number(qev::test::freePort())}});
        qInstallMessageHandler(s_previous);
        QThread *thread = s_thread.load();
        if (!thread)
            return false;
        m_anchor = new QObject;
        m_anchor->moveToThread(thread);
        QMetaObject::invokeMethod(m_anchor, [gate = m_gate] { gate->acquire(); }, Qt::QueuedConnection);
        return true;
    }
    void release()
    {
        if (!m_anchor)
            return;
        m_gate->release();
        m_anchor->deleteLater();
        m_anchor = nullptr;
    }

private:
    static void note(QtMsgType type, const QMessageLogContext &context, const QString &msg)
    {
        if (QThread::currentThread()->objectName() == u"qev-core-control")
            s_thread = QThread::currentThread();
        if (s_previous)
            s_previous(type, context, msg);
    }

    static inline std::atomic<QThread *> s_thread = nullptr;
    static inline QtMessageHandler s_previous = nullptr;
    QObject *m_anchor = nullptr;
    std::shared_ptr<QSemaphore> m_gate = std::make_shared<QSemaphore>();
};

} // namespace

class TstCoreBindings : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void rebindingWaitsForACoreThatDoesNotAnswer();
    void portsTheClientFreesCloseInTheCore_data();
    void portsTheClientFreesCloseInTheCore();
    void lateAnswerLeavesTheUsersNewBinding();
    void lateAnswerForAPortTheUserFreedIsReleasedAgain();
    void aReplyOfTheDoorFreesNoBinding_data();
    void aReplyOfTheDoorFreesNoBinding();
    void aQuietReleaseIsAskedUntilTheCoreConfirms_data();
    void aQuietReleaseIsAskedUntilTheCoreConfirms();
    void unreachableCoreIsSaidInPlainWords_data();
    void unreachableCoreIsSaidInPlainWords();
    void everyCoreRequestCarriesTheRunsToken_data();
    void everyCoreRequestCarriesTheRunsToken();

private:
    // A signed-in controller with the stored port table, and a microsocks
    // exit with an HTTP target behind it.
    HomePageController *withExit();
    bool carries(quint16 port) const
    {
        const coretest::ProcessResult curl = coretest::curlThrough(port, m_target->url("/hello"));
        return curl.exitCode == 0 && curl.out == kHello.toUtf8();
    }
    void pointCoreApiAt(int port) { QSettings().setValue(QLatin1String(Macro::kCoreApiPortKey), port); }

    World m_world;
    HomePageController *c = nullptr;
    std::unique_ptr<coretest::Microsocks> m_exit;
    std::unique_ptr<coretest::HttpTarget> m_target;
};

void TstCoreBindings::init() { QVERIFY(m_world.setUp()); }

void TstCoreBindings::cleanup()
{
    if (m_world.controller)
        QVERIFY(finished(m_world.controller->core().close()));
    m_world.tearDown();
    m_exit.reset();
    m_target.reset();
    c = nullptr;
}

HomePageController *TstCoreBindings::withExit()
{
    if (!m_exit)
        m_exit = std::make_unique<coretest::Microsocks>(m_world.fake->username(), m_world.fake->password());
    m_target = std::make_unique<coretest::HttpTarget>();
    if (!coretest::accepts(m_exit->port()) || m_target->port() == 0)
        return nullptr;
    c = m_world.signedIn();
    c->portForwardList()->reset(local_storage::getPortForwardList());
    if (const std::optional<QList<TodayListModel>> today = local_storage::getTodayList())
        c->todayIpList()->reset(*today);
    return c;
}

// --- The start's re-binding ------------------------------------------------------

void TstCoreBindings::rebindingWaitsForACoreThatDoesNotAnswer()
{
    // Requests to the core give up after a second.
    QVERIFY(m_world.setUp(1000));
    storeLogin(*m_world.fake);
    const quint16 first = useFreeRange();
    QVERIFY(first != 0);
    m_exit = std::make_unique<coretest::Microsocks>(m_world.fake->username(), m_world.fake->password());
    // An earlier run bound three lines; another program has taken the third
    // port since.
    QList<TodayListModel> today;
    QList<LineModel> lines;
    for (int i = 0; i < 3; ++i) {
        const LineModel line = lineTo(m_exit->server(), QStringLiteral("198.51.100.%1").arg(30 + i));
        local_storage::updatePortForwardList(1, QString::number(first + i), line.ip, line.city, line.country,
                                             {.lineModel = line});
        TodayListModel entry = todayEntry(line.ip, line.country);
        entry.status = QStringLiteral("Online");
        entry.isBind = true;
        entry.BindPort = QString::number(first + i);
        today.append(entry);
        lines.append(line);
    }
    local_storage::updateTodayList(today);
    QTcpServer other;
    QVERIFY(other.listen(QHostAddress::LocalHost, first + 2));
    QVERIFY(withExit());
    ToastLog toasts;
    QVERIFY(finished(c->core().start()));
    QVERIFY(c->core().started());

    // The core stalls before the re-binding asks it.
    ControlThreadStall stall;
    QVERIFY(stall.hold(c->core().apiBase()));
    QTRY_COMPARE_WITH_TIMEOUT(toasts.count(FeedbackOverlay::Info, kWaiting), 1, 15000);
    const auto allStillSaved = [&] {
        const QList<PortForwardModel> file = tableInTheFile();
        for (int i = 0; i < 3; ++i) {
            const QString port = QString::number(first + i);
            const QString ip = lines.at(i).ip;
            if (!boundIn(c->portForwardList()->items(), port) || !boundIn(local_storage::getPortForwardList(), port)
                || !boundIn(file, port))
                return QStringLiteral("port table: ") + port;
            if (!todayBound(c->todayIpList()->items(), ip, port) || !todayBound(*local_storage::getTodayList(), ip, port))
                return QStringLiteral("today list: ") + port;
        }
        return QString();
    };
    QCOMPARE(allStillSaved(), QString());
    QVERIFY(c->coreBindings()->waitingForCore());
    // Further tries meet no answer either: nothing is freed, and the
    // waiting is said once.
    QTest::qWait(3000);
    QCOMPARE(allStillSaved(), QString());
    QCOMPARE(toasts.count(FeedbackOverlay::Info, kWaiting), 1);
    QCOMPARE(toasts.count(FeedbackOverlay::Error), 0);

    // Once the core answers, the two free ports relay again and only the
    // held one is freed and named.
    stall.release();
    QTRY_VERIFY_WITH_TIMEOUT(carries(first) && carries(first + 1), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(toasts.count(FeedbackOverlay::Error, kRefusedNamed + QString::number(first + 2)), 1,
                              15000);
    QTRY_VERIFY(!c->coreBindings()->waitingForCore());
    for (const QList<PortForwardModel> &table : {c->portForwardList()->items(), tableInTheFile()}) {
        QVERIFY(boundIn(table, QString::number(first)));
        QVERIFY(boundIn(table, QString::number(first + 1)));
        QVERIFY(!boundIn(table, QString::number(first + 2)));
    }
    QVERIFY(!todayBound(c->todayIpList()->items(), lines.at(2).ip, QString::number(first + 2)));
    QCOMPARE(toasts.count(FeedbackOverlay::Error), 1);
}

// --- What the client frees is closed in the core ---------------------------------

void TstCoreBindings::portsTheClientFreesCloseInTheCore_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("the user's release") << "release";
    QTest::newRow("free all") << "free all";
    QTest::newRow("re-binding refused (no such exit)") << "refused";
    QTest::newRow("expired static entry") << "expired";
    QTest::newRow("static entry without its IP") << "no ip";
}

void TstCoreBindings::portsTheClientFreesCloseInTheCore()
{
    QFETCH(QString, way);
    // A port of an earlier range, kept, then the range in force.
    const quint16 base = qev::test::freePorts(6);
    QVERIFY(base != 0);
    const QString kept = QString::number(base);
    config::saveBeginPort(QString::number(base + 1));
    config::savePortNum(QStringLiteral("5"));
    m_exit = std::make_unique<coretest::Microsocks>(m_world.fake->username(), m_world.fake->password());
    const QString exit = m_exit->server();
    if (way == u"release" || way == u"free all" || way == u"refused") {
        LineModel line = lineTo(exit);
        if (way == u"refused")
            line.server = CryptoUtils::tavrinEncrypto(QStringLiteral("no exit here"));
        local_storage::updatePortForwardList(1, kept, line.ip, line.city, line.country, {.lineModel = line});
    } else {
        StaticIPModel staticIp;
        if (way == u"expired")
            staticIp.ip = exit;
        staticIp.region = QStringLiteral("GB");
        staticIp.expire_time = QDateTime::currentSecsSinceEpoch() + (way == u"expired" ? -86400 : 86400);
        local_storage::updatePortForwardList(4, kept, QStringLiteral("203.0.113.9"), std::nullopt,
                                             QStringLiteral("GB"), {.staticIPModel = staticIp});
    }
    local_storage::updateBeginPortAndEndPort(base + 1, base + 5);
    QVERIFY(withExit());
    QVERIFY(boundIn(c->portForwardList()->items(), kept));
    QVERIFY(finished(c->core().start()));
    if (way == u"release" || way == u"free all") {
        QTRY_VERIFY_WITH_TIMEOUT(carries(base), 10000);
        const std::optional<bool> freed =
            resultOf(way == u"release" ? c->coreBindings()->release(kept) : c->coreBindings()->releaseAll(config::accountName()));
        QCOMPARE(freed, true);
    } else {
        // The re-binding frees it in the table once the core has let it go.
        QTRY_VERIFY_WITH_TIMEOUT(!boundIn(c->portForwardList()->items(), kept), 10000);
    }
    QVERIFY(!boundIn(local_storage::getPortForwardList(), kept));

    // Any program of this machine asks the core for that port now.
    const coretest::HttpResult asked = coretest::post(
        c->core().apiBase() + QStringLiteral("/api/set_static_port_session"),
        {{QStringLiteral("ip"), exit}, {QStringLiteral("port"), kept}});
    QCOMPARE(asked.status, 200);
    const Json answer = Json::parse(asked.body.toStdString(), nullptr, false);
    QVERIFY2(answer.is_object() && answer.value("code", 0) != 0, asked.body.constData());
    QVERIFY(!coretest::accepts(base));
}

// --- A late answer ---------------------------------------------------------------

void TstCoreBindings::lateAnswerLeavesTheUsersNewBinding()
{
    FakeService &fake = *m_world.fake;
    const quint16 first = useFreeRange();
    const QString port = QString::number(first);
    const LineModel saved = lineTo(QStringLiteral("127.0.0.1:1"), QStringLiteral("198.51.100.40"));
    const LineModel chosen = lineTo(QStringLiteral("127.0.0.1:2"), QStringLiteral("198.51.100.41"));
    local_storage::updatePortForwardList(1, port, saved.ip, saved.city, saved.country, {.lineModel = saved});
    c = m_world.signedIn();
    c->portForwardList()->reset(local_storage::getPortForwardList());
    // The fake stands in for the core: it holds the bindings, and confirms
    // releases.
    const QString bind = QStringLiteral("/api/set_port_session");
    fake.setReply(bind, FakeReply::hang());
    fake.setReply(QStringLiteral("/api/del_port_session"), FakeReply::envelope(0, QStringLiteral("success")));
    pointCoreApiAt(fake.port());
    ToastLog toasts;

    QCoro::Task<> rebinding = c->coreBindings()->rebindSaved();
    QTRY_COMPARE(fake.heldCount(bind), 1);
    // While its answer is on the way, the user frees the port and binds it
    // to another line.
    QCOMPARE(resultOf(c->coreBindings()->release(port)), true);
    QCoro::Task<bool> userBinding = c->MiansetPortSession(port, SetPortType::fromProxyList, {}, chosen, {}, true);
    QTRY_COMPARE(fake.heldCount(bind), 2);
    fake.answerHeld(bind, scrambledAnswer(0, "success"), 1);
    QCOMPARE(resultOf(std::move(userBinding)), true);

    // The core's refusal of the saved line comes last.
    fake.answerHeld(bind, scrambledAnswer(1, "port is taken"));
    QVERIFY(finished(std::move(rebinding)));
    for (const QList<PortForwardModel> &table : {c->portForwardList()->items(), tableInTheFile()}) {
        const std::optional<PortForwardModel> entry = entryOf(table, port);
        QVERIFY(entry && entry->isBound());
        QCOMPARE(entry->bindIP, chosen.ip);
    }
    QVERIFY(todayBound(c->todayIpList()->items(), chosen.ip, port));
    QVERIFY(todayBound(*local_storage::getTodayList(), chosen.ip, port));
    QCOMPARE(fake.received(QStringLiteral("/api/del_port_session")).size(), 1);
    QCOMPARE(toasts.count(FeedbackOverlay::Error), 0);
}

void TstCoreBindings::lateAnswerForAPortTheUserFreedIsReleasedAgain()
{
    FakeService &fake = *m_world.fake;
    const quint16 first = useFreeRange();
    const QString port = QString::number(first);
    const LineModel saved = lineTo(QStringLiteral("127.0.0.1:1"), QStringLiteral("198.51.100.42"));
    local_storage::updatePortForwardList(1, port, saved.ip, saved.city, saved.country, {.lineModel = saved});
    c = m_world.signedIn();
    c->portForwardList()->reset(local_storage::getPortForwardList());
    // The fake stands in for the core: it holds the re-binding, confirms
    // the user's release and the last one, and is too crowded for the one
    // in between.
    const QString bind = QStringLiteral("/api/set_port_session");
    const QString del = QStringLiteral("/api/del_port_session");
    fake.setReply(bind, FakeReply::hang());
    std::atomic<int> releases = 0;
    fake.setHandler(del, [&releases](const ReceivedRequest &) {
        return ++releases == 2 ? busyDoor() : FakeReply::envelope(0, QStringLiteral("success"));
    });
    pointCoreApiAt(fake.port());
    ToastLog toasts;

    QCoro::Task<> rebinding = c->coreBindings()->rebindSaved();
    QTRY_COMPARE(fake.heldCount(bind), 1);
    // While its answer is on the way, the user frees the port.
    QCOMPARE(resultOf(c->coreBindings()->release(port)), true);
    QCOMPARE(fake.received(del).size(), 1);
    // The core binds it after all: the port the window shows free is
    // released there again, until the core confirms.
    fake.answerHeld(bind, scrambledAnswer(0, "success"));
    QVERIFY(finished(std::move(rebinding)));
    QCOMPARE(fake.received(del).size(), 3);
    for (const ReceivedRequest &release : fake.received(del))
        QCOMPARE(release.field(QStringLiteral("port")), port);
    for (const QList<PortForwardModel> &table : {c->portForwardList()->items(), tableInTheFile()})
        QVERIFY(!boundIn(table, port));
    QCOMPARE(toasts.count(FeedbackOverlay::Error), 0);
}

// --- Replies that are not the core's answer ---------------------------------------

void TstCoreBindings::aReplyOfTheDoorFreesNoBinding_data()
{
    QTest::addColumn<bool>("isStatic");
    QTest::addColumn<int>("status");
    QTest::newRow("single binding, crowded door (503)") << false << 503;
    QTest::newRow("static binding, crowded door (503)") << true << 503;
    QTest::newRow("static binding, time-out page (504)") << true << 504;
}

void TstCoreBindings::aReplyOfTheDoorFreesNoBinding()
{
    QFETCH(bool, isStatic);
    QFETCH(int, status);
    FakeService &fake = *m_world.fake;
    const quint16 first = useFreeRange();
    const QString port = QString::number(first);
    saveBinding(port, isStatic ? SavedAs::Static : SavedAs::Line);
    c = m_world.signedIn();
    c->portForwardList()->reset(local_storage::getPortForwardList());
    const QString path = isStatic ? QStringLiteral("/api/set_static_port_session") : QStringLiteral("/api/set_port_session");
    const QString del = QStringLiteral("/api/del_port_session");
    // What the door says in the core's own words: code and message as a
    // refusal would carry them, with the HTTP status of the door.
    const QByteArray body = status == 503 ? QByteArray(R"({"code":503,"msg":"the control API is busy"})")
                                          : QByteArray(R"({"code":504,"msg":"gateway time-out"})");
    fake.setReply(path, FakeReply::raw(body, status, "application/json"));
    fake.setReply(del, FakeReply::envelope(0, QStringLiteral("success")));
    pointCoreApiAt(fake.port());
    ToastLog toasts;

    c->coreBindings()->rebindSaved();
    // Asked again, and still saved meanwhile.
    QTRY_VERIFY_WITH_TIMEOUT(fake.received(path).size() >= 3, 15000);
    QVERIFY(c->coreBindings()->waitingForCore());
    for (const QList<PortForwardModel> &table : {c->portForwardList()->items(), tableInTheFile()})
        QVERIFY(boundIn(table, port));
    QCOMPARE(fake.received(del).size(), 0);
    QCOMPARE(toasts.count(FeedbackOverlay::Error), 0);

    // The core's answer, once it comes, binds it again.
    fake.setReply(path, isStatic ? FakeReply::envelope(0, QStringLiteral("success")) : scrambledAnswer(0, "success"));
    QTRY_VERIFY_WITH_TIMEOUT(!c->coreBindings()->waitingForCore(), 15000);
    for (const QList<PortForwardModel> &table : {c->portForwardList()->items(), tableInTheFile()})
        QVERIFY(boundIn(table, port));
    QCOMPARE(fake.received(del).size(), 0);
}

void TstCoreBindings::aQuietReleaseIsAskedUntilTheCoreConfirms_data()
{
    QTest::addColumn<bool>("expired");
    QTest::newRow("re-binding refused") << false;
    QTest::newRow("expired static entry") << true;
}

void TstCoreBindings::aQuietReleaseIsAskedUntilTheCoreConfirms()
{
    QFETCH(bool, expired);
    FakeService &fake = *m_world.fake;
    const quint16 first = useFreeRange();
    const QString port = QString::number(first);
    saveBinding(port, expired ? SavedAs::ExpiredStatic : SavedAs::Line);
    c = m_world.signedIn();
    c->portForwardList()->reset(local_storage::getPortForwardList());
    // The core refuses the binding in its own words, and its door is too
    // crowded for the releases until told otherwise.
    fake.setReply(QStringLiteral("/api/set_port_session"), scrambledAnswer(1, "no exit"));
    const QString del = QStringLiteral("/api/del_port_session");
    std::atomic<bool> confirm = false;
    fake.setHandler(del, [&confirm](const ReceivedRequest &) {
        return confirm ? FakeReply::envelope(0, QStringLiteral("success")) : busyDoor();
    });
    pointCoreApiAt(fake.port());
    ToastLog toasts;

    QCoro::Task<> rebinding = c->coreBindings()->rebindSaved();
    // The port stays shown bound while the core may still serve it.
    QTRY_VERIFY_WITH_TIMEOUT(fake.received(del).size() >= 3, 15000);
    for (const QList<PortForwardModel> &table : {c->portForwardList()->items(), tableInTheFile()})
        QVERIFY(boundIn(table, port));
    QCOMPARE(toasts.count(FeedbackOverlay::Error), 0);

    // Once the core confirms, the window shows it free.
    confirm = true;
    QVERIFY(finished(std::move(rebinding)));
    for (const QList<PortForwardModel> &table : {c->portForwardList()->items(), tableInTheFile()})
        QVERIFY(!boundIn(table, port));
    QCOMPARE(toasts.count(FeedbackOverlay::Error, kRefusedNamed + port), expired ? 0 : 1);
}

// --- A core that cannot be reached -----------------------------------------------

void TstCoreBindings::unreachableCoreIsSaidInPlainWords_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("connects"); // false: the connection is refused
    const QList<std::pair<const char *, const char *>> operations{
        {"single", "/api/set_port_session"},   {"static", "/api/set_static_port_session"},
        {"batch", "/api/batch_set_port_session"}, {"release", "/api/del_port_session"},
        {"port check", "/api/check_port_status"}};
    for (const auto &[operation, path] : operations) {
        QTest::addRow("%s, connection refused", operation) << operation << path << false;
        QTest::addRow("%s, no answer in time", operation) << operation << path << true;
    }
}

void TstCoreBindings::unreachableCoreIsSaidInPlainWords()
{
    QFETCH(QString, operation);
    QFETCH(QString, path);
    QFETCH(bool, connects);
    QVERIFY(m_world.setUp(500));
    FakeService &fake = *m_world.fake;
    const quint16 first = useFreeRange();
    c = m_world.signedIn();
    c->portForwardList()->reset(local_storage::getPortForwardList());
    local_storage::updatePortForwardList(1, QString::number(first), QStringLiteral("198.51.100.9"),
                                         QStringLiteral("Leeds"), QStringLiteral("GB"));
    const QString exit = QStringLiteral("127.0.0.1:1");
    fake.setReply(QStringLiteral("/i/get_line_list"),
                  FakeReply::ok(Json::array({coretest::line("198.51.100.50", CryptoUtils::tavrinEncrypto(exit))})));
    ClosedPort closed;
    fake.setReply(path, FakeReply::hang());
    pointCoreApiAt(connects ? fake.port() : closed.port());
    const QString port = QString::number(first);
    ToastLog toasts;

    if (operation == u"single") {
        c->MiansetPortSession(port, SetPortType::fromProxyList, {}, lineTo(exit), {}, true);
    } else if (operation == u"static") {
        StaticIPModel staticIp;
        staticIp.ip = exit;
        c->setStaticPortSession(port, staticIp, true);
    } else if (operation == u"batch") {
        c->BatchStarBind(first, 1);
    } else if (operation == u"release") {
        c->freePort(port);
    } else {
        c->Homecheakipiswork(port);
    }
    QTRY_COMPARE_WITH_TIMEOUT(toasts.count(FeedbackOverlay::Error), 1, 10000);
    QCOMPARE(toasts.lastText(), kNotAnswering);
    if (operation == u"port check")
        QTRY_COMPARE(c->portCheckFailure(), QStringLiteral("Failed: ") + kNotAnswering);
    QVERIFY(!FeedbackOverlay::instance().loading());
}

// --- The run's token -------------------------------------------------------------

void TstCoreBindings::everyCoreRequestCarriesTheRunsToken_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("path");
    QTest::newRow("single binding") << "single" << "/api/set_port_session";
    QTest::newRow("static binding") << "static" << "/api/set_static_port_session";
    QTest::newRow("batch binding") << "batch" << "/api/batch_set_port_session";
    QTest::newRow("re-binding at start") << "rebinding" << "/api/set_port_session";
    QTest::newRow("release") << "release" << "/api/del_port_session";
    QTest::newRow("free all") << "free all" << "/api/freed_proxy_port";
    QTest::newRow("port check") << "port check" << "/api/check_port_status";
}

void TstCoreBindings::everyCoreRequestCarriesTheRunsToken()
{
    QFETCH(QString, operation);
    QFETCH(QString, path);
    FakeService &fake = *m_world.fake;
    const quint16 first = useFreeRange();
    const QString port = QString::number(first);
    const QString exit = QStringLiteral("127.0.0.1:1");
    const LineModel line = lineTo(exit);
    local_storage::updatePortForwardList(1, port, line.ip, line.city, line.country, {.lineModel = line});
    c = m_world.signedIn();
    c->portForwardList()->reset(local_storage::getPortForwardList());
    fake.setReply(QStringLiteral("/i/get_line_list"),
                  FakeReply::ok(Json::array({coretest::line("198.51.100.50", CryptoUtils::tavrinEncrypto(exit))})));
    fake.setReply(QStringLiteral("/api/set_port_session"), scrambledAnswer(0, "success"));
    for (const char *other : {"/api/set_static_port_session", "/api/batch_set_port_session", "/api/del_port_session",
                              "/api/freed_proxy_port", "/api/check_port_status"})
        fake.setReply(QLatin1String(other), FakeReply::envelope(0, QStringLiteral("success")));
    pointCoreApiAt(fake.port());
    const qev::test::ConsoleLines console;

    if (operation == u"single") {
        QVERIFY(resultOf(c->MiansetPortSession(port, SetPortType::fromProxyList, {}, line, {}, true)));
    } else if (operation == u"static") {
        StaticIPModel staticIp;
        staticIp.ip = exit;
        QVERIFY(resultOf(c->setStaticPortSession(port, staticIp, true)));
    } else if (operation == u"batch") {
        c->BatchStarBind(first, 1);
    } else if (operation == u"rebinding") {
        QVERIFY(finished(c->coreBindings()->rebindSaved()));
    } else if (operation == u"release") {
        QVERIFY(resultOf(c->coreBindings()->release(port)));
    } else if (operation == u"free all") {
        QVERIFY(resultOf(c->coreBindings()->releaseAll(config::accountName())));
    } else {
        c->Homecheakipiswork(port);
    }
    QTRY_COMPARE(fake.received(path).size(), 1);

    // One token a run, of 32 random bytes, given to the core at its start.
    const QByteArray token = S5ProxyPlugin::clientToken();
    QCOMPARE(token.size(), 64);
    QCOMPARE(QByteArray::fromHex(token).toHex(), token);
    QCOMPARE(S5ProxyPlugin::configFor({}).clientToken, token);
    QCOMPARE(fake.received(path).constFirst().header(kClientTokenHeader), QString::fromLatin1(token));
    // The service never gets it, and neither the console nor the settings
    // file holds it.
    const QStringList corePaths{"/api/set_port_session",  "/api/set_static_port_session",
                                "/api/batch_set_port_session", "/api/del_port_session",
                                "/api/freed_proxy_port",   "/api/check_port_status"};
    for (const ReceivedRequest &request : fake.received())
        QCOMPARE(request.hasHeader(kClientTokenHeader), corePaths.contains(request.path));
    QVERIFY(console.containing(QString::fromLatin1(token)).isEmpty());
    config::writeSettingsNow();
    QFile file(QSettings().fileName());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(!file.readAll().contains(token));
}

QEV_TEST_MAIN(TstCoreBindings)
#include "tst_core_bindings.moc"
