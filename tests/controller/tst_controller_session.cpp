// The account session end to end: the fake service, the proxy core in this
// process, a microsocks exit and curl.  Password login, the re-login of a
// restart that binds the saved ports again, the browser login, logout, a
// login right after a logout, and gift codes.
#include "session_peers.h"

#include "store/local_storage.h"

#include <QFile>
#include <QTcpServer>
#include <QUrlQuery>

#include <memory>

using namespace controller_test;

Q_DECLARE_METATYPE(FakeReply)

namespace {

QString deviceOf(const QUrl &page) { return QUrlQuery(page).queryItemValue(QStringLiteral("device")); }

} // namespace

class TstControllerSession : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void passwordLogin_data();
    void passwordLogin();
    void restartSignsInAndBindsTheSavedPorts();
    void restartServesTheSavedPortsOfAnEarlierRange();
    void reLoginAtStartRepeatsBrokenReplies();
    void reLoginAgainAfterAPause_data();
    void reLoginAgainAfterAPause();
    void browserLoginCompletes();
    void browserLoginEnds_data();
    void browserLoginEnds();
    void browserLoginAsksOneAtATime();
    void browserLoginFailuresAreToldOnce_data();
    void browserLoginFailuresAreToldOnce();
    void logoutEndsTheSession();
    void logoutDuringTheStartLeavesNoCore();
    void accountChangeDuringTheStartServesTheNewAccount();
    void loginRightAfterLogoutKeepsTheCore();
    void registrationSignsInLikeALogin();
    void giftCode();

private:
    static bool coreAnswers() { return coretest::accepts(quint16(Macro::coreApiPort())); }
    // Signs in through the login fields and waits for the core.
    bool signInWithCore(HomePageController *c)
    {
        c->setEmailController(m_world.fake->username());
        c->setPasswordController(m_world.fake->password());
        c->login();
        return QTest::qWaitFor([c] { return c->core().started(); }, qev::test::scaled(15000));
    }

    World m_world;
};

void TstControllerSession::init() { QVERIFY(m_world.setUp()); }

void TstControllerSession::cleanup() { m_world.tearDown(); }

void TstControllerSession::passwordLogin_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("signsIn");
    QTest::newRow("wrong password") << QStringLiteral("not-it") << false;
    QTest::newRow("empty password") << QString() << false;
    QTest::newRow("right password") << QStringLiteral("demo-pass") << true;
}

