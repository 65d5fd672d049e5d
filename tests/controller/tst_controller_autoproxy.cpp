// Automatic proxy switching through the controller's autoProxyViewModel:
// Start and Stop with their checks, the fetches at once and once a period,
// the port table and today list taking the API today list after a fetch
// (the newest line of an IP deciding its binding), failed fetches, the
// edits and picks that stop it, logout; and runs against the proxy core in
// process whose extractions bind real ports (curl through a microsocks
// exit): with IPs that come back on other ports, and with the core's report
// coming before the reply, after it, or not at all.  Most tests put the
// fake service where the switching link points, so that its reply can be
// chosen.
#include "controller_fixture.h"
#include "core_fixture.h"

#include "pages/home/manager_utils/input_rules.h"
#include "store/local_storage.h"
#include "utils/public_methods.h"

#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QUrlQuery>

#include <algorithm>

using namespace controller_test;

namespace {

const QString kFetchPath = QStringLiteral("/api/batch_get_ip");
// A period's minute in these tests.
constexpr int kMinuteMs = 150;

// An API today-list line as the report listener stores it.
TodayListModel apiLine(const QString &ip, std::optional<int> port)
{
    TodayListModel line = todayEntry(ip, QStringLiteral("US"));
    line.status = QStringLiteral("Online");
    line.type = 4;
    line.isIPBind = true;
    line.isBind = port.has_value();
    line.port = port.value_or(0);
    line.BindPort = port ? QString::number(*port) : QString();
    return line;
}

std::optional<PortForwardModel> entryOf(const QList<PortForwardModel> &table, const QString &port)
{
    for (const PortForwardModel &entry : table)
        if (entry.port == port)
            return entry;
    return std::nullopt;
}

QStringList portsOf(const QList<PortForwardModel> &table, int count)
{
    QStringList ports;
    for (int i = 0; i < count && i < table.size(); ++i)
        ports << table.at(i).port;
    return ports;
}

// The bound entries of a table as "port ip", by port.
QStringList bindingsOf(const QList<PortForwardModel> &table)
{
    QStringList bound;
    for (const PortForwardModel &entry : table)
        if (entry.isBound())
            bound << entry.port + u' ' + *entry.bindIP;
    bound.sort();
    return bound;
}

QString queryValue(const QString &link, const QString &key) { return QUrlQuery(QUrl(link)).queryItemValue(key); }

// The resource API's answer to the core's request for lines: one line per
// IP, in order, each through `exit`.
FakeReply lineList(const QStringList &ips, const coretest::Microsocks &exit)
{
    Json lines = Json::array();
    for (const QString &ip : ips)
        lines.push_back({{"ip", ip.toStdString()},
                         {"country", "US"},
                         {"state", "NY"},
                         {"city", "New York"},
                         {"sn", (QStringLiteral("sn-") + ip).toStdString()},
                         {"server", CryptoUtils::tavrinEncrypto(exit.server()).toStdString()}});
    return FakeReply::ok(lines);
}

} // namespace

class TstControllerAutoProxy : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startFetchesAtOnceThenEveryPeriod();
    void startChecksTheFields_data();
    void startChecksTheFields();
    void fetchEntersTheApiLinesIntoThePortTable_data();
    void fetchEntersTheApiLinesIntoThePortTable();
    void newestLineOfAnIpDecides_data();
    void newestLineOfAnIpDecides();
    void unreadableRangeOrTableSkipsTheSync_data();
    void unreadableRangeOrTableSkipsTheSync();
    void failedFetchChangesNothing_data();
    void failedFetchChangesNothing();
    void editsAndPicksStopIt();
    void logoutStopsIt();
    void fetchOfAnEndedSessionChangesNothing_data();
    void fetchOfAnEndedSessionChangesNothing();
    void switchBindsPortsInTheCore();
    void tableFollowsTheCoreAsIpsComeBack();
    void tableTakesTheReportWhateverComesFirst_data();
    void tableTakesTheReportWhateverComesFirst();

private:
    // A signed-in controller whose switching link points at the fake, with
    // the fields at their start values and BeginPort 40000 with a table of
    // 40000..40099.
    HomePageController *prepared();
    // A signed-in controller whose stored range is `ports` free ports, with
    // the core started on it and the page's fields typed for that range,
    // the switching link pointing at the core; the range's first port, or
    // 0 when something failed.
    quint16 switchOnTheCore(int ports);
    void pointLinkAt(const QString &base)
    {
        QUrl link(c->searchViewModel()->autoApiUrl());
        const QUrl target(base);
        link.setHost(target.host());
        link.setPort(target.port());
        c->searchViewModel()->setAutoApiUrl(link.toString());
    }
    int fetches() const { return m_world.fake->received(kFetchPath).size(); }
    IspProxyAutoProxyViewModel *switching() const { return c->autoProxyViewModel(); }
    bool running() const { return c->searchViewModel()->autoProxyRunning(); }

    World m_world;
    HomePageController *c = nullptr;
};

