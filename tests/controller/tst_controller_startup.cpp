// The controller's start-up against the fake service: what a first start
// stores and shows, a restart with a stored range and login, the refresh
// timers and their periods, the bounded repeat of a timed-out
// configuration, the location refresh, and the QML singleton.
#include "controller_fixture.h"

#include "initial_binding.h"
#include "store/local_storage.h"

#include <QQmlComponent>
#include <QQmlEngine>

using namespace controller_test;

// failureFeedback's table carries whole replies in a column, and Qt Test moves column values
// through QVariant, so the type has to be known to the meta-type system before addColumn and
// QFETCH name it.
Q_DECLARE_METATYPE(FakeReply)

class TstControllerStartup : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void firstStartWithNothingStored();
    void restartKeepsRangeAndSignsInAgain();
    // Qt Test pairs this slot with refreshPeriods by its name: it fills the table first, then
    // refreshPeriods runs once per row, with init() and cleanup() around every row.
    void refreshPeriods_data();
    void refreshPeriods();
    void timersStartWhenTheLoginFollowsTheConfiguration();
    void timedOutConfigurationIsRepeatedAndArrives();
    void locationRefreshStoresMatchedIsps();
    void qmlReadsTheSingleton();
    void failureFeedback_data();
    void failureFeedback();
    void refusalAtStartStaysInSight();

private:
    // A configuration reply with the given periods (an invalid value leaves
    // the key out).
    static FakeReply config(const QVariant &flushCountry, const QVariant &flushToday)
    {
        // The email is in each reply built here, which is what hasConfig relies on; only the two
        // refresh periods vary.
        Json c = {{"email", "support@qev.example"}, {"effective_time", "21600"}, {"return_ip_time", "1800"}};
        // QVariant(0) is valid and writes the key with 0, while QVariant() leaves the key out, so
        // a zero period and a missing one are two different replies. The 64-bit read keeps a value
        // such as 1e12 whole.
        if (flushCountry.isValid())
            c["flush_country"] = flushCountry.toLongLong();
        if (flushToday.isValid())
            c["flush_today"] = flushToday.toLongLong();
        return FakeReply::ok(c);
    }
    // Marks the arrival of the configuration. The periods cannot serve for that, since config()
    // may leave both out.
    static bool hasConfig(const HomePageController *c) { return c->configModel().email.has_value(); }

    // Set up and torn down around each test, so neither stored settings nor replies prepared in
    // one test should be relied on in another.
    World m_world;
};

// A failed check in init() makes Qt Test skip the test function itself, so no test runs on a
// half-built world.
void TstControllerStartup::init() { QVERIFY(m_world.setUp()); }

void TstControllerStartup::cleanup() { m_world.tearDown(); }