void TstControllerSession::passwordLogin()
{
    QFETCH(QString, password);
    QFETCH(bool, signsIn);
    ToastLog toasts;
    useFreeRange();
    HomePageController *c = m_world.bare();
    c->portForwardList()->reset(local_storage::getPortForwardList());
    c->setEmailController(m_world.fake->username());
    c->setPasswordController(password);
    bool succeeded = false;
    c->login([&] { succeeded = true; });

    if (!signsIn) {
        // The service's own message; the fields are sent as typed.
        QTRY_COMPARE(toasts.count(FeedbackOverlay::Error, QStringLiteral("Incorrect account or password")), 1);
        QCOMPARE(m_world.fake->received(QStringLiteral("/api/login")).constFirst().field(QStringLiteral("password")),
                 password);
        QTest::qWait(300);
        QVERIFY(!succeeded);
        QVERIFY(!c->isLogin());
        QVERIFY(!config::getLoginModel());
        QVERIFY(!S5ProxyPlugin::instance().isRunning());
        return;
    }

    QTRY_VERIFY(succeeded);
    QVERIFY(c->isLogin());
    QVERIFY(config::getIsLogin());
    QCOMPARE(c->loginModel().userName(), m_world.fake->username());
    QCOMPARE(c->emailController(), m_world.fake->username());
    // The password is not kept in the field.
    QVERIFY(c->passwordController().isEmpty());
    QCOMPARE(c->feedbackViewModel()->nameController(), m_world.fake->username());
    QCOMPARE(c->feedbackViewModel()->feedbackEmailController(), m_world.fake->username());

    // The stored login keeps its secrets out of the preference file.
    QSettings settings;
    settings.sync();
    QFile file(settings.fileName());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray stored = file.readAll();
    QVERIFY(stored.contains("LoginModel"));
    QVERIFY(!stored.contains(CryptoUtils::tavrinEncrypto(QStringLiteral("demo-pass")).toUtf8()));
    QVERIFY(!stored.contains(FakeService::sessionIdFor(m_world.fake->username()).toUtf8()));
    QCOMPARE(config::getLoginModel()->session_id, std::optional(FakeService::sessionIdFor(m_world.fake->username())));

    // The account's data loads, then the core serves with the UDP
    // listener open.
    QTRY_VERIFY(!m_world.fake->received(QStringLiteral("/i/get_line_list")).isEmpty());
    QTRY_VERIFY(!m_world.fake->received(QStringLiteral("/api/get_today_info")).isEmpty());
    QTRY_VERIFY(!m_world.fake->received(QStringLiteral("/api/fetch_collect_ips")).isEmpty());
    QTRY_VERIFY(!m_world.fake->received(QStringLiteral("/api/get_static_line")).isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(c->core().started(), 15000);
    QVERIFY(S5ProxyPlugin::instance().isRunning());
    QVERIFY(coreAnswers());
    QVERIFY(SocketUDPUtils::instance().isListening());
    QCOMPARE(c->ipBalance(), 100);
}

void TstControllerSession::restartSignsInAndBindsTheSavedPorts()
{
    coretest::Microsocks exit(m_world.fake->username(), m_world.fake->password());
    coretest::HttpTarget target;
    const quint16 first = useFreeRange();
    storeLogin(*m_world.fake);
    // An earlier run bound a proxy-list line to the first port, and a
    // static IP that has expired since to the second.
    const LineModel line = lineTo(exit.server());
    local_storage::updatePortForwardList(1, QString::number(first), line.ip, line.city, line.country,
                                         {.lineModel = line});
    StaticIPModel expired;
    expired.ip = QStringLiteral("127.0.0.1:%1").arg(exit.port());
    expired.region = QStringLiteral("GB");
    expired.expire_time = QDateTime::currentSecsSinceEpoch() - 86400;
    const QString second = QString::number(first + 1);
    local_storage::updatePortForwardList(4, second, *expired.ip, std::nullopt, QStringLiteral("GB"),
                                         {.staticIPModel = expired});

    HomePageController *c = m_world.started();
    QTRY_VERIFY_WITH_TIMEOUT(c->core().started(), 15000);
    QVERIFY(!m_world.fake->received(QStringLiteral("/api/login")).isEmpty());
    // Two seconds after the start the saved binding is sent again.
    QVERIFY(!coretest::accepts(first));
    QTRY_VERIFY_WITH_TIMEOUT(coretest::accepts(first), 8000);
    const coretest::ProcessResult curl = coretest::curlThrough(first, target.url(QStringLiteral("/hello")));
    QCOMPARE(curl.exitCode, 0);
    QCOMPARE(curl.out, QByteArray("hello from target"));

    // The expired static IP is cleared in the stored table, not bound.
    QTRY_VERIFY(!c->portForwardList()->items().isEmpty());
    for (const PortForwardModel &entry : local_storage::getPortForwardList())
        if (entry.port == second)
            QVERIFY(!entry.isBound());
    QVERIFY(!coretest::accepts(quint16(first + 1)));
}

void TstControllerSession::restartServesTheSavedPortsOfAnEarlierRange()
{
    coretest::Microsocks exit(m_world.fake->username(), m_world.fake->password());
    coretest::HttpTarget target;
    QVERIFY(coretest::accepts(exit.port()) && target.port() != 0);
    // Two ports of an earlier range, then the five of the range in force.
    const quint16 base = qev::test::freePorts(7);
    QVERIFY(base != 0);
    const QString kept = QString::number(base);
    const QString held = QString::number(base + 1);
    config::saveBeginPort(QString::number(base + 2));
    config::savePortNum(QStringLiteral("5"));
    storeLogin(*m_world.fake);
    // An earlier run bound a line to each, then the range moved on the
    // settings page; the service's today list holds both lines.
    const LineModel keptLine = lineTo(exit.server(), QStringLiteral("198.51.100.21"));
    const LineModel heldLine = lineTo(exit.server(), QStringLiteral("198.51.100.22"));
    Json today = Json::array();
    for (const auto &[port, line] : {std::pair(kept, keptLine), std::pair(held, heldLine)}) {
        local_storage::updatePortForwardList(1, port, line.ip, line.city, line.country, {.lineModel = line});
        TodayListModel entry = todayEntry(line.ip, line.country);
        entry.status = QStringLiteral("Online");
        today.push_back(entry.toJson());
    }
    local_storage::updateBeginPortAndEndPort(base + 2, base + 6);
    m_world.fake->setReply(QStringLiteral("/api/get_today_info"), FakeReply::ok(today));
    // Another program has taken the second port since.
    QTcpServer other;
    QVERIFY(other.listen(QHostAddress::LocalHost, base + 1));

    ToastLog toasts;
    HomePageController *c = m_world.started();
    QTRY_VERIFY_WITH_TIMEOUT(c->core().started(), 15000);
    // Two seconds after the start the port of the earlier range relays as
    // before.
    QVERIFY(!coretest::accepts(base));
    QTRY_VERIFY_WITH_TIMEOUT(coretest::accepts(base), 8000);
    const coretest::ProcessResult curl = coretest::curlThrough(base, target.url(QStringLiteral("/hello")));
    QCOMPARE(curl.exitCode, 0);
    QCOMPARE(curl.out, QByteArray("hello from target"));
    const QString named = QStringLiteral("These saved ports could not be bound again and are free now: ") + held;
    QTRY_COMPARE_WITH_TIMEOUT(toasts.count(FeedbackOverlay::Error, named), 1, 8000);

    // The refused one is free wherever the window shows it: the port table
    // and its menu, the today list, and what the next start reads.
    const auto boundIn = [](const QList<PortForwardModel> &table, const QString &port) {
        return std::any_of(table.begin(), table.end(),
                           [&](const PortForwardModel &e) { return e.port == port && e.isBound(); });
    };
    for (const QList<PortForwardModel> &table : {c->portForwardList()->items(), local_storage::getPortForwardList()}) {
        QVERIFY(boundIn(table, kept));
        QVERIFY(!boundIn(table, held));
    }
    for (const PortMenuItem &item : c->popups().getPopupMenuItems())
        QVERIFY(item.port != held || !item.used);
    const auto bindingOf = [](const QList<TodayListModel> &list, const QString &ip) {
        for (const TodayListModel &entry : list)
            if (entry.ip == ip)
                return std::pair(entry.isBind.value_or(false), entry.BindPort.value_or(QString()));
        return std::pair(false, QStringLiteral("missing"));
    };
    QTRY_COMPARE(bindingOf(c->todayIpList()->items(), keptLine.ip), std::pair(true, kept));
    for (const QList<TodayListModel> &list : {c->todayIpList()->items(), *local_storage::getTodayList()}) {
        QCOMPARE(bindingOf(list, keptLine.ip), std::pair(true, kept));
        QCOMPARE(bindingOf(list, heldLine.ip), std::pair(false, QString()));
    }
    QTest::qWait(500);
    QCOMPARE(toasts.count(FeedbackOverlay::Error, named), 1);
}

void TstControllerSession::reLoginAtStartRepeatsBrokenReplies()
{
    // The service is down at start: the login and the balances answer with
    // a broken page, until the third login.
    storeLogin(*m_world.fake);
    useFreeRange();
    FakeService &fake = *m_world.fake;
    int logins = 0;
    fake.setHandler(QStringLiteral("/api/login"), [&](const ReceivedRequest &) {
        return ++logins < 3 ? FakeReply::raw("<html>502 Bad Gateway</html>", 502, "text/html")
                            : FakeReply::ok(fake.accountLogin().toJson());
    });
    for (const char *path : {"/api/get_ip_balance", "/api/get_flow_balance"}) {
        fake.setHandler(QLatin1String(path), [&logins](const ReceivedRequest &request) {
            if (logins < 3)
                return FakeReply::raw("<html>502 Bad Gateway</html>", 502, "text/html");
            return request.path == u"/api/get_ip_balance" ? FakeReply::ok({{"ip_num", 42}})
                                                         : FakeReply::ok({{"flow", 2048}});
        });
    }

    HomePageController *c = m_world.started();
    QTRY_VERIFY(!fake.received(QStringLiteral("/api/get_ip_balance")).isEmpty());
    QTRY_COMPARE(logins, 1);
    // No reply gave a balance: the top bar has none to show.
    QVERIFY(c->isLogin());
    QVERIFY(!c->shownBalanceKnown());
    QVERIFY(!c->core().started());

    // The login is asked again after growing pauses; the third signs in,
    // the balance arrives and the core starts.
    QTRY_VERIFY_WITH_TIMEOUT(c->core().started(), 15000);
    QCOMPARE(logins, 3);
    QTRY_VERIFY(c->shownBalanceKnown());
    QCOMPARE(c->shownBalance(), 42);
}

void TstControllerSession::reLoginAgainAfterAPause_data()
{
    QTest::addColumn<FakeReply>("failure");
    QTest::addColumn<bool>("repeated");
    QTest::newRow("broken reply") << FakeReply::raw("<html>oops</html>", 500, "text/html") << true;
    QTest::newRow("refused account") << FakeReply::envelope(1, "Incorrect account or password") << false;
}

void TstControllerSession::reLoginAgainAfterAPause()
{
    QFETCH(FakeReply, failure);
    QFETCH(bool, repeated);
    storeLogin(*m_world.fake);
    useFreeRange();
    FakeService &fake = *m_world.fake;
    Json configuration = {{"flush_country", 1}, {"flush_today", 600}, {"effective_time", "21600"}};
    fake.setReply(QStringLiteral("/api/config"), FakeReply::ok(configuration));
    int logins = 0;
    fake.setHandler(QStringLiteral("/api/login"), [&](const ReceivedRequest &) {
        return ++logins < 2 ? failure : FakeReply::ok(fake.accountLogin().toJson());
    });

    // A broken reply is asked again after a pause, a refusal never.
    HomePageController *c = m_world.started();
    QTRY_COMPARE(logins, 1);
    QTRY_VERIFY(c->loads().countryRefreshTimer().isActive());
    if (repeated) {
        QTRY_VERIFY_WITH_TIMEOUT(c->core().started(), 10000);
        QCOMPARE(logins, 2);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(fake.received(QStringLiteral("/i/get_area_list")).size() >= 2, 10000);
        QCOMPARE(logins, 1); // a refused account is not asked again
        QVERIFY(!c->core().started());
    }
}

void TstControllerSession::browserLoginCompletes()
{
    qev::test::UrlCatcher browser;
    useFreeRange();
    HomePageController *c = m_world.bare();
    c->showLoginPage();
    QVERIFY(DialogStack::instance().isOpen(QLatin1String(dialogs::kLogin)));

    c->startBrowserLogin();
    QCOMPARE(browser.opened.size(), 1);
    const QUrl page = browser.opened.constFirst();
    QCOMPARE(page.path(), QStringLiteral("/web/googlelogin"));
    const QString device = deviceOf(page);
    QVERIFY(!device.isEmpty());
    QVERIFY(device != public_methods::getUUID());

    // Pending: asked about once a second, with the page's value.
    QTRY_VERIFY(m_world.fake->received(QStringLiteral("/api/google_login_status")).size() >= 2);
    for (const ReceivedRequest &poll : m_world.fake->received(QStringLiteral("/api/google_login_status")))
        QCOMPARE(poll.field(QStringLiteral("device")), device);
    QVERIFY(!c->isLogin());

    m_world.fake->setBrowserLoginDone(true);
    QTRY_VERIFY(c->isLogin());
    QVERIFY(!c->account().browserLoginPolling());
    QVERIFY(!DialogStack::instance().isOpen(QLatin1String(dialogs::kLogin)));
    QCOMPARE(c->emailController(), m_world.fake->username());
    QTRY_VERIFY_WITH_TIMEOUT(c->core().started(), 15000);

    // Every attempt has a value of its own.
    c->startBrowserLogin();
    QCOMPARE(browser.opened.size(), 2);
    QVERIFY(deviceOf(browser.opened.at(1)) != device);
}

void TstControllerSession::browserLoginEnds_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("logout") << QStringLiteral("logout");
    QTest::newRow("too long") << QStringLiteral("timeout");
    QTest::newRow("password login") << QStringLiteral("password");
}