void TstControllerAutoProxy::init() { QVERIFY(m_world.setUp()); }

void TstControllerAutoProxy::cleanup()
{
    if (m_world.controller)
        QVERIFY(finished(m_world.controller->core().close()));
    m_world.tearDown();
    c = nullptr;
}

HomePageController *TstControllerAutoProxy::prepared()
{
    c = m_world.signedIn();
    HomeSettingViewModel *fields = c->settingViewModel();
    fields->setAutoBeginPortController(QStringLiteral("40000"));
    fields->setAutoPortNumController(QStringLiteral("10"));
    fields->setAutoSwitchTimeController(QStringLiteral("30"));
    FilterModel filter;
    filter.port = QStringLiteral("40000");
    filter.num = QStringLiteral("10");
    c->setAutoProxyFilter(filter);
    c->searchViewModel()->updateAutoApiURL(filter, true);
    pointLinkAt(m_world.fake->baseUrl());
    config::saveBeginPort(QStringLiteral("40000"));
    config::savePortNum(QStringLiteral("100"));
    c->portForwardList()->reset(local_storage::updateBeginPortAndEndPort(40000, 40099));
    // The fake stands for the core, whose report of what it bound (here
    // the API today list the test stored) is in before its answer.
    m_world.fake->setHandler(kFetchPath, [](const ReceivedRequest &) {
        eventBus().fire(ApiHistoryListEvent{});
        return FakeReply::raw("127.0.0.1:40000\n");
    });
    switching()->minuteMs = kMinuteMs;
    return c;
}

quint16 TstControllerAutoProxy::switchOnTheCore(int ports)
{
    c = m_world.signedIn();
    const quint16 begin = qev::test::freePorts(ports);
    if (begin == 0)
        return 0;
    config::saveBeginPort(QString::number(begin));
    config::savePortNum(QString::number(ports));
    c->portForwardList()->reset(local_storage::updateBeginPortAndEndPort(begin, begin + ports - 1));
    if (!finished(c->core().start()) || !c->core().started())
        return 0;
    QTest::qWait(CoreBindings::kRebindDelayMs + 300);
    // The page's fields as a person types them; the link then points at
    // the core on loopback.
    c->settingViewModel()->setAutoSwitchTimeController(QStringLiteral("30"));
    switching()->editBeginPort(c, QString::number(begin));
    switching()->editPortNum(c, QString::number(ports));
    pointLinkAt(QStringLiteral("http://127.0.0.1:%1").arg(Macro::coreApiPort()));
    return begin;
}

