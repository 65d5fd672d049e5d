// A start with a stored login while the service cannot be reached: the
// configuration and the re-login are asked again until the service answers
// (at once when the machine comes online, at most once a first pause), the
// window says once that the client keeps trying, then the account starts as
// on any start (the core, the saved ports, the balances, the refreshes); a
// refusal stands; a logout, a login of the user or the quit end the waiting;
// the actions that need the session say that the client is still
// connecting.  End to end with the fake service, the
// proxy core in this process, a microsocks exit and curl.
#include "session_peers.h"

#include "store/local_storage.h"
#include "utils/retry_pacer.h"

#include <QElapsedTimer>
#include <QScopeGuard>

using namespace controller_test;

Q_DECLARE_METATYPE(FakeReply)

namespace {

// What cannot be reached at start.
enum class Outage { Service, Login, Config, Slow };

QString stillConnectingText()
{
    return TranslationMgr::instance().text("The client is still connecting to the service, please try again shortly");
}

QString keepsTryingText()
{
    return TranslationMgr::instance().text("The service cannot be reached; the client keeps trying");
}

// What a reverse proxy answers while the service behind it is down.
FakeReply badGateway() { return FakeReply::raw("<html>502 Bad Gateway</html>", 502, "text/html"); }

} // namespace

class TstControllerOffline : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void pausesGrowToAMinute_data();
    void pausesGrowToAMinute();
    void startsWhenTheServiceReturns_data();
    void startsWhenTheServiceReturns();
    void refusalIsNotRepeated_data();
    void refusalIsNotRepeated();
    void startUpRefusalsShowWhileTheLoginWaits_data();
    void startUpRefusalsShowWhileTheLoginWaits();
    void onlineAsksAtOnce();
    void flappingNetworkAsksOnceAPause();
    void unreachableServiceIsToldOnce_data();
    void unreachableServiceIsToldOnce();
    void waitingEnds_data();
    void waitingEnds();
    void actionsSayStillConnecting_data();
    void actionsSayStillConnecting();

private:
    // A configuration whose refreshes run every second.
    static FakeReply fastConfig()
    {
        return FakeReply::ok({{"flush_country", 1}, {"flush_today", 1}, {"effective_time", "21600"}});
    }
    static bool hasConfig(const HomePageController *c) { return c->configModel().effective_time.has_value(); }
    int logins() const { return int(m_world.fake->received(QStringLiteral("/api/login")).size()); }

    World m_world;
};

void TstControllerOffline::init() { QVERIFY(m_world.setUp()); }

void TstControllerOffline::cleanup() { m_world.tearDown(); }

void TstControllerOffline::pausesGrowToAMinute_data()
{
    QTest::addColumn<int>("failures");
    QTest::addColumn<int>("pauseMs");
    QTest::newRow("first") << 1 << 2000;
    QTest::newRow("second") << 2 << 4000;
    QTest::newRow("third") << 3 << 8000;
    QTest::newRow("fifth") << 5 << 32000;
    QTest::newRow("sixth reaches the minute") << 6 << 60000;
    QTest::newRow("many") << 1000 << 60000;
}

void TstControllerOffline::pausesGrowToAMinute()
{
    QFETCH(int, failures);
    QFETCH(int, pauseMs);
    QSettings().remove(QLatin1String(Macro::kReconnectPauseKey));
    QCOMPARE(RetryPacer::pauseMs(failures), pauseMs);
}

void TstControllerOffline::startsWhenTheServiceReturns_data()
{
    QTest::addColumn<Outage>("outage");
    // Whether the service returns only after the first refresh period
    // (a second) has passed.
    QTest::addColumn<bool>("afterRefresh");
    const std::pair<const char *, Outage> outages[] = {
        {"whole service", Outage::Service},
        {"login only", Outage::Login},
        {"configuration only", Outage::Config},
        {"slower than the time-out", Outage::Slow},
    };
    for (const auto &[name, outage] : outages) {
        QTest::addRow("%s, back at once", name) << outage << false;
        QTest::addRow("%s, back after a refresh period", name) << outage << true;
    }
}