void TstControllerSession::browserLoginEnds()
{
    QFETCH(QString, how);
    qev::test::UrlCatcher browser;
    useFreeRange();
    HomePageController *c = m_world.bare();
    c->showLoginPage();
    if (how == u"timeout")
        c->account().browserLoginMaxMs = 3500;
    c->startBrowserLogin();
    QTRY_VERIFY(!m_world.fake->received(QStringLiteral("/api/google_login_status")).isEmpty());

    // Closing the dialog does not end it.
    DialogStack::instance().closeTop();
    QTest::qWait(AccountSession::kBrowserPollMs + 200);
    QVERIFY(c->account().browserLoginPolling());
    if (how == u"logout")
        c->logout();
    if (how == u"password") {
        c->setEmailController(m_world.fake->username());
        c->setPasswordController(m_world.fake->password());
        c->login();
        QTRY_VERIFY(c->isLogin());
    }
    QTRY_VERIFY_WITH_TIMEOUT(!c->account().browserLoginPolling(), 4000);
    // Given up: no more questions, and a late completion signs nobody in.
    // (A question asked before has come to the service once it is answered.)
    QTRY_VERIFY(!c->account().browserLoginAsking());
    const auto asked = m_world.fake->received(QStringLiteral("/api/google_login_status")).size();
    m_world.fake->setBrowserLoginDone(true);
    QTest::qWait(2200);
    QCOMPARE(m_world.fake->received(QStringLiteral("/api/google_login_status")).size(), asked);
    QCOMPARE(c->isLogin(), how == u"password");
}