void TstControllerStartup::firstStartWithNothingStored()
{
    // Made before the start because the zero counts below are about toasts shown while the start
    // runs.
    ToastLog toasts;
    HomePageController *c = m_world.started();

    // Stored at once: the default range, the extraction count, and one port
    // table of 100 free ports from 40000; the range is applied silently.
    QCOMPARE(config::getBeginPort(), QStringLiteral("40000"));
    // 100 ports from 40000 end at 40000 + 100 - 1 = 40099, which is the entry at index 99 below.
    QCOMPARE(config::getPortNum(), QStringLiteral("100"));
    QCOMPARE(config::storedInt(QLatin1String(config::kExNum)), std::optional<int>(100));
    QCOMPARE(c->portForwardList()->count(), 100);
    QCOMPARE(c->portForwardList()->at(0).port, QStringLiteral("40000"));
    QCOMPARE(c->portForwardList()->at(99).port, QStringLiteral("40099"));
    // A fresh entry is bound to nothing. A missing bind address and an empty one both pass,
    // through value_or.
    for (const PortForwardModel &entry : c->portForwardList()->items())
        QVERIFY(entry.type == 0 && entry.bindIP.value_or(QString()).isEmpty());
    // The same table has to be in storage as well as in the list shown, since a restart reads it
    // from there.
    QCOMPARE(local_storage::getPortForwardList().size(), 100);
    QCOMPARE(toasts.count(FeedbackOverlay::Success, QStringLiteral("Port Set succeeded")), 0);

    // Holders of a run without a login.
    QCOMPARE(c->languageCode(), QStringLiteral("en"));
    QCOMPARE(c->ispTab(), 1);
    QCOMPARE(c->apiFilter().port, std::optional<QString>(QStringLiteral("40000")));
    QCOMPARE(c->apiFilter().num, std::optional<QString>(QStringLiteral("1")));
    QCOMPARE(c->apiFilter().format, std::optional<QString>(QStringLiteral("txt")));
    QCOMPARE(c->autoProxyFilter().num, std::optional<QString>(QStringLiteral("10")));
    QCOMPARE(c->autoProxyFilter().port, std::optional<QString>(QStringLiteral("40000")));
    QCOMPARE(c->searchViewModel()->apiPortController(), QString::number(Macro::coreApiPort()));
    QCOMPARE(c->settingViewModel()->autoSwitchTimeController(), QStringLiteral("30"));
    QCOMPARE(c->settingViewModel()->autoBeginPortController(), QStringLiteral("40000"));
    QCOMPARE(c->settingViewModel()->autoPortNumController(), QStringLiteral("10"));
    QVERIFY(c->searchViewModel()->apiLinkController().contains(QStringLiteral("auth=0")));
    QVERIFY(c->searchViewModel()->autoApiUrl().contains(QStringLiteral("num=10")));
    QCOMPARE(c->autoRefreshModel(), AutoRefreshModel(false, 5));
    // The stored automatic refresh is off, {false, 5}, so no timer object exists at all; the 5
    // minutes alone do not create one.
    QVERIFY(!c->findChild<QTimer *>(QLatin1String(IspProxyBottomViewModel::kTimerName)));
    QVERIFY(!c->isLogin());
    QCOMPARE(c->loginModel(), LoginModel());
    QCOMPARE(c->balanceKindText(), QStringLiteral("1"));
    QVERIFY(c->isIpBilling() && !c->isTrafficBilling());
    QCOMPARE(c->balanceUnit(), QStringLiteral("IPS"));
    QCOMPARE(c->defaultBillingModeText(), QStringLiteral("0"));

    // The billing step found nobody signed in: the login dialog, once, also
    // when a later step asks for it again.
    QCOMPARE(openDialogs(QLatin1String(dialogs::kLogin)), 1);
    // Asking for the balance with nobody signed in still completes, with 0, and the login dialog
    // already open is not doubled.
    QCOMPARE(resultOf(c->balances().getFlowNumber()), std::optional<qint64>(0));
    QCOMPARE(openDialogs(QLatin1String(dialogs::kLogin)), 1);

    // The network start.
    QTRY_COMPARE(c->publicIp(), QStringLiteral("203.0.113.7"));
    QTRY_COMPARE(c->partnerList()->count(), 2);
    QTRY_VERIFY(c->showActivePopup());
    QCOMPARE(c->popupModel().name, std::optional<QString>(QStringLiteral("Winter offer")));
    QTRY_VERIFY(hasConfig(c));
    QTRY_COMPARE(m_world.fake->received(QStringLiteral("/api/check_update")).size(), 1);
    // The update check sends the build number, not the version text that appVersion gives to the
    // page.
    QCOMPARE(m_world.fake->received(QStringLiteral("/api/check_update")).constFirst().field(QStringLiteral("version")),
             QString::fromUtf8(Macro::kBuildNumber));
    QCOMPARE(c->appVersion(), QString::fromUtf8(Macro::kAppVersion));
    QVERIFY(!c->showUpdate());
    // A machine without a usable address gives no value; both sides are then the empty string and
    // the test still holds.
    QCOMPARE(c->startupLocalAddress, public_methods::getDeviceIP().value_or(QString()));

    // Nobody to sign in or to refresh for.
    QVERIFY(m_world.fake->received(QStringLiteral("/api/login")).isEmpty());
    QVERIFY(m_world.fake->received(QStringLiteral("/api/get_ip_balance")).isEmpty());
    // The configuration has arrived by now, yet it does not start the refreshes without a login.
    // timersStartWhenTheLoginFollowsTheConfiguration covers the login that comes later.
    QVERIFY(!c->loads().countryRefreshTimer().isActive() && !c->loads().todayRefreshTimer().isActive());
    QCOMPARE(toasts.count(FeedbackOverlay::Error), 0);
}