void TstControllerOffline::startsWhenTheServiceReturns()
{
    QFETCH(Outage, outage);
    QFETCH(bool, afterRefresh);
    QVERIFY(m_world.setUp(1000));
    FakeService &fake = *m_world.fake;
    coretest::Microsocks exit(fake.username(), fake.password());
    coretest::HttpTarget target;
    const quint16 first = useFreeRange();
    storeLogin(fake);
    // An earlier run bound a proxy-list line to the first port.
    const LineModel line = lineTo(exit.server());
    local_storage::updatePortForwardList(1, QString::number(first), line.ip, line.city, line.country,
                                         {.lineModel = line});
    const LoginModel stored = *config::getLoginModel();

    // While `down`, what this outage takes away is not there.
    bool down = true;
    const bool loginDown = outage != Outage::Config;
    const bool configDown = outage != Outage::Login;
    const FakeReply failure = outage == Outage::Slow ? FakeReply::hang() : badGateway();
    fake.setHandler(QStringLiteral("/api/login"), [&](const ReceivedRequest &) {
        return down && loginDown ? failure : FakeReply::ok(fake.accountLogin().toJson());
    });
    fake.setHandler(QStringLiteral("/api/config"),
                    [&](const ReceivedRequest &) { return down && configDown ? failure : fastConfig(); });
    // The service returns at the same address: a port of this run's below
    // the kernel's outgoing range, which no connection can take while the
    // service is away (QTcpServer reuses the port that its connections
    // left in TIME_WAIT).
    const quint16 servicePort = qev::test::freePort();
    fake.close();
    QVERIFY(fake.listen(servicePort));
    fake.pointClientHere();
    if (outage == Outage::Service)
        fake.close();

    HomePageController *c = m_world.started();
    if (outage != Outage::Service)
        QTRY_VERIFY(logins() >= 1 && !fake.received(QStringLiteral("/api/config")).isEmpty());
    QTest::qWait(afterRefresh ? 2500 : 200);

    // Still waiting for what is missing; nothing stored went.
    QTRY_COMPARE(c->account().stillConnecting(), loginDown);
    QTRY_COMPARE(hasConfig(c), !configDown);
    // (A login that went through stores the account anew.)
    if (loginDown) {
        QVERIFY(!c->core().started());
        QCOMPARE(config::getLoginModel(), std::optional<LoginModel>(stored));
    }
    QVERIFY(config::getIsLogin());
    bool savedPortKept = false;
    for (const PortForwardModel &entry : local_storage::getPortForwardList())
        savedPortKept |= entry.port == QString::number(first) && entry.isBound();
    QVERIFY(savedPortKept);

    // The service returns.
    const int loginsBefore = logins();
    down = false;
    if (outage == Outage::Service)
        QVERIFY(fake.listen(servicePort));

    // The login is sent again (only where it had failed), the account starts
    // with its core, its balance and its refreshes, and the saved port
    // relays through the exit.
    if (loginDown)
        QTRY_VERIFY_WITH_TIMEOUT(logins() > loginsBefore, 15000);
    QTRY_VERIFY_WITH_TIMEOUT(c->core().started(), 15000);
    QVERIFY(!c->account().stillConnecting());
    QVERIFY(coretest::accepts(quint16(Macro::coreApiPort())));
    QTRY_VERIFY_WITH_TIMEOUT(hasConfig(c), 15000);
    QTRY_VERIFY(c->loads().countryRefreshTimer().isActive() && c->loads().todayRefreshTimer().isActive());
    QTRY_VERIFY(c->shownBalanceKnown());
    QCOMPARE(c->shownBalance(), 100);
    QTRY_VERIFY_WITH_TIMEOUT(coretest::accepts(first), 10000);
    const coretest::ProcessResult curl = coretest::curlThrough(first, target.url(QStringLiteral("/hello")));
    QCOMPARE(curl.exitCode, 0);
    QCOMPARE(curl.out, QByteArray("hello from target"));
    // The start's small requests that met no answer are asked again once;
    // those answered at start are not.
    QTRY_COMPARE(c->publicIp(), QStringLiteral("203.0.113.7"));
    QTRY_COMPARE(c->partnerList()->count(), 2);
    QTRY_VERIFY(c->showActivePopup());
    QTest::qWait(300);
    for (const char *path : {"/api/check_ip", "/api/get_partner_info", "/api/advert", "/api/check_update"})
        QCOMPARE(fake.received(QString::fromLatin1(path)).size(), 1);
    // Signed in once: the waiting is over.
    const int signedIn = logins();
    c->networkOnline();
    QTest::qWait(300);
    QCOMPARE(logins(), signedIn);
}