void TstControllerSession::browserLoginAsksOneAtATime()
{
    qev::test::UrlCatcher browser;
    m_world.fake->setReply(QStringLiteral("/api/google_login_status"), FakeReply::hang());
    HomePageController *c = m_world.bare();
    c->showLoginPage();
    c->startBrowserLogin();
    QTest::qWait(3500);
    QCOMPARE(m_world.fake->received(QStringLiteral("/api/google_login_status")).size(), 1);
    QVERIFY(c->account().browserLoginPolling());
}

void TstControllerSession::browserLoginFailuresAreToldOnce_data()
{
    QTest::addColumn<FakeReply>("failure");
    QTest::addColumn<bool>("dialogOpen");
    // How the poll ends: the login finished in the browser, or its bound.
    QTest::addColumn<bool>("endsByLogin");
    const FakeReply badGateway = FakeReply::raw("<html>502 Bad Gateway</html>", 502, "text/html");
    const FakeReply busy = FakeReply::envelope(2, QStringLiteral("Busy, try later"));
    QTest::newRow("dialog open, no answer") << badGateway << true << true;
    QTest::newRow("dialog open, another code") << busy << true << true;
    QTest::newRow("dialog closed, no answer, ends by login") << badGateway << false << true;
    QTest::newRow("dialog closed, another code, ends at its bound") << busy << false << false;
}