void TstControllerAutoProxy::startFetchesAtOnceThenEveryPeriod()
{
    prepared();
    c->settingViewModel()->setAutoSwitchTimeController(QStringLiteral("2"));
    switching()->startStop(c);
    QVERIFY(running());
    // The indicator shows at once, and the first fetch goes out without
    // waiting for the period.
    QVERIFY(FeedbackOverlay::instance().loading());
    QCOMPARE(switching()->autoProxyTimer().interval(), 2 * kMinuteMs);
    // (A busy machine takes longer to send it, never the whole period.)
    QVERIFY(QTest::qWaitFor([&] { return fetches() >= 1; }, std::min(qev::test::scaled(kMinuteMs), 2 * kMinuteMs - 20)));
    QCOMPARE(fetches(), 1);
    const ReceivedRequest first = m_world.fake->received(kFetchPath).constFirst();
    QCOMPARE(first.method, QByteArray("GET"));
    QVERIFY(!first.hasHeader("token") && first.body.isEmpty());
    // It ends with the today list reloaded, a second after the reply.
    QTRY_VERIFY_WITH_TIMEOUT(!FeedbackOverlay::instance().loading(), 3000);
    QTRY_VERIFY(!m_world.fake->received(QStringLiteral("/api/get_today_info")).isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(fetches() >= 3, 3000);

    // Stop: no further fetch.
    switching()->startStop(c);
    QVERIFY(!running());
    QVERIFY(!switching()->autoProxyTimer().isActive());
    const int seen = fetches();
    QTest::qWait(5 * kMinuteMs);
    QCOMPARE(fetches(), seen);
}

void TstControllerAutoProxy::startChecksTheFields_data()
{
    QTest::addColumn<QString>("begin");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("period");
    QTest::addColumn<QString>("refusal"); // empty: it starts
    const QString noPort = QStringLiteral("Please enter the starting port");
    const QString noTime = QStringLiteral("Please enter the automatic switching time");
    QTest::newRow("all empty") << "" << "" << "" << noPort;
    QTest::newRow("no count") << "40000" << "" << "" << "Please enter the number of ports";
    QTest::newRow("no period") << "40000" << "10" << "" << noTime;
    QTest::newRow("period 0") << "40000" << "10" << "0" << noTime;
    QTest::newRow("period past a timer") << "40000" << "10" << "35792" << noTime;
    QTest::newRow("longest period") << "40000" << "10" << "35791" << "";
}

void TstControllerAutoProxy::startChecksTheFields()
{
    QFETCH(QString, begin);
    QFETCH(QString, count);
    QFETCH(QString, period);
    QFETCH(QString, refusal);
    prepared();
    switching()->minuteMs = 60 * 1000;
    HomeSettingViewModel *fields = c->settingViewModel();
    fields->setAutoBeginPortController(begin);
    fields->setAutoPortNumController(count);
    fields->setAutoSwitchTimeController(period);
    ToastLog toasts;
    switching()->startStop(c);
    if (!refusal.isEmpty()) {
        QCOMPARE(toasts.count(FeedbackOverlay::Error), 1);
        QCOMPARE(toasts.lastText(), refusal);
        QVERIFY(!running());
        QVERIFY(!switching()->autoProxyTimer().isActive());
        QTest::qWait(200);
        QCOMPARE(fetches(), 0);
        return;
    }
    QVERIFY(running());
    QCOMPARE(switching()->autoProxyTimer().interval(), 35791 * 60 * 1000);
    QTRY_COMPARE(fetches(), 1);
    switching()->startStop(c);
    QVERIFY(!running());
}

void TstControllerAutoProxy::fetchEntersTheApiLinesIntoThePortTable_data()
{
    QTest::addColumn<QList<TodayListModel>>("lines");
    QTest::addColumn<QStringList>("front");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("console");
    const TodayListModel a = apiLine(QStringLiteral("203.0.113.1"), 50001);
    const TodayListModel b = apiLine(QStringLiteral("203.0.113.2"), 50000);
    const TodayListModel unbound = apiLine(QStringLiteral("203.0.113.3"), std::nullopt);
    QTest::newRow("ports outside the table") << QList<TodayListModel>{a, b, unbound}
                                             << QStringList{"50000", "50001", "40000"} << 102
                                             << QStringLiteral("不包含，需要添加后走方法");
    // The range's first port among them: the missing port is still added.
    QTest::newRow("first port among them") << QList<TodayListModel>{apiLine(QStringLiteral("203.0.113.1"), 40000), b,
                                                                    unbound}
                                           << QStringList{"50000", "40000", "40001"} << 101
                                           << QStringLiteral("包含，直接走方法");
}

void TstControllerAutoProxy::fetchEntersTheApiLinesIntoThePortTable()
{
    QFETCH(QList<TodayListModel>, lines);
    QFETCH(QStringList, front);
    QFETCH(int, size);
    QFETCH(QString, console);
    prepared();
    local_storage::updateAPITodayList(lines);
    // The line that is no longer bound still holds a port from before.
    c->portForwardList()->reset(local_storage::updatePortForwardList(2, QStringLiteral("40005"), lines.last().ip,
                                                                     {}, {}));
    qev::test::ConsoleLines log;
    switching()->startStop(c);
    QTRY_VERIFY_WITH_TIMEOUT(!FeedbackOverlay::instance().loading(), 3000);
    switching()->stop(c);

    const QList<PortForwardModel> table = c->portForwardList()->items();
    QCOMPARE(portsOf(table, 3), front);
    QCOMPARE(table.size(), size);
    QCOMPARE(table, local_storage::getPortForwardList());
    for (const TodayListModel &line : lines) {
        if (!line.isBind.value_or(false))
            continue;
        const std::optional<PortForwardModel> entry = entryOf(table, QString::number(*line.port));
        QVERIFY(entry);
        QCOMPARE(entry->type, std::optional<int>(2));
        QCOMPARE(entry->bindIP, std::optional<QString>(line.ip));
        QVERIFY(entry->todayListModel);
        QCOMPARE(entry->todayListModel->type, std::optional<int>(1));
    }
    QVERIFY(!entryOf(table, QStringLiteral("40005"))->isBound());
    QTRY_COMPARE(log.containing(console).size(), 1);
    // The API today list itself keeps its lines as they were.
    QCOMPARE(local_storage::getAPITodayList()->constFirst().type, std::optional<int>(4));
    // The today list was reloaded with them in it.
    QTRY_VERIFY(c->todayIpList()->indexOf([&](const TodayListModel &e) { return e.ip == lines.first().ip; }) >= 0);

    // A second fetch with the same ports adds nothing.
    QVERIFY(finished(switching()->fetchData(c)));
    QTest::qWait(IspProxyAutoProxyViewModel::kSyncDelayMs + 300);
    QCOMPARE(c->portForwardList()->count(), size);
    QCOMPARE(portsOf(c->portForwardList()->items(), 3), front);
}

void TstControllerAutoProxy::newestLineOfAnIpDecides_data()
{
    QTest::addColumn<QList<TodayListModel>>("lines"); // newest first
    QTest::addColumn<QStringList>("before");          // "port ip" bound before the fetch
    QTest::addColumn<QStringList>("after");
    const QString x = QStringLiteral("203.0.113.1");
    const QString y = QStringLiteral("203.0.113.2");
    const TodayListModel xGone = apiLine(x, std::nullopt);
    QTest::newRow("newest bound, an older line unbound")
        << QList<TodayListModel>{apiLine(x, 50001), xGone} << QStringList{} << QStringList{"50001 " + x};
    // An IP extracted again and again: the lines it had before were
    // unbound when their ports took other lines.
    QTest::newRow("newest bound, older lines unbound among others")
        << QList<TodayListModel>{apiLine(x, 40002), xGone, apiLine(y, 40003), xGone}
        << QStringList{"40007 " + x} << QStringList{"40002 " + x, "40003 " + y};
    QTest::newRow("newest bound on another port than an older bound line")
        << QList<TodayListModel>{apiLine(x, 40003), apiLine(x, 40001)} << QStringList{"40001 " + x}
        << QStringList{"40003 " + x};
    QTest::newRow("newest unbound, an older line bound")
        << QList<TodayListModel>{xGone, apiLine(x, 40005), apiLine(y, 40006)}
        << QStringList{"40005 " + x, "40006 " + y} << QStringList{"40006 " + y};
}

// The API today list is newest first: an IP's first line there says where
// it is bound now, and its older lines change nothing.
void TstControllerAutoProxy::newestLineOfAnIpDecides()
{
    QFETCH(QList<TodayListModel>, lines);
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    prepared();
    local_storage::updateAPITodayList(lines);
    for (const QString &binding : std::as_const(before)) {
        const QStringList parts = binding.split(u' ');
        c->portForwardList()->reset(local_storage::updatePortForwardList(2, parts.at(0), parts.at(1), {}, {}));
    }
    QCOMPARE(bindingsOf(c->portForwardList()->items()), before);
    switching()->startStop(c);
    QTRY_VERIFY_WITH_TIMEOUT(!FeedbackOverlay::instance().loading(), 3000);
    switching()->stop(c);
    QCOMPARE(bindingsOf(local_storage::getPortForwardList()), after);
    QCOMPARE(c->portForwardList()->items(), local_storage::getPortForwardList());
}

void TstControllerAutoProxy::unreadableRangeOrTableSkipsTheSync_data()
{
    QTest::addColumn<QString>("beginPort");
    QTest::addColumn<bool>("dropTable");
    QTest::newRow("begin port not a number") << "4x000" << false;
    QTest::newRow("no port table") << "40000" << true;
}

void TstControllerAutoProxy::unreadableRangeOrTableSkipsTheSync()
{
    QFETCH(QString, beginPort);
    QFETCH(bool, dropTable);
    prepared();
    local_storage::updateAPITodayList({apiLine(QStringLiteral("203.0.113.1"), 50001)});
    config::saveBeginPort(beginPort);
    if (dropTable)
        config::storeValue(QLatin1String(local_storage::kPortForwardListData), QStringLiteral("[]"));
    const QList<PortForwardModel> before = c->portForwardList()->items();
    m_world.fake->clearReceived();
    switching()->startStop(c);
    QTRY_VERIFY_WITH_TIMEOUT(!FeedbackOverlay::instance().loading(), 3000);
    QCOMPARE(c->portForwardList()->items(), before);
    QVERIFY(!entryOf(local_storage::getPortForwardList(), QStringLiteral("50001")));
    QTRY_VERIFY(!m_world.fake->received(QStringLiteral("/api/get_today_info")).isEmpty());
}

void TstControllerAutoProxy::failedFetchChangesNothing_data()
{
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<bool>("closedPort");
    QTest::addColumn<QString>("toast");
    QTest::addColumn<QString>("console");
    QTest::newRow("status 500") << FakeReply::raw("busy", 500) << false << "Server exception!"
                                << "Request failed with status: 500.";
    QTest::newRow("no reply in time") << FakeReply::hang() << false << "Connection timed out!" << "";
    QTest::newRow("nothing listens") << FakeReply() << true << "Network exception, please check your network!"
                                     << "";
}

void TstControllerAutoProxy::failedFetchChangesNothing()
{
    QFETCH(FakeReply, reply);
    QFETCH(bool, closedPort);
    QFETCH(QString, toast);
    QFETCH(QString, console);
    prepared();
    QSettings().setValue(QLatin1String(Macro::kSwitchFetchTimeoutKey), 300);
    local_storage::updateAPITodayList({apiLine(QStringLiteral("203.0.113.1"), 50001)});
    m_world.fake->setReply(kFetchPath, reply);
    if (closedPort)
        pointLinkAt(QStringLiteral("http://127.0.0.1:%1").arg(qev::test::freePort()));
    c->settingViewModel()->setAutoSwitchTimeController(QStringLiteral("3"));
    const QList<PortForwardModel> before = c->portForwardList()->items();
    m_world.fake->clearReceived();
    qev::test::ConsoleLines log;
    ToastLog toasts;
    switching()->startStop(c);
    QTRY_VERIFY_WITH_TIMEOUT(!FeedbackOverlay::instance().loading(), 3000);
    QCOMPARE(toasts.count(FeedbackOverlay::Error, toast), 1);
    if (!console.isEmpty())
        QTRY_COMPARE(log.containing(console).size(), 1);
    // Switching goes on; the failures of the periodic fetches are not told.
    QVERIFY(running());
    QTest::qWait(4 * kMinuteMs + 400);
    QCOMPARE(toasts.count(FeedbackOverlay::Error), 1);
    QCOMPARE(c->portForwardList()->items(), before);
    QCOMPARE(local_storage::getPortForwardList(), before);
    QVERIFY(m_world.fake->received(QStringLiteral("/api/get_today_info")).isEmpty());
    switching()->stop(c);
}

void TstControllerAutoProxy::editsAndPicksStopIt()
{
    prepared();
    HomeSearchViewModel *search = c->searchViewModel();
    HomeSettingViewModel *fields = c->settingViewModel();
    search->setAllCountryModels({CountryModel{}});
    const auto restart = [&] {
        if (!running())
            switching()->startStop(c);
        QVERIFY(running());
    };

    // Typing in the location boxes and Clear leave it running.
    restart();
    const QString link = search->autoApiUrl();
    c->ispFilterViewModel()->editLocation(c, HomeSearchViewModel::Country, QStringLiteral("U"));
    search->clearLocationTexts();
    QVERIFY(running());
    QCOMPARE(search->autoApiUrl(), link);
    // An edit that does not read as a number changes nothing.
    switching()->editBeginPort(c, QString());
    QVERIFY(running());
    QCOMPARE(search->autoApiUrl(), link);

    // Begin port: 70000 reads as 0, and the link carries it.
    switching()->editBeginPort(c, InputRules::beginPort(QStringLiteral("70000")));
    QVERIFY(!running());
    QVERIFY(!switching()->autoProxyTimer().isActive());
    QCOMPARE(fields->autoBeginPortController(), QStringLiteral("0"));
    QCOMPARE(queryValue(search->autoApiUrl(), QStringLiteral("port")), QStringLiteral("0"));

    // Count: 65000 and 1000 give 535.
    switching()->editBeginPort(c, QStringLiteral("65000"));
    restart();
    qev::test::ConsoleLines log;
    switching()->editPortNum(c, QStringLiteral("1000"));
    QVERIFY(!running());
    QCOMPARE(fields->autoPortNumController(), QStringLiteral("535"));
    QCOMPARE(c->autoProxyFilter().num, std::optional<QString>(QStringLiteral("535")));
    QCOMPARE(queryValue(search->autoApiUrl(), QStringLiteral("num")), QStringLiteral("535"));
    QTRY_COMPARE(log.containing(QStringLiteral("当前ProtNum === 1000")).size(), 1);

    // Period: stops, and is read again at the next Start.
    restart();
    switching()->editSwitchTime(c, QStringLiteral("7"));
    QVERIFY(!running());
    QTRY_COMPARE(log.containing(QStringLiteral("当前输入时长 === 7")).size(), 1);
    restart();
    QCOMPARE(switching()->autoProxyTimer().interval(), 7 * kMinuteMs);

    // A pick stops it, also one the list no longer offers.
    switching()->pick(c, HomeSearchViewModel::Country, 5);
    QVERIFY(!running());
    QTRY_VERIFY(!FeedbackOverlay::instance().loading());
}

void TstControllerAutoProxy::logoutStopsIt()
{
    prepared();
    switching()->startStop(c);
    QVERIFY(running());
    c->logout();
    QVERIFY(!running());
    QVERIFY(!switching()->autoProxyTimer().isActive());
}

void TstControllerAutoProxy::fetchOfAnEndedSessionChangesNothing_data()
{
    QTest::addColumn<bool>("replyBeforeLogout"); // its sync still to come
    QTest::newRow("reply before the logout") << true;
    QTest::newRow("reply after the logout and a new login") << false;
}

void TstControllerAutoProxy::fetchOfAnEndedSessionChangesNothing()
{
    QFETCH(bool, replyBeforeLogout);
    FakeService &fake = *m_world.fake;
    prepared();
    // The fake stands in for the core's control API too.
    QSettings().setValue(QLatin1String(Macro::kCoreApiPortKey), fake.port());
    fake.setReply(QStringLiteral("/api/freed_proxy_port"), FakeReply::envelope(0, QStringLiteral("success")));
    fake.setReply(QStringLiteral("/api/set_port_session"), FakeReply::envelope(0, QStringLiteral("success")));
    const TodayListModel line = apiLine(QStringLiteral("203.0.113.1"), 50001);
    const auto signIn = [this] {
        storeLogin(*m_world.fake);
        c->setLoginModel(*config::getLoginModel());
        c->setIsLogin(true);
    };
    const auto nothingBound = [](const QList<PortForwardModel> &table) {
        return std::none_of(table.begin(), table.end(), [](const PortForwardModel &e) { return e.isBound(); });
    };
    local_storage::updateAPITodayList({line});
    fake.setReply(kFetchPath, FakeReply::hang());

    QCoro::Task<> fetch = switching()->fetchData(c);
    QTRY_COMPARE(fake.heldCount(kFetchPath), 1);
    if (replyBeforeLogout) {
        fake.answerHeld(kFetchPath, FakeReply::raw("127.0.0.1:50001\n"));
        QVERIFY(finished(std::move(fetch)));
        c->logout();
    } else {
        c->logout();
        QTRY_COMPARE(fake.received(QStringLiteral("/api/freed_proxy_port")).size(), 1);
        // The next account's own report of a bound line.
        signIn();
        local_storage::updateAPITodayList({line});
        fake.answerHeld(kFetchPath, FakeReply::raw("127.0.0.1:50001\n"));
        QVERIFY(finished(std::move(fetch)));
    }
    QTRY_COMPARE(fake.received(QStringLiteral("/api/freed_proxy_port")).size(), 1);
    QTest::qWait(IspProxyAutoProxyViewModel::kSyncDelayMs + 300);
    // The stored port table holds nothing of that fetch.
    QVERIFY(!entryOf(local_storage::getPortForwardList(), QStringLiteral("50001")));
    QVERIFY(nothingBound(local_storage::getPortForwardList()));
    QVERIFY(!entryOf(c->portForwardList()->items(), QStringLiteral("50001")));

    // The next login's re-binding binds none of it.
    if (replyBeforeLogout)
        signIn();
    fake.clearReceived();
    QVERIFY(finished(c->coreBindings()->rebindSaved()));
    QCOMPARE(fake.received(QStringLiteral("/api/set_port_session")).size(), 0);
}

void TstControllerAutoProxy::switchBindsPortsInTheCore()
{
    constexpr int kPorts = 3;
    FakeService &fake = *m_world.fake;
    coretest::Microsocks exit(fake.username(), fake.password());
    coretest::HttpTarget target;
    QVERIFY(coretest::accepts(exit.port()) && target.port() != 0);
    fake.setExit(QStringLiteral("127.0.0.1"), exit.port());
    const quint16 begin = switchOnTheCore(kPorts);
    QVERIFY(begin != 0);
    switching()->startStop(c);
    QTRY_VERIFY_WITH_TIMEOUT(!FeedbackOverlay::instance().loading(), 15000);
    switching()->startStop(c);
    // The lines the core reports reach the API today list about when its
    // reply comes; a second fetch, as the next period's, binds the ports
    // again.
    QTRY_VERIFY(local_storage::getAPITodayList().value_or(QList<TodayListModel>()).size() >= kPorts);
    QVERIFY(finished(switching()->fetchData(c)));

    // Every port of the range takes a line of the core's report, once the
    // table's sync has run and the core has answered.
    const auto everyPortBound = [this] {
        const QList<PortForwardModel> table = c->portForwardList()->items();
        return table.size() == kPorts
               && std::all_of(table.begin(), table.end(), [](const PortForwardModel &e) { return e.isBound(); });
    };
    QTRY_VERIFY_WITH_TIMEOUT(everyPortBound(), IspProxyAutoProxyViewModel::kSyncDelayMs + 10000);
    const QList<PortForwardModel> table = c->portForwardList()->items();
    for (const PortForwardModel &entry : table) {
        QVERIFY2(entry.isBound(), qPrintable(entry.port));
        QCOMPARE(entry.type, std::optional<int>(2));
        const coretest::ProcessResult curl = coretest::curlThrough(entry.port.toUShort(), target.url("/hello"));
        QCOMPARE(curl.out, QByteArray("hello from target"));
    }
    // The today list shows the extracted lines.
    const QString firstIp = *table.first().bindIP;
    QTRY_VERIFY(c->todayIpList()->indexOf([&](const TodayListModel &e) { return e.ip == firstIp; }) >= 0);
}

// A switching run against the core in process whose line list hands out
// the same IPs again, each time on another port: after every fetch the
// stored table binds each port the core relays to the IP it relays there,
// and binds no other port.  The switching link points at the fake, which
// holds each fetch while the test asks the core with the same link and
// answers it once the core's report is stored: the table then takes what
// that very fetch extracted (the other orders of report and reply:
// tableTakesTheReportWhateverComesFirst).
void TstControllerAutoProxy::tableFollowsTheCoreAsIpsComeBack()
{
    constexpr int kPorts = 4;
    FakeService &fake = *m_world.fake;
    coretest::Microsocks exit(fake.username(), fake.password());
    coretest::HttpTarget target;
    QVERIFY(coretest::accepts(exit.port()) && target.port() != 0);
    // The IPs of each fetch's lines, in port order: most come back a port
    // lower; one fetch brings fewer lines than ports, and the core's other
    // ports keep the lines they had.
    const QList<QList<int>> rounds{{0, 1, 2, 3}, {1, 2, 3, 4}, {4, 0, 1, 2}, {3, 0}, {0, 1, 2, 3}, {0, 1, 2, 3}};
    const auto ipOf = [](int n) { return QStringLiteral("198.51.100.%1").arg(10 + n); };
    int asked = 0;
    fake.setHandler(QStringLiteral("/i/get_line_list"), [&](const ReceivedRequest &) {
        QStringList ips;
        for (int n : rounds.at(std::min<qsizetype>(asked, rounds.size() - 1)))
            ips << ipOf(n);
        ++asked;
        return lineList(ips, exit);
    });
    const quint16 begin = switchOnTheCore(kPorts);
    QVERIFY(begin != 0);
    const QString coreLink = c->searchViewModel()->autoApiUrl();
    pointLinkAt(fake.baseUrl());
    fake.setReply(kFetchPath, FakeReply::hang());

    // What the core relays, port by port, as its extractions bind them.
    QMap<int, QString> relayed;
    QSignalSpy reported(&SocketUDPUtils::instance(), &SocketUDPUtils::reportStored);
    QSignalSpy synced(c->portForwardList(), &QAbstractItemModel::modelReset);
    for (int round = 0; round < rounds.size(); ++round) {
        const QList<int> &ips = rounds.at(round);
        if (round == 0)
            switching()->startStop(c);
        else
            switching()->repeatFunction(c); // the period's tick
        QTRY_COMPARE(fake.heldCount(kFetchPath), 1);
        reported.clear();
        const coretest::HttpResult extraction = coretest::get(coreLink);
        QCOMPARE(extraction.status, 200);
        QCOMPARE(asked, round + 1);
        QTRY_COMPARE(reported.size(), 1);
        synced.clear();
        fake.answerHeld(kFetchPath, FakeReply::raw(extraction.body));
        QTRY_VERIFY_WITH_TIMEOUT(synced.size() >= 1, IspProxyAutoProxyViewModel::kSyncDelayMs + 5000);

        for (int i = 0; i < ips.size(); ++i)
            relayed[begin + i] = ipOf(ips.at(i));
        QStringList expected;
        for (auto it = relayed.cbegin(); it != relayed.cend(); ++it) {
            const coretest::ProcessResult curl = coretest::curlThrough(quint16(it.key()), target.url("/hello"));
            QCOMPARE(curl.out, QByteArray("hello from target"));
            expected << QString::number(it.key()) + u' ' + it.value();
        }
        const QList<PortForwardModel> stored = local_storage::getPortForwardList();
        QVERIFY2(bindingsOf(stored) == expected, qPrintable(QStringLiteral("after fetch %1: %2")
                                                                .arg(round + 1)
                                                                .arg(bindingsOf(stored).join(u','))));
        QCOMPARE(c->portForwardList()->items(), stored);
    }
    switching()->startStop(c);
    QVERIFY(!running());
}

void TstControllerAutoProxy::tableTakesTheReportWhateverComesFirst_data()
{
    QTest::addColumn<QString>("report"); // before the reply, after it, lost
    QTest::newRow("report before the reply") << "before";
    QTest::newRow("report after the reply") << "after";
    QTest::newRow("report lost") << "lost";
}

// A switch over the first port of a line X that was bound there again from
// the today list after the core had let it go, so that X's newest line in
// the API today list is no longer bound.  The core's report of the switch
// is caught on its way to the listener and handed to it before the fetch's
// reply, after the reply's sync, or never.  Whatever the order, the table
// never shows free a port the core relays, and once the report is in, it
// shows each port bound to the line the core relays there.
void TstControllerAutoProxy::tableTakesTheReportWhateverComesFirst()
{
    QFETCH(QString, report);
    constexpr int kPorts = 2;
    FakeService &fake = *m_world.fake;
    coretest::Microsocks exit(fake.username(), fake.password());
    coretest::HttpTarget target;
    QVERIFY(coretest::accepts(exit.port()) && target.port() != 0);
    const QString x = QStringLiteral("198.51.100.9");
    const QStringList lines{QStringLiteral("198.51.100.10"), QStringLiteral("198.51.100.11")};
    fake.setHandler(QStringLiteral("/i/get_line_list"), [&](const ReceivedRequest &) { return lineList(lines, exit); });
    const quint16 begin = switchOnTheCore(kPorts);
    QVERIFY(begin != 0);
    const QString first = QString::number(begin);
    const QString second = QString::number(begin + 1);
    local_storage::updateAPITodayList({apiLine(x, std::nullopt)});
    c->portForwardList()->reset(local_storage::updatePortForwardList(2, first, x, {}, {}));

    // The reports reach this socket in place of the listener's.
    SocketUDPUtils::instance().onSocketDone();
    QUdpSocket reports;
    QVERIFY(reports.bind(QHostAddress::LocalHost, quint16(Macro::coreUdpPort())));
    const QString coreLink = c->searchViewModel()->autoApiUrl();
    pointLinkAt(fake.baseUrl());
    fake.setReply(kFetchPath, FakeReply::hang());
    switching()->startStop(c);
    QTRY_COMPARE(fake.heldCount(kFetchPath), 1);
    const coretest::HttpResult extraction = coretest::get(coreLink);
    QCOMPARE(extraction.status, 200);
    QTRY_VERIFY(reports.hasPendingDatagrams());
    const QByteArray datagram = reports.receiveDatagram().data();

    QSignalSpy synced(c->portForwardList(), &QAbstractItemModel::modelReset);
    if (report == u"before")
        SocketUDPUtils::instance().handleReport(datagram);
    fake.answerHeld(kFetchPath, FakeReply::raw(extraction.body));
    QTRY_VERIFY_WITH_TIMEOUT(synced.size() >= 1, IspProxyAutoProxyViewModel::kSyncDelayMs + 5000);
    QTRY_VERIFY(!FeedbackOverlay::instance().loading());
    if (report != u"before") {
        // Until the report is in, the first port keeps the line it showed.
        QCOMPARE(bindingsOf(c->portForwardList()->items()), QStringList{first + u' ' + x});
        QCOMPARE(c->portForwardList()->items(), local_storage::getPortForwardList());
    }
    if (report == u"after")
        SocketUDPUtils::instance().handleReport(datagram);
    if (report != u"lost") {
        const QStringList relayed{first + u' ' + lines.at(0), second + u' ' + lines.at(1)};
        QTRY_COMPARE(bindingsOf(c->portForwardList()->items()), relayed);
        QCOMPARE(bindingsOf(local_storage::getPortForwardList()), relayed);
    }
    // The core relays both ports to the new lines.
    for (const QString &port : {first, second}) {
        const coretest::ProcessResult curl = coretest::curlThrough(port.toUShort(), target.url("/hello"));
        QCOMPARE(curl.out, QByteArray("hello from target"));
    }
    switching()->startStop(c);
    QVERIFY(!running());
}

QEV_TEST_MAIN(TstControllerAutoProxy)
#include "tst_controller_autoproxy.moc"