void TstControllerStartup::restartKeepsRangeAndSignsInAgain()
{
    // An earlier run chose ports 41000..41019, bound one of them, chose 300
    // lines per request and signed in.
    config::saveBeginPort(QStringLiteral("41000"));
    config::savePortNum(QStringLiteral("20"));
    // The end port is included: 41000 + 20 - 1 = 41019. It has to agree with the count saved
    // above.
    local_storage::updateBeginPortAndEndPort(41000, 41019);
    // Port 41003 is the entry at index 41003 - 41000 = 3, where the bound address is looked for
    // after the restart.
    local_storage::updatePortForwardList(1, QStringLiteral("41003"), QStringLiteral("198.51.100.10"),
                                         QStringLiteral("New York"), QStringLiteral("US"));
    config::saveEXNum(300);
    storeLogin(*m_world.fake);
    // Periods of one second let both timers fire within the test's waits.
    m_world.fake->setReply(QStringLiteral("/api/config"), config(1, 1));
    ToastLog toasts;

    HomePageController *c = m_world.started();
    QCOMPARE(config::getBeginPort(), QStringLiteral("41000"));
    QCOMPARE(config::getPortNum(), QStringLiteral("20"));
    QCOMPARE(c->portForwardList()->count(), 20);
    QCOMPARE(c->portForwardList()->at(0).port, QStringLiteral("41000"));
    QCOMPARE(c->portForwardList()->at(3).bindIP, std::optional<QString>(QStringLiteral("198.51.100.10")));
    // The 300 saved above does not outlive the start: the stored count is 100 again, and the line
    // list request below is sent with num=100.
    QCOMPARE(config::getEXNum(), 100);
    QCOMPARE(toasts.count(FeedbackOverlay::Success, QStringLiteral("Port Set succeeded")), 0);

    // The stored account fills the fields and signs in again with its
    // stored password, which no field shows.
    QVERIFY(c->isLogin());
    QCOMPARE(c->emailController(), m_world.fake->username());
    QVERIFY(c->passwordController().isEmpty());
    QCOMPARE(c->feedbackViewModel()->nameController(), m_world.fake->username());
    QCOMPARE(c->feedbackViewModel()->feedbackEmailController(), m_world.fake->username());
    QTRY_COMPARE(m_world.fake->received(QStringLiteral("/api/login")).size(), 1);
    const ReceivedRequest login = m_world.fake->received(QStringLiteral("/api/login")).constFirst();
    QCOMPARE(login.field(QStringLiteral("username")), m_world.fake->username());
    QCOMPARE(login.field(QStringLiteral("password")), m_world.fake->password());
    QTRY_COMPARE(c->messageList()->count(), 2); // loaded after the login
    QCOMPARE(openDialogs(QLatin1String(dialogs::kLogin)), 0);

    // Both refreshes run every second: the location data with the proxy
    // lines, and the today list in the IP-billing mode.
    QTRY_VERIFY(c->loads().countryRefreshTimer().isActive() && c->loads().todayRefreshTimer().isActive());
    QCOMPARE(c->loads().countryRefreshTimer().interval(), 1000);
    // A single request could come from the start alone, so two are awaited to see the list asked
    // for again.
    QTRY_VERIFY(m_world.fake->received(QStringLiteral("/api/get_today_info")).size() >= 2);
    QTRY_VERIFY(!m_world.fake->received(QStringLiteral("/i/get_area_list")).isEmpty());
    QTRY_VERIFY(!m_world.fake->received(QStringLiteral("/i/get_asn_list")).isEmpty());
    QTRY_VERIFY(!m_world.fake->received(QStringLiteral("/i/get_line_list")).isEmpty());
    QCOMPARE(m_world.fake->received(QStringLiteral("/api/get_today_info")).constLast().field(QStringLiteral("type")),
             QStringLiteral("0"));
    QCOMPARE(m_world.fake->received(QStringLiteral("/i/get_line_list")).constLast().field(QStringLiteral("num")),
             QStringLiteral("100"));
    QTRY_VERIFY(c->proxyLineList()->count() > 0);
    QCOMPARE(toasts.count(FeedbackOverlay::Error), 0);
}