void TstControllerSession::browserLoginFailuresAreToldOnce()
{
    QFETCH(FakeReply, failure);
    QFETCH(bool, dialogOpen);
    QFETCH(bool, endsByLogin);
    qev::test::UrlCatcher browser;
    useFreeRange();
    FakeService &fake = *m_world.fake;
    const QString status = QStringLiteral("/api/google_login_status");
    fake.setReply(status, failure);
    HomePageController *c = m_world.bare();
    c->showLoginPage();
    if (!endsByLogin)
        c->account().browserLoginMaxMs = 5000;
    ToastLog toasts;
    c->startBrowserLogin();
    if (!dialogOpen)
        DialogStack::instance().closeTop();

    // Every poll fails; the poll goes on, and the failure is shown once an
    // attempt, only while the dialog shows.
    QTRY_VERIFY_WITH_TIMEOUT(fake.received(status).size() >= 4, 8000);
    QVERIFY(c->account().browserLoginPolling());
    QCOMPARE(toasts.count(FeedbackOverlay::Error), dialogOpen ? 1 : 0);
    const int told = dialogOpen ? 2 : 0;
    if (dialogOpen) {
        // The next browser login is an attempt of its own: its failure is
        // told again, once.
        const auto asked = fake.received(status).size();
        c->startBrowserLogin();
        QTRY_VERIFY_WITH_TIMEOUT(fake.received(status).size() >= asked + 3, 8000);
        QCOMPARE(toasts.count(FeedbackOverlay::Error), told);
    }

    if (endsByLogin) {
        fake.resetReplies();
        fake.setBrowserLoginDone(true);
        QTRY_VERIFY(c->isLogin());
        QCOMPARE(c->emailController(), fake.username());
    }
    QTRY_VERIFY_WITH_TIMEOUT(!c->account().browserLoginPolling(), 5000);
    const auto asked = fake.received(status).size();
    QTest::qWait(AccountSession::kBrowserPollMs + 500);
    QCOMPARE(fake.received(status).size(), asked);
    QCOMPARE(c->isLogin(), endsByLogin);
    QCOMPARE(toasts.count(FeedbackOverlay::Error), told);
}