void TstControllerOffline::refusalIsNotRepeated_data()
{
    QTest::addColumn<QString>("path");
    // How many tries meet no answer before the refusal.
    QTest::addColumn<int>("unanswered");
    QTest::addColumn<FakeReply>("refusal");
    const FakeReply wrongPassword = FakeReply::envelope(1, QStringLiteral("Incorrect account or password"));
    const FakeReply expired = FakeReply::envelope(-1, QStringLiteral("Login expired"));
    QTest::newRow("login refused at once") << "/api/login" << 0 << wrongPassword;
    QTest::newRow("login refused when the service returns") << "/api/login" << 2 << expired;
    QTest::newRow("configuration refused when the service returns")
        << "/api/config" << 2 << FakeReply::envelope(-1, QStringLiteral("Configuration refused"));
}

void TstControllerOffline::refusalIsNotRepeated()
{
    QFETCH(QString, path);
    QFETCH(int, unanswered);
    QFETCH(FakeReply, refusal);
    storeLogin(*m_world.fake);
    const LoginModel stored = *config::getLoginModel();
    useFreeRange();
    int asked = 0;
    m_world.fake->setHandler(path, [&](const ReceivedRequest &) { return ++asked <= unanswered ? badGateway() : refusal; });
    const QString message = QString::fromStdString(Json::parse(refusal.body.toStdString())["msg"].get<std::string>());
    ToastLog toasts;

    HomePageController *c = m_world.started();
    QTRY_COMPARE_WITH_TIMEOUT(toasts.count(FeedbackOverlay::Error, message), 1, 10000);
    QCOMPARE(asked, unanswered + 1);
    // Not asked again: neither after the longest pause nor when the
    // machine comes online.
    c->networkOnline();
    QTest::qWait(RetryPacer::pauseMs(100) + 500);
    QCOMPARE(asked, unanswered + 1);
    QCOMPARE(toasts.count(FeedbackOverlay::Error, message), 1);
    // The failures without an answer before it said nothing.
    QCOMPARE(toasts.count(FeedbackOverlay::Error), 1);
    if (path == u"/api/login") {
        // A refused login ends the waiting; the stored login stays, as on
        // any refused start.
        QVERIFY(!c->account().stillConnecting());
        QVERIFY(!c->core().started());
        QCOMPARE(config::getLoginModel(), std::optional<LoginModel>(stored));
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(c->core().started(), 15000);
        QVERIFY(!hasConfig(c));
    }
}

void TstControllerOffline::startUpRefusalsShowWhileTheLoginWaits_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("partners") << "/api/get_partner_info";
    QTest::newRow("public IP") << "/api/check_ip";
    QTest::newRow("advert") << "/api/advert";
    QTest::newRow("update check") << "/api/check_update";
    QTest::newRow("balance") << "/api/get_ip_balance";
}