void TstControllerStartup::refreshPeriods_data()
{
    QTest::addColumn<QVariant>("flushCountry");
    QTest::addColumn<QVariant>("flushToday");
    QTest::addColumn<int>("countryInterval"); // 0: not running
    QTest::addColumn<int>("todayInterval");
    // A period is in seconds and the timer in milliseconds, so 600 becomes 600000. A missing, zero
    // or negative period leaves its timer off, each timer on its own: in the second row only the
    // today list refreshes.
    QTest::newRow("both missing") << QVariant() << QVariant() << 0 << 0;
    QTest::newRow("only today") << QVariant() << QVariant(600) << 0 << 600000;
    QTest::newRow("zero") << QVariant(0) << QVariant(0) << 0 << 0;
    QTest::newRow("negative") << QVariant(-5) << QVariant(-1) << 0 << 0;
    QTest::newRow("normal") << QVariant(3600) << QVariant(600) << 3600000 << 600000;
    // Periods are capped at a day, 86400 s or 86400000 ms. 86401 is the first value past the cap,
    // and 1e12 s would not fit a timer's int interval if it were multiplied unchecked.
    QTest::newRow("absurd") << QVariant(qint64(1e12)) << QVariant(86401) << 86400000 << 86400000;
}

void TstControllerStartup::refreshPeriods()
{
    QFETCH(QVariant, flushCountry);
    QFETCH(QVariant, flushToday);
    QFETCH(int, countryInterval);
    QFETCH(int, todayInterval);
    // Without a login no timer would start, and the rows that expect a running one would fail.
    storeLogin(*m_world.fake);
    m_world.fake->setReply(QStringLiteral("/api/config"), config(flushCountry, flushToday));

    HomePageController *c = m_world.started();
    QTRY_VERIFY(hasConfig(c));
    // The model keeps whether the key was sent: a period of 0 or -5 has a value here although its
    // timer stays off.
    QCOMPARE(c->configModel().flush_country.has_value(), flushCountry.isValid());
    // Both timers go through the same checks. They are paired by address because a QTimer cannot
    // be copied.
    for (const auto &[timer, interval] : {std::pair(&c->loads().countryRefreshTimer(), countryInterval),
                                          std::pair(&c->loads().todayRefreshTimer(), todayInterval)}) {
        // Checked without a wait, so the timers have to be settled by the time the configuration's
        // email can be read.
        QCOMPARE(timer->isActive(), interval != 0);
        if (interval)
            QCOMPARE(timer->interval(), interval);
    }
}

void TstControllerStartup::timersStartWhenTheLoginFollowsTheConfiguration()
{
    m_world.fake->setReply(QStringLiteral("/api/config"), config(600, 600));
    HomePageController *c = m_world.started();
    QTRY_VERIFY(hasConfig(c));
    // The configuration came first and was kept; its periods are used only once somebody signs in.
    QVERIFY(!c->loads().todayRefreshTimer().isActive());

    // The user signs in from the dialog after the configuration arrived.
    c->setEmailController(m_world.fake->username());
    c->setPasswordController(m_world.fake->password());
    bool closed = false;
    c->login([&] { closed = true; });
    QTRY_VERIFY(c->isLogin());
    // The callback that closes the dialog has run by the time the login shows; the stored flag
    // below is polled separately.
    QVERIFY(closed);
    QTRY_VERIFY(config::getIsLogin());
    QVERIFY(c->loads().countryRefreshTimer().isActive() && c->loads().todayRefreshTimer().isActive());
    QCOMPARE(c->loginModel().session_id, std::optional<QString>(FakeService::sessionIdFor(m_world.fake->username())));

    // Signing in again does not start them a second time.
    QTest::qWait(300);
    // After 300 ms the remaining time has dropped below the full 600000. A restarted timer would
    // jump back to 600000 and fail the comparison below, while one left running can only go lower.
    const int remaining = c->loads().todayRefreshTimer().remainingTime();
    c->setIsLogin(false);
    c->setIsLogin(true);
    QVERIFY(c->loads().todayRefreshTimer().remainingTime() <= remaining);
}