void TstControllerSession::logoutEndsTheSession()
{
    ToastLog toasts;
    coretest::Microsocks exit(m_world.fake->username(), m_world.fake->password());
    const quint16 first = useFreeRange();
    HomePageController *c = m_world.bare();
    c->portForwardList()->reset(local_storage::getPortForwardList());
    QVERIFY(signInWithCore(c));

    // A bound port, and a line another program extracted through it.
    const std::optional<bool> bound = resultOf(c->MiansetPortSession(QString::number(first), SetPortType::fromProxyList,
                                                                     std::nullopt, lineTo(exit.server()), std::nullopt));
    QCOMPARE(bound, std::optional(true));
    QVERIFY(coretest::accepts(first));
    TodayListModel extracted = todayEntry(QStringLiteral("198.51.100.77"), QStringLiteral("US"));
    extracted.isBind = true;
    extracted.BindPort = QString::number(first);
    extracted.port = first;
    local_storage::addAPITodayList(extracted, first);

    const QString session = m_world.fake->accountLogin().session_id.value_or(QString());
    QVERIFY(!session.isEmpty());
    // What the dialogs hold of the account.
    c->setCdkController(QStringLiteral("GIFT-1"));
    c->feedbackViewModel()->setDescriptionController(QStringLiteral("Slow exits"));
    c->setPasswordController(QStringLiteral("typed"));

    c->logout();
    // The core stops a second after the logout, never at once.
    QVERIFY(S5ProxyPlugin::instance().isRunning());
    QVERIFY(!c->isLogin());
    QVERIFY(!config::getIsLogin());
    QVERIFY(!config::getLoginModel());
    QCOMPARE(c->loginModel(), LoginModel());
    QCOMPARE(c->ipBalance(), 0);
    QCOMPARE(c->trafficBalance(), 0);
    for (const QString &field : {c->emailController(), c->passwordController(), c->cdkController(),
                                 c->feedbackViewModel()->nameController(),
                                 c->feedbackViewModel()->feedbackEmailController(),
                                 c->feedbackViewModel()->descriptionController()})
        QVERIFY2(field.isEmpty(), qPrintable(field));
    QVERIFY(!c->core().started());
    QVERIFY(!SocketUDPUtils::instance().isListening());
    QTRY_COMPARE(m_world.fake->received(QStringLiteral("/api/logout")).size(), 1);
    // The logout is sent with the session it ends.
    QCOMPARE(m_world.fake->received(QStringLiteral("/api/logout")).constFirst().header("session-id"), session);

    // The core released the port, the table keeps no binding, and the
    // account's API today list stays, unbound.
    QTRY_VERIFY(!coretest::accepts(first));
    // The port closes before the core's answer reaches the client.
    const auto noneBound = [c] {
        const QList<PortForwardModel> &table = c->portForwardList()->items();
        return std::none_of(table.cbegin(), table.cend(), [](const PortForwardModel &e) { return e.isBound(); });
    };
    QTRY_VERIFY(noneBound());
    config::saveLoginModel(m_world.fake->accountLogin());
    const QList<TodayListModel> api = local_storage::getAPITodayList().value_or(QList<TodayListModel>());
    config::saveLoginModel(std::nullopt);
    QCOMPARE(api.size(), 1);
    QCOMPARE(api.constFirst().ip, extracted.ip);
    QCOMPARE(api.constFirst().isBind, std::optional(false));
    QCOMPARE(api.constFirst().BindPort, std::optional(QString()));

    // A second after the logout the core stops.
    QTRY_VERIFY_WITH_TIMEOUT(!S5ProxyPlugin::instance().isRunning(), 4000);
    QVERIFY(!coreAnswers());
    QCOMPARE(toasts.count(FeedbackOverlay::Error), 0);
}