void TstControllerOffline::startUpRefusalsShowWhileTheLoginWaits()
{
    // The start's own requests keep quiet about no answer while the stored
    // login waits, never about the service's refusal.
    QFETCH(QString, path);
    QSettings().setValue(QLatin1String(Macro::kReconnectPauseKey), 600000);
    storeLogin(*m_world.fake);
    useFreeRange();
    const QString busy = QStringLiteral("Busy, try later");
    m_world.fake->setReply(QStringLiteral("/api/login"), badGateway());
    m_world.fake->setReply(path, FakeReply::envelope(5, busy));
    ToastLog toasts;

    HomePageController *c = m_world.started();
    QTRY_VERIFY_WITH_TIMEOUT(!m_world.fake->received(path).isEmpty(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(toasts.count(FeedbackOverlay::Error, busy), 1, 5000);
    QVERIFY(c->account().stillConnecting());
    QTest::qWait(300);
    QCOMPARE(toasts.count(FeedbackOverlay::Error), 1);
}

void TstControllerOffline::onlineAsksAtOnce()
{
    // The next try would come ten minutes after the first failure.
    QSettings().setValue(QLatin1String(Macro::kReconnectPauseKey), 600000);
    storeLogin(*m_world.fake);
    useFreeRange();
    bool down = true;
    FakeService &fake = *m_world.fake;
    for (const char *path : {"/api/login", "/api/config"})
        fake.setHandler(QLatin1String(path), [&](const ReceivedRequest &request) {
            if (down)
                return badGateway();
            return request.path == u"/api/login" ? FakeReply::ok(fake.accountLogin().toJson()) : fastConfig();
        });
    HomePageController *c = m_world.started();
    QTRY_VERIFY(logins() == 1 && fake.received(QStringLiteral("/api/config")).size() == 1);
    QVERIFY(c->account().stillConnecting());

    down = false;
    c->networkOnline();
    QTRY_VERIFY_WITH_TIMEOUT(c->core().started(), 15000);
    QTRY_VERIFY(hasConfig(c));
    QCOMPARE(logins(), 2);
}

void TstControllerOffline::flappingNetworkAsksOnceAPause()
{
    constexpr int kFirstPauseMs = 2000;
    QSettings().setValue(QLatin1String(Macro::kReconnectPauseKey), kFirstPauseMs);
    storeLogin(*m_world.fake);
    useFreeRange();
    FakeService &fake = *m_world.fake;
    // The configuration is answered; the login meets no answer.
    fake.setReply(QStringLiteral("/api/config"), fastConfig());
    fake.setReply(QStringLiteral("/api/login"), badGateway());
    HomePageController *c = m_world.started();
    QTRY_VERIFY(logins() == 1 && hasConfig(c));
    QTest::qWait(200);

    // Ten reports of the machine online within a second: the waiting
    // login is asked at once, then not again within the first pause; the
    // configuration, which waits for nothing, is not asked at all.
    QElapsedTimer sinceAsked;
    for (int i = 0; i < 10; ++i) {
        c->networkOnline();
        if (i == 0) {
            QTRY_COMPARE(logins(), 2);
            sinceAsked.start();
        }
        QTest::qWait(90);
    }
    QCOMPARE(logins(), 2);
    QCOMPARE(fake.received(QStringLiteral("/api/config")).size(), 1);

    // Its failure waits the second pause (twice the first), as without the
    // reports; the reports began nothing anew.
    while (sinceAsked.elapsed() < 2 * kFirstPauseMs - 700) {
        QCOMPARE(logins(), 2);
        QTest::qWait(50);
    }
    QTRY_COMPARE_WITH_TIMEOUT(logins(), 3, 4000);
    QVERIFY(c->account().stillConnecting());
}

void TstControllerOffline::unreachableServiceIsToldOnce_data()
{
    QTest::addColumn<FakeReply>("failure");
    // How many tries meet no answer before the login goes through.
    QTest::addColumn<int>("unanswered");
    // Whether the whole service is away at start (every start-up request
    // meets no answer), returning once the window told it.
    QTest::addColumn<bool>("wholeService");
    QTest::newRow("a reply that is not the service's, three times") << badGateway() << 3 << false;
    QTest::newRow("no reply within the time-out, twice") << FakeReply::hang() << 2 << false;
    QTest::newRow("the whole service away") << badGateway() << 0 << true;
    QTest::newRow("answered at once") << badGateway() << 0 << false;
}

void TstControllerOffline::unreachableServiceIsToldOnce()
{
    QFETCH(FakeReply, failure);
    QFETCH(int, unanswered);
    QFETCH(bool, wholeService);
    QVERIFY(m_world.setUp(1000));
    FakeService &fake = *m_world.fake;
    storeLogin(fake);
    useFreeRange();
    const quint16 servicePort = qev::test::freePort();
    if (wholeService) {
        fake.close();
        QVERIFY(fake.listen(servicePort));
        fake.pointClientHere();
        fake.close();
    }
    int asked = 0;
    fake.setHandler(QStringLiteral("/api/login"), [&](const ReceivedRequest &) {
        return ++asked <= unanswered ? failure : FakeReply::ok(fake.accountLogin().toJson());
    });
    ToastLog toasts;
    // How many tries had gone when the window told it.
    int askedWhenTold = 0;
    const QMetaObject::Connection told = connect(&FeedbackOverlay::instance(), &FeedbackOverlay::displayed, this,
                                                 [&](FeedbackOverlay::Kind, const QString &text) {
                                                     if (text == keepsTryingText())
                                                         askedWhenTold = asked;
                                                 });
    const auto disconnectTold = qScopeGuard([told] { disconnect(told); });
    HomePageController *c = m_world.started();
    // Told when the first try meets no answer, before the next one.
    if (unanswered > 0)
        QTRY_COMPARE_WITH_TIMEOUT(askedWhenTold, 1, 5000);
    if (wholeService) {
        // Every start-up request failed meanwhile, and only the one word
        // shows: no error toast covers it.
        QTRY_COMPARE_WITH_TIMEOUT(toasts.count(FeedbackOverlay::Info, keepsTryingText()), 1, 5000);
        QTest::qWait(500);
        QCOMPARE(toasts.count(FeedbackOverlay::Error), 0);
        QVERIFY(fake.listen(servicePort));
    }

    // The normal start once the login goes through, and no word more.
    QTRY_VERIFY_WITH_TIMEOUT(c->core().started(), 15000);
    QCOMPARE(asked, wholeService ? 1 : unanswered + 1);
    QVERIFY(!c->account().stillConnecting());
    QTRY_VERIFY(c->shownBalanceKnown());
    QCOMPARE(c->shownBalance(), 100);
    QTest::qWait(300);
    QCOMPARE(toasts.count(FeedbackOverlay::Info, keepsTryingText()), unanswered > 0 || wholeService ? 1 : 0);
    QCOMPARE(toasts.count(FeedbackOverlay::Error), 0);
}

void TstControllerOffline::waitingEnds_data()
{
    QTest::addColumn<QString>("how");
    // What the re-login held at that moment answers afterwards.
    QTest::addColumn<FakeReply>("lateReply");
    const FakeReply signedIn = FakeReply::ok(FakeService().accountLogin().toJson());
    for (const char *how : {"logout", "user login", "quit"}) {
        QTest::addRow("%s, then the held re-login signs in", how) << how << signedIn;
        QTest::addRow("%s, then the held re-login meets no answer", how) << how << badGateway();
    }
}

void TstControllerOffline::waitingEnds()
{
    QFETCH(QString, how);
    QFETCH(FakeReply, lateReply);
    storeLogin(*m_world.fake);
    useFreeRange();
    FakeService &fake = *m_world.fake;
    // The re-login of the start hangs; any later login is answered.
    fake.setHandler(QStringLiteral("/api/login"), [&](const ReceivedRequest &) {
        return fake.received(QStringLiteral("/api/login")).size() == 1 ? FakeReply::hang()
                                                                        : FakeReply::ok(fake.accountLogin().toJson());
    });
    HomePageController *c = m_world.started();
    QTRY_COMPARE(fake.heldCount(QStringLiteral("/api/login")), 1);
    QVERIFY(c->account().stillConnecting());

    if (how == u"logout") {
        c->logout();
    } else if (how == u"user login") {
        c->setEmailController(fake.username());
        c->setPasswordController(fake.password());
        c->login();
        QTRY_COMPARE(logins(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(c->core().started(), 15000);
    } else {
        m_world.controller.reset();
    }
    c = m_world.controller.get();
    if (c)
        QVERIFY(!c->account().stillConnecting());
    const int sent = logins();
    fake.answerHeld(QStringLiteral("/api/login"), lateReply);
    QTest::qWait(RetryPacer::pauseMs(100) + 500);

    // Nothing of the former waiting acted: no login asked again, and the
    // late reply signed nobody in.
    QCOMPARE(logins(), sent);
    if (how == u"logout") {
        QVERIFY(!c->isLogin());
        QVERIFY(!config::getLoginModel());
        QVERIFY(!c->core().started());
        QVERIFY(fake.received(QStringLiteral("/api/bulletin")).isEmpty());
    } else if (how == u"user login") {
        // The user's login ran its steps once: one message load.
        QCOMPARE(fake.received(QStringLiteral("/api/bulletin")).size(), 1);
    }
}

void TstControllerOffline::actionsSayStillConnecting_data()
{
    QTest::addColumn<QString>("action");
    for (const char *action : {"bind a port", "batch binding", "port check", "extraction link", "automatic switching"})
        QTest::newRow(action) << action;
}

void TstControllerOffline::actionsSayStillConnecting()
{
    QFETCH(QString, action);
    storeLogin(*m_world.fake);
    const quint16 first = useFreeRange();
    FakeService &fake = *m_world.fake;
    fake.setReply(QStringLiteral("/api/login"), FakeReply::hang());
    qev::test::UrlCatcher browser;
    HomePageController *c = m_world.started();
    QTRY_COMPARE(fake.heldCount(QStringLiteral("/api/login")), 1);
    // The top bar shows the stored account as signed in meanwhile.
    QVERIFY(c->isLogin());
    QCOMPARE(c->loginModel().userName(), fake.username());

    const auto act = [&] {
        if (action == u"bind a port") {
            c->choosePort(QString::number(first));
        } else if (action == u"batch binding") {
            c->BatchStarBind(first, 2);
        } else if (action == u"port check") {
            c->setShowTip(true);
            c->Homecheakipiswork(QString::number(first));
        } else if (action == u"extraction link") {
            c->apiFilterViewModel()->openLink(c);
        } else {
            c->autoProxyViewModel()->startStop(c);
        }
    };
    ToastLog toasts;
    act();
    QCOMPARE(toasts.lastText(), stillConnectingText());
    QCOMPARE(toasts.count(FeedbackOverlay::Error), 0);
    // Nothing was fetched for it or opened, and nothing is left running or
    // open.
    QTest::qWait(200);
    QVERIFY(fake.received(QStringLiteral("/i/get_line_list")).isEmpty());
    QVERIFY(browser.opened.isEmpty());
    QVERIFY(!c->showTip());
    QVERIFY(!c->searchViewModel()->autoProxyRunning());
    QVERIFY(!FeedbackOverlay::instance().loading());

    // Once signed in, nothing is turned away: the extraction link opens.
    fake.answerHeld(QStringLiteral("/api/login"), FakeReply::ok(fake.accountLogin().toJson()));
    QTRY_VERIFY_WITH_TIMEOUT(c->core().started(), 15000);
    QVERIFY(!c->account().refuseWhileConnecting());
    c->apiFilterViewModel()->openLink(c);
    QCOMPARE(browser.opened.size(), 1);
    QCOMPARE(toasts.count(FeedbackOverlay::Info, stillConnectingText()), 1);
}

QEV_TEST_MAIN(TstControllerOffline)
#include "tst_controller_offline.moc"