void TstControllerStartup::timedOutConfigurationIsRepeatedAndArrives()
{
    QVERIFY(m_world.setUp(200));
    int asked = 0;
    m_world.fake->setHandler(QStringLiteral("/api/config"), [&asked](const ReceivedRequest &) {
        // The count goes up before it is compared: requests 1, 2 and 3 are never answered and the
        // fourth gets the configuration.
        return ++asked <= 3 ? FakeReply::hang() : config(3600, 600);
    });
    ToastLog toasts;

    HomePageController *c = m_world.started();
    // Three timeouts and their repeats pass before the answer, so the limit is well above the 5
    // seconds QTRY_VERIFY gives.
    QTRY_VERIFY_WITH_TIMEOUT(hasConfig(c), 20000);
    // Three unanswered requests and the answered one. The timeouts on the way show no error toast.
    QCOMPARE(m_world.fake->received(QStringLiteral("/api/config")).size(), 4);
    QCOMPARE(toasts.count(FeedbackOverlay::Error), 0);
    // A further wait shows that the repeats end with the answer; the count has to stay at 4.
    QTest::qWait(300);
    QCOMPARE(m_world.fake->received(QStringLiteral("/api/config")).size(), 4);
}

void TstControllerStartup::locationRefreshStoresMatchedIsps()
{
    HomePageController *c = m_world.bare();
    // On a controller that has not gone through started(), so that the location data comes from
    // this one call.
    c->startup().refreshLocationData();
    QTRY_COMPARE(c->searchViewModel()->allCountryModels().size(), 4);
    QTRY_VERIFY(local_storage::getIspJsonMap().has_value());
    const local_storage::CountryTable<IspModel> isps = *local_storage::getIspJsonMap();
    const auto us = std::find_if(isps.cbegin(), isps.cend(), [](const auto &entry) { return entry.first == "US"; });
    // Checked before us is dereferenced in the searches below.
    QVERIFY(us != isps.cend());
    // Named from the packaged ASN list; the unnamed private number is gone.
    QVERIFY(std::any_of(us->second.cbegin(), us->second.cend(),
                        [](const IspModel &isp) { return isp.code == "AS7922" && !isp.name.isEmpty(); }));
    QVERIFY(std::none_of(us->second.cbegin(), us->second.cend(),
                         [](const IspModel &isp) { return isp.code == "AS64512"; }));
    QTRY_VERIFY(c->searchViewModel()->allIspModels().size() > 0);
}

void TstControllerStartup::qmlReadsTheSingleton()
{
    // The bindings have to be registered before the QML below names HomePageController, as the
    // singleton is made through them and not by m_world.
    InitialBinding::dependencies();
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport QevS5Proxy\n"
                      "Item {\n"
                      "  property string ip: HomePageController.publicIp\n"
                      "  property int ports: HomePageController.portForwardList.count\n"
                      "  property string kind: HomePageController.balanceKindText\n"
                      "  property bool ipBilling: HomePageController.isIpBilling\n"
                      "}",
                      QUrl());
    // Declared after the engine, so that it is also destroyed before it if a check below returns
    // early.
    std::unique_ptr<QObject> item(component.create());
    QVERIFY2(item, qPrintable(component.errorString()));
    // Has to be the very object the QML reads: the mode applied to it below must show up in the
    // item's properties.
    HomePageController *c = Inject::find<HomePageController>();
    QVERIFY(Inject::isCreated<HomePageController>());
    QCOMPARE(item->property("ports").toInt(), 100);
    QCOMPARE(item->property("kind").toString(), QStringLiteral("1"));
    QTRY_COMPARE(item->property("ip").toString(), QStringLiteral("203.0.113.7"));
    // No property is set on the item itself. Its bindings are evaluated again only if the
    // controller signals the change, which is what this checks.
    c->balances().applyBillingMode(false);
    QCOMPARE(item->property("kind").toString(), QStringLiteral("2"));
    QCOMPARE(item->property("ipBilling").toBool(), false);
    // The item goes while the engine and the singleton its bindings read are still there.
    item.reset();
}