void TstControllerSession::logoutDuringTheStartLeavesNoCore()
{
    QVERIFY(m_world.setUp(10000)); // the held balance must not time out
    useFreeRange();
    HomePageController *c = m_world.bare();
    const QString balance = QStringLiteral("/api/get_ip_balance");
    m_world.fake->setReply(balance, FakeReply::hang());
    c->setEmailController(m_world.fake->username());
    c->setPasswordController(m_world.fake->password());
    c->login();
    // The account's reload, the billing mode and the core's start each ask.
    QTRY_COMPARE(m_world.fake->heldCount(balance), 3);

    c->logout();
    QTest::qWait(CoreRunner::kCloseDelayMs + 500);
    // The start's balance comes after the logout's stop.
    m_world.fake->resetReplies();
    for (int i = 0; i < 3; ++i)
        m_world.fake->answerHeld(balance, FakeReply::ok(Json{{"ip_num", 100}}));
    QTest::qWait(2000);
    QVERIFY(!c->core().started());
    QVERIFY(!S5ProxyPlugin::instance().isRunning());
    QVERIFY(!coreAnswers());
    QVERIFY(!SocketUDPUtils::instance().isListening());
}

void TstControllerSession::accountChangeDuringTheStartServesTheNewAccount()
{
    coretest::HttpTarget target;
    const quint16 first = useFreeRange();
    HomePageController *c = m_world.bare();
    c->portForwardList()->reset(local_storage::getPortForwardList());
    const QString flow = QStringLiteral("/api/get_flow_balance");

    // Account A signs in; its core's start waits for a busy worker.
    auto pool = std::make_unique<BusyPool>();
    c->setEmailController(m_world.fake->username());
    c->setPasswordController(m_world.fake->password());
    c->login();
    // The reload's traffic balance, then the start's, which comes last.
    QTRY_COMPARE(m_world.fake->received(flow).size(), 2);
    QTest::qWait(500);

    // A signs out and B signs in before A's core has started.
    c->logout();
    m_world.fake->setAccount(QStringLiteral("bea@qev.example"), QStringLiteral("bea-pass"));
    coretest::Microsocks exitOfB(m_world.fake->username(), m_world.fake->password());
    c->setEmailController(m_world.fake->username());
    c->setPasswordController(m_world.fake->password());
    c->login();
    QTRY_COMPARE(c->loginModel().userName(), QStringLiteral("bea@qev.example"));
    QTest::qWait(500);
    pool.reset();

    // The core that runs serves B: B's exit takes B's credentials only.
    QTRY_VERIFY_WITH_TIMEOUT(c->core().started(), 15000);
    QTest::qWait(CoreRunner::kCloseDelayMs + 500);
    QVERIFY(S5ProxyPlugin::instance().isRunning());
    const std::optional<bool> bound = resultOf(c->MiansetPortSession(
        QString::number(first), SetPortType::fromProxyList, std::nullopt, lineTo(exitOfB.server()), std::nullopt));
    QCOMPARE(bound, std::optional(true));
    const coretest::ProcessResult curl = coretest::curlThrough(first, target.url(QStringLiteral("/hello")));
    QCOMPARE(curl.exitCode, 0);
    QCOMPARE(curl.out, QByteArray("hello from target"));
}

void TstControllerSession::loginRightAfterLogoutKeepsTheCore()
{
    useFreeRange();
    HomePageController *c = m_world.bare();
    QVERIFY(signInWithCore(c));
    c->logout();
    QVERIFY(signInWithCore(c));
    // The stop the logout scheduled does not hit the new session's core.
    QTest::qWait(CoreRunner::kCloseDelayMs + 1000);
    QVERIFY(S5ProxyPlugin::instance().isRunning());
    QVERIFY(coreAnswers());
    QVERIFY(SocketUDPUtils::instance().isListening());
}

void TstControllerSession::registrationSignsInLikeALogin()
{
    qev::test::UrlCatcher browser;
    useFreeRange();
    HomePageController *c = m_world.bare();
    // A browser login pending under the registration dialog.
    c->showLoginPage();
    c->startBrowserLogin();
    c->showRegisterPage();
    QVERIFY(c->account().browserLoginPolling());
    LoginViewModel *form = c->loginViewModel();
    form->resetForm();
    QTRY_VERIFY(!form->captchaId().isEmpty());
    form->setRegisterEmailController(QStringLiteral("new@qev.example"));
    form->setRegisterPasswordController(QStringLiteral("new-pass"));
    form->setCaptchaController(m_world.fake->captchaCode(form->captchaId()));
    form->registerUser(c, [] { DialogStack::instance().closeNamed(QStringLiteral("RegisterPage")); });

    // The steps of a password login: the poll ends, the fields follow the
    // new account, the messages and the account's data load, and the core
    // starts.
    QTRY_VERIFY(c->isLogin());
    QVERIFY(!c->account().browserLoginPolling());
    QCOMPARE(DialogStack::instance().dialogs()->count(), 1); // the login dialog under it stays
    QCOMPARE(c->emailController(), QStringLiteral("new@qev.example"));
    QVERIFY(c->passwordController().isEmpty());
    QCOMPARE(c->feedbackViewModel()->nameController(), QStringLiteral("new@qev.example"));
    QTRY_VERIFY(!m_world.fake->received(QStringLiteral("/api/bulletin")).isEmpty());
    QTRY_VERIFY(!m_world.fake->received(QStringLiteral("/i/get_line_list")).isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(c->core().started(), 15000);
    QVERIFY(coreAnswers());
}

void TstControllerSession::giftCode()
{
    ToastLog toasts;
    HomePageController *c = m_world.signedIn();
    c->exchangeCdk();
    QCOMPARE(toasts.count(FeedbackOverlay::Info, QStringLiteral("please enter the Cdkey redeem code")), 1);
    QTest::qWait(200);
    QVERIFY(m_world.fake->received(QStringLiteral("/user/exchange_ent_cdk_to_ip")).isEmpty());

    // The gift-code dialog closes on success; a dialog that is not it stays.
    c->showNewFeedbackviewAlert();
    c->showCdkViewAlert();
    c->setCdkController(QStringLiteral("GIFT-2026"));
    c->exchangeCdk();
    QVERIFY(c->cdkPending());
    QTRY_COMPARE(toasts.count(FeedbackOverlay::Success, QStringLiteral("Exchange successfully")), 1);
    QCOMPARE(m_world.fake->received(QStringLiteral("/user/exchange_ent_cdk_to_ip")).constFirst().field(
                 QStringLiteral("cdk")),
             QStringLiteral("GIFT-2026"));
    QCOMPARE(openDialogs(QLatin1String(dialogs::kCdk)), 0);
    QCOMPARE(openDialogs(QLatin1String(FeedbackViewModel::kDialogName)), 1);
    QTRY_COMPARE(c->ipBalance(), 100 + FakeService::kGiftCodeIps);
    QVERIFY(!c->cdkPending());
    // The same after the dialog was closed first.
    DialogStack::instance().closeAll();
    c->showCdkViewAlert();
    c->setCdkController(QStringLiteral("GIFT-2027"));
    c->exchangeCdk();
    DialogStack::instance().closeAll();
    c->showNewFeedbackviewAlert();
    QTRY_COMPARE(toasts.count(FeedbackOverlay::Success, QStringLiteral("Exchange successfully")), 2);
    QCOMPARE(openDialogs(QLatin1String(FeedbackViewModel::kDialogName)), 1);

    // A code used before is refused: the dialog stays with the code.
    DialogStack::instance().closeAll();
    c->showCdkViewAlert();
    QVERIFY(c->cdkController().isEmpty());
    c->setCdkController(QStringLiteral("GIFT-2026"));
    c->exchangeCdk();
    QTRY_COMPARE(toasts.count(FeedbackOverlay::Error, QStringLiteral("This code has already been used")), 1);
    QCOMPARE(openDialogs(QLatin1String(dialogs::kCdk)), 1);
    QCOMPARE(c->cdkController(), QStringLiteral("GIFT-2026"));
}

QEV_TEST_MAIN(TstControllerSession)
#include "tst_controller_session.moc"