// The slots defined below this line run as well: they are declared in the class, and the included
// moc code calls them from there.
QEV_TEST_MAIN(TstControllerStartup)
#include "tst_controller_startup.moc"

void TstControllerStartup::failureFeedback_data()
{
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<QString>("toast");
    // A refusal shows the service's own text, and data sent along with it changes nothing. A
    // failure whose text is empty or absent falls back to the server message, and a body that is
    // not JSON to the network message.
    QTest::newRow("refused") << FakeReply::envelope(-1, "IP check refused") << "IP check refused";
    QTest::newRow("refused with data") << FakeReply::envelope(-1, "IP check refused", Json{{"ip", "203.0.113.7"}})
                                       << "IP check refused";
    QTest::newRow("failed with an empty msg") << FakeReply::envelope(5, "") << "Server exception!";
    QTest::newRow("failed without msg") << FakeReply::raw(R"({"code":5})", 200, "application/json")
                                        << "Server exception!";
    QTest::newRow("broken reply") << FakeReply::raw("<html>", 502, "text/html")
                                  << "Network exception, please check your network!";
}

void TstControllerStartup::failureFeedback()
{
    QFETCH(FakeReply, reply);
    QFETCH(QString, toast);
    m_world.fake->setReply(QStringLiteral("/api/check_ip"), reply);
    HomePageController *c = m_world.bare();
    ToastLog toasts;
    c->checkIp(true);
    // Waits for an error of whatever text, then compares the overlay itself, so a wrong message
    // fails with both texts shown instead of as a timeout.
    QTRY_VERIFY(toasts.count(FeedbackOverlay::Error) > 0);
    QCOMPARE(FeedbackOverlay::instance().kind(), FeedbackOverlay::Error);
    QCOMPARE(FeedbackOverlay::instance().text(), toast);
}

void TstControllerStartup::refusalAtStartStaysInSight()
{
    // The public-IP check of the start is refused while the signed-in
    // start-up shows its loading indicator.
    m_world.fake->setReply(QStringLiteral("/api/check_ip"), FakeReply::envelope(-1, "IP check refused"));
    // The login makes the start also load the account's data, whose loading indicator competes
    // with the refusal for the one overlay.
    storeLogin(*m_world.fake);
    using Shown = QPair<FeedbackOverlay::Kind, QString>;
    QList<Shown> shown;
    FeedbackOverlay &overlay = FeedbackOverlay::instance();
    // Connected before the start so that no change is missed. Each change is recorded with the
    // kind and text at that moment, including the one that hides the overlay.
    QMetaObject::Connection follow = connect(&overlay, &FeedbackOverlay::changed, this, [&] {
        shown.append({overlay.kind(), overlay.text()});
    });
    m_world.started();
    const Shown refusal{FeedbackOverlay::Error, QStringLiteral("IP check refused")};
    // Both conditions are needed: a hidden overlay alone would also be true before the refusal is
    // shown.
    QTRY_VERIFY_WITH_TIMEOUT(shown.contains(refusal) && !overlay.shown(), 8000);
    // The lambda writes into a local list, so it must not be called after this function returns.
    disconnect(follow);
    // The refusal was the last thing on the screen before it went blank: no
    // indicator took it away.
    QVERIFY(shown.size() >= 2);
    // The last entry is the hiding of the overlay and the one before it what stood there until
    // then. An indicator shown after the refusal would take that place.
    QCOMPARE(shown.at(shown.size() - 2), refusal);
}
