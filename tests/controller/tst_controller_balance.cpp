// Balances, billing mode and messages of the controller against the fake
// service, and its listener of the proxy core's API history reports.
#include "controller_fixture.h"

#include "store/local_storage.h"

using namespace controller_test;

// FakeReply is a column type in balanceFailures_data, and QTest stores and fetches table cells
// through their metatype.
Q_DECLARE_METATYPE(qev::test::FakeReply)

class TstControllerBalance : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void billingModes_data();
    void billingModes();
    void lateBalanceOfAnotherModeIsNotShown();
    void balanceRefreshes();
    void balanceFailures_data();
    void balanceFailures();
    void signedOutBalancesOpenTheLoginOnce();
    void apiHistoryEventsReloadAndRefreshOncePerBurst();
    void messagesAndBanner();

private:
    // A signed-in controller whose operations run on their own.
    static FakeReply messages(const QList<std::pair<int, const char *>> &idsAndTitles)
    {
        // Starting from an explicit array matters for messages({}): the reply then carries an
        // empty list, where a default-constructed Json would be null.
        Json list = Json::array();
        for (const auto &[id, title] : idsAndTitles)
            list.push_back({{"id", id}, {"title", title}, {"describe", "<p>body</p>"}});
        return FakeReply::ok(list);
    }
    // Keeps the order of the list, so a comparison checks order as well as content. A message
    // without an id shows up as -1 instead of being dropped.
    static QList<qint64> ids(const HomePageController *c)
    {
        QList<qint64> out;
        for (const HomeMessageModel &m : c->messageList()->items())
            out.append(m.id.value_or(-1));
        return out;
    }

    World m_world;
};

// QTest runs this before each test function and each data row. If the check fails, the test itself
// is not run.
void TstControllerBalance::init() { QVERIFY(m_world.setUp()); }

// Teardown sits here because a failed QCOMPARE or QVERIFY returns from the test function at once,
// so code at a test's end could be skipped; QTest still calls cleanup.
void TstControllerBalance::cleanup() { m_world.tearDown(); }

// The two number schemes differ: IP billing is mode 0 but kind text "1", traffic billing is mode 1
// but kind text "2". An invalid QVariant stands for an empty setting, which has to end in IP
// billing.
void TstControllerBalance::billingModes_data()
{
    QTest::addColumn<QVariant>("storedMode"); // invalid: DefualDM not stored
    QTest::addColumn<bool>("ipBilling");
    QTest::addColumn<int>("shown");
    QTest::addColumn<QString>("kindText");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("auth");
    QTest::addColumn<QString>("todayType");
    QTest::newRow("nothing stored: IP billing") << QVariant() << true << 37 << "1" << "IPS" << "auth=0" << "0";
    QTest::newRow("stored traffic billing") << QVariant(1) << false << 2500 << "2" << "G" << "auth=1" << "3";
}

void TstControllerBalance::billingModes()
{
    QFETCH(QVariant, storedMode);
    QFETCH(bool, ipBilling);
    QFETCH(int, shown);
    QFETCH(QString, kindText);
    QFETCH(QString, unit);
    QFETCH(QString, auth);
    QFETCH(QString, todayType);
    // The stored mode, the login and the service's balances are all in place before the controller
    // exists, so onInit finds them. That is why this test builds the controller itself instead of
    // calling signedIn().
    if (storedMode.isValid())
        local_storage::LocaAddDefualDM(storedMode.toInt());
    storeLogin(*m_world.fake);
    m_world.fake->setBalances(37, 2500);
    m_world.controller = std::make_unique<HomePageController>();
    HomePageController *c = m_world.controller.get();
    // The two modes are never held at once, not even while the balance of
    // the new mode is being fetched.
    bool bothAtOnce = false;
    // Runs inside the change signals, where a half-finished switch would be visible. The |=
    // latches a single bad moment, so a correct state later cannot hide it.
    const auto checkBoth = [&] { bothAtOnce |= c->isIpBilling() && c->isTrafficBilling(); };
    connect(c, &HomePageController::isIpBillingChanged, c, checkBoth);
    connect(c, &HomePageController::isTrafficBillingChanged, c, checkBoth);

    c->onInit();
    // Mode, unit and link texts are checked without waiting, since they have to be right when
    // onInit returns. Only the shown balance is polled, because it comes from the service: 37 for
    // the IP row, 2500 for the traffic row.
    QCOMPARE(c->isIpBilling(), ipBilling);
    QCOMPARE(c->isTrafficBilling(), !ipBilling);
    QCOMPARE(c->balanceKindText(), kindText);
    QCOMPARE(c->balanceUnit(), unit);
    QCOMPARE(c->defaultBillingMode(), ipBilling ? 0 : 1);
    QCOMPARE(c->defaultBillingModeText(), ipBilling ? QStringLiteral("0") : QStringLiteral("1"));
    QCOMPARE(program_values::linkIpBilling, ipBilling);
    QVERIFY(c->searchViewModel()->apiLinkController().endsWith(auth));
    QVERIFY(c->searchViewModel()->autoApiUrl().endsWith(auth));
    QVERIFY(!bothAtOnce);
    QTRY_COMPARE(c->shownBalance(), shown);

    // The today list is asked for in the mode's request type, by the
    // re-login's reload and by a refresh.
    QTRY_COMPARE(m_world.fake->received(QStringLiteral("/api/get_today_info")).size(), 1);
    QCOMPARE(m_world.fake->received(QStringLiteral("/api/get_today_info")).constFirst().field(QStringLiteral("type")),
             todayType);
    // Drops the re-login's request, so that the count of 1 and constFirst() below can only refer
    // to the explicit refresh.
    m_world.fake->clearReceived();
    c->ispBottomViewModel()->refreshTodayList(c, false);
    QTRY_COMPARE(m_world.fake->received(QStringLiteral("/api/get_today_info")).size(), 1);
    QCOMPARE(m_world.fake->received(QStringLiteral("/api/get_today_info")).constFirst().field(QStringLiteral("type")),
             todayType);
    QVERIFY(!bothAtOnce);
}

void TstControllerBalance::lateBalanceOfAnotherModeIsNotShown()
{
    HomePageController *c = m_world.signedIn();
    m_world.fake->setBalances(37, 2500);
    // Fetched beforehand so that a traffic balance is already held: the switch in the menu below
    // can then show 2500 at once, without waiting for a reply.
    QCOMPARE(resultOf(c->balances().getFlowNumber()), std::optional<qint64>(2500));

    // The stored default (IP billing) is applied; traffic billing is picked
    // in the balance-kind menu while the IP count is on its way.
    m_world.fake->setReply(QStringLiteral("/api/get_ip_balance"), FakeReply::hang());
    // The held reply keeps ChekBM unfinished. Waiting until the service holds the request ensures
    // that the mode changes while the IP fetch is under way, not before it starts.
    bool applied = false;
    c->balances().ChekBM().then([&] { applied = true; });
    QTRY_COMPARE(m_world.fake->heldCount(QStringLiteral("/api/get_ip_balance")), 1);
    c->chooseBalanceKind(false);
    QCOMPARE(c->shownBalance(), 2500);
    m_world.fake->answerHeld(QStringLiteral("/api/get_ip_balance"), FakeReply::ok(Json{{"ip_num", 37}}));
    // Waits until the late reply has been worked through; checked earlier, the shown balance would
    // still be 2500 whatever the reply did. The 37 is stored as the IP balance but must not
    // replace the traffic figure on display.
    QTRY_VERIFY(applied);
    QCOMPARE(c->ipBalance(), 37);
    QCOMPARE(c->shownBalance(), 2500);
    QCOMPARE(c->balanceUnit(), QStringLiteral("G"));
}

void TstControllerBalance::balanceRefreshes()
{
    HomePageController *c = m_world.signedIn();
    m_world.fake->setBalances(37, 2500);
    c->balances().applyBillingMode(false);
    // Puts a known traffic figure on display, so that an IP count of 37 wrongly written over it
    // would be noticed.
    c->setShownBalance(2500);
    ToastLog toasts;

    // The top bar's refresh under traffic billing: the IP count with its
    // toast, the shown traffic unchanged.
    QCOMPARE(resultOf(c->balances().getIpsNumber(true)), std::optional<qint64>(37));
    QCOMPARE(c->ipBalance(), 37);
    QCOMPARE(c->shownBalance(), 2500);
    QCOMPARE(toasts.count(FeedbackOverlay::Success, QStringLiteral("The number of remaining IPs was successfully obtained")),
             1);
    QCOMPARE(toasts.count(FeedbackOverlay::Loading), 1);
    QCOMPARE(resultOf(c->balances().getFlowNumber()), std::optional<qint64>(2500));
    QCOMPARE(c->trafficBalance(), 2500);

    // Under IP billing: the plain fetch shows its count, the silent one
    // (the core's start, after a binding) does not.
    c->balances().applyBillingMode(true);
    // The count moves from 37 to 40 and then 41, so each number tells which fetch wrote it. After
    // the silent fetch the stored balance is 41 while the display still says 40.
    m_world.fake->setBalances(40, 2500);
    QCOMPARE(resultOf(c->balances().getIpsNumber()), std::optional<qint64>(40));
    QCOMPARE(c->shownBalance(), 40);
    m_world.fake->setBalances(41, 2500);
    QCOMPARE(resultOf(c->balances().FistergetIpsNumber()), std::optional<qint64>(41));
    QCOMPARE(c->ipBalance(), 41);
    QCOMPARE(c->shownBalance(), 40);
    // Both totals are still 1 from the call with true: neither the plain nor the silent fetch adds
    // a loading or success toast.
    QCOMPARE(toasts.count(FeedbackOverlay::Success), 1);
    QCOMPARE(toasts.count(FeedbackOverlay::Loading), 1);
    QCOMPARE(m_world.fake->received(QStringLiteral("/api/get_ip_balance")).constLast().field(QStringLiteral("session-id")),
             FakeService::sessionIdFor(m_world.fake->username()));
}

// The same code is treated differently per balance: -1 on the IP balance sets the error mark and
// shows the service's message, -1 on the traffic balance does neither. Other codes show the
// message without the mark, and a body that is not JSON gives the general network text.
void TstControllerBalance::balanceFailures_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<bool>("balanceError");
    QTest::addColumn<QString>("toast"); // empty: none
    QTest::newRow("IP balance refused (-1)") << "/api/get_ip_balance"
                                             << FakeReply::envelope(-1, QStringLiteral("Session expired")) << true
                                             << "Session expired";
    QTest::newRow("IP balance, another code") << "/api/get_ip_balance"
                                              << FakeReply::envelope(5, QStringLiteral("Busy")) << false << "Busy";
    QTest::newRow("IP balance, not JSON") << "/api/get_ip_balance" << FakeReply::raw("oops") << false
                                          << "Network exception, please check your network!";
    QTest::newRow("traffic balance refused (-1): silent")
        << "/api/get_flow_balance" << FakeReply::envelope(-1, QStringLiteral("no traffic")) << false << "";
    QTest::newRow("traffic balance, another code") << "/api/get_flow_balance"
                                                   << FakeReply::envelope(5, QStringLiteral("Busy")) << false << "Busy";
}

void TstControllerBalance::balanceFailures()
{
    QFETCH(QString, path);
    QFETCH(FakeReply, reply);
    QFETCH(bool, balanceError);
    QFETCH(QString, toast);
    HomePageController *c = m_world.signedIn();
    m_world.fake->setBalances(37, 2500);
    // These fetches give the controller balances to fall back on, 37 and 2500. They also count as
    // the first request to each path in the total checked below.
    QCOMPARE(resultOf(c->balances().getIpsNumber()), std::optional<qint64>(37));
    QCOMPARE(resultOf(c->balances().getFlowNumber()), std::optional<qint64>(2500));
    const bool ip = path == QLatin1String("/api/get_ip_balance");

    m_world.fake->setReply(path, reply);
    // The value 1 differs from both held balances, so a figure newly taken from the service is
    // recognisable. It is what the fetch after resetReplies() returns.
    m_world.fake->setBalances(1, 1);
    ToastLog toasts;
    // A failed fetch gives the balance held before and leaves it.
    QCOMPARE(resultOf(ip ? c->balances().getIpsNumber() : c->balances().getFlowNumber()), std::optional<qint64>(ip ? 37 : 2500));
    QCOMPARE(c->ipBalance(), 37);
    QCOMPARE(c->trafficBalance(), 2500);
    QCOMPARE(c->balanceError(), balanceError);
    QCOMPARE(toasts.count(FeedbackOverlay::Error), toast.isEmpty() ? 0 : 1);
    if (!toast.isEmpty())
        QCOMPARE(toasts.lastText(), toast);
    // One request from the successful fetch above and one from the failed fetch; an automatic
    // retry would make it three.
    QCOMPARE(m_world.fake->received(path).size(), 2); // not repeated

    // The next successful fetch of either balance clears the mark.
    m_world.fake->resetReplies();
    // The traffic balance is used in every row, so in the row that sets the mark, a success of the
    // other balance is what clears it.
    QCOMPARE(resultOf(c->balances().getFlowNumber()), std::optional<qint64>(1));
    QVERIFY(!c->balanceError());
}

void TstControllerBalance::signedOutBalancesOpenTheLoginOnce()
{
    HomePageController *c = m_world.bare();
    // Without a login the three fetches still finish, with 0, and send no request at all. Each of
    // them needs the login, yet only one dialog may be open afterwards.
    QCOMPARE(resultOf(c->balances().getIpsNumber(true)), std::optional<qint64>(0));
    QCOMPARE(resultOf(c->balances().getFlowNumber()), std::optional<qint64>(0));
    QCOMPARE(resultOf(c->balances().FistergetIpsNumber()), std::optional<qint64>(0));
    QCOMPARE(openDialogs(QLatin1String(dialogs::kLogin)), 1);
    QVERIFY(m_world.fake->received().isEmpty());

    // Closed by the user, it opens again on the next need.
    DialogStack::instance().closeTop();
    QCOMPARE(resultOf(c->balances().getIpsNumber()), std::optional<qint64>(0));
    QCOMPARE(openDialogs(QLatin1String(dialogs::kLogin)), 1);
}

void TstControllerBalance::apiHistoryEventsReloadAndRefreshOncePerBurst()
{
    HomePageController *c = m_world.signedIn();
    c->initEventBus();
    // A report's entries as the listener hands them on, newest first.
    ApiHistoryListEvent report;
    report.added = {todayEntry(QStringLiteral("198.51.100.21"), QStringLiteral("GB")),
                    todayEntry(QStringLiteral("198.51.100.20"), QStringLiteral("US"))};
    report.seqs = {2, 1};
    const QString ip = QStringLiteral("/api/get_ip_balance");
    const QString flow = QStringLiteral("/api/get_flow_balance");

    // Five reports in a row: the history takes the entries at once, the
    // balances are fetched once, three seconds after the first.
    eventBus().fire(report);
    // These reports carry no entries, so they leave the history at two and serve only to lengthen
    // the burst.
    for (int i = 0; i < 4; ++i)
        eventBus().fire(ApiHistoryListEvent{});
    QTRY_COMPARE(c->apiHistoryList()->count(), 2);
    QCOMPARE(c->apiHistoryList()->at(0).ip, QStringLiteral("198.51.100.21"));
    // One second in, nothing may have been fetched yet. About two seconds of the delay remain,
    // which the 4000 ms limit covers with room to spare.
    QTest::qWait(1000);
    QVERIFY(m_world.fake->received(ip).isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(m_world.fake->received(ip).size(), 1, 4000);
    QTRY_COMPARE(m_world.fake->received(flow).size(), 1);
    // Leaves time for a surplus refresh to arrive, since the counts of 1 would otherwise be
    // checked too early to catch one.
    QTest::qWait(500);
    QCOMPARE(m_world.fake->received(ip).size(), 1);
    QCOMPARE(m_world.fake->received(flow).size(), 1);

    // A later report schedules the next refresh, and its entries go first.
    report.added = {todayEntry(QStringLiteral("198.51.100.22"), QStringLiteral("DE"))};
    report.seqs = {3};
    eventBus().fire(report);
    QTRY_COMPARE(c->apiHistoryList()->count(), 3);
    QCOMPARE(c->apiHistoryList()->at(0).ip, QStringLiteral("198.51.100.22"));
    // The full three-second delay starts anew with this report, hence the longer limit than above.
    QTRY_COMPARE_WITH_TIMEOUT(m_world.fake->received(ip).size(), 2, 5000);
    QTRY_COMPARE(m_world.fake->received(flow).size(), 2);
}

void TstControllerBalance::messagesAndBanner()
{
    HomePageController *c = m_world.signedIn();
    m_world.fake->setReply(QStringLiteral("/api/bulletin"), messages({{5, "Five"}, {7, "Seven"}}));
    c->startup().XGetHomeMeeage();
    // The banner takes its title from the first message in the list, here 5.
    QTRY_COMPARE(ids(c), (QList<qint64>{5, 7}));
    QVERIFY(c->showNoticeBanner());
    QCOMPARE(c->noticeTitle(), QStringLiteral("Five"));
    QCOMPARE(c->noticeSubtitle(), QString());

    // Message 7 is opened; a reload keeps its flag, and the banner.
    HomeMessageModel seven = c->messageList()->at(1);
    // The local variable is a copy, so the flag reaches the list only through set().
    seven.isRead = true;
    c->messageList()->set(1, seven);
    // Hidden by hand to tell the two loads apart: XGetHomeMeeage brought the banner up above,
    // while GetHomeMeeage has to leave it hidden.
    c->setShowNoticeBanner(false);
    // Message 7 moves from index 1 to index 0, so its read flag survives only if it is matched by
    // id. Matched by position, the flag would land on 9.
    m_world.fake->setReply(QStringLiteral("/api/bulletin"), messages({{7, "Seven"}, {9, "Nine"}}));
    c->GetHomeMeeage();
    QTRY_COMPARE(ids(c), (QList<qint64>{7, 9}));
    QVERIFY(c->messageList()->at(0).isRead);
    QVERIFY(!c->messageList()->at(1).isRead);
    QVERIFY(!c->showNoticeBanner());

    // A failed load leaves list and banner; an empty one hides the banner.
    c->setShowNoticeBanner(true);
    m_world.fake->setReply(QStringLiteral("/api/bulletin"), FakeReply::envelope(5, QStringLiteral("Busy")));
    ToastLog toasts;
    c->startup().XGetHomeMeeage();
    // The toast shows that the failure has been handled. Without this wait, the checks that
    // nothing changed would pass before the reply arrived.
    QTRY_COMPARE(toasts.count(FeedbackOverlay::Error, QStringLiteral("Busy")), 1);
    QCOMPARE(ids(c), (QList<qint64>{7, 9}));
    QVERIFY(c->showNoticeBanner());
    m_world.fake->setReply(QStringLiteral("/api/bulletin"), messages({}));
    c->startup().XGetHomeMeeage();
    QTRY_VERIFY(!c->showNoticeBanner());
    QCOMPARE(c->messageList()->count(), 0);
}

QEV_TEST_MAIN(TstControllerBalance)
#include "tst_controller_balance.moc"
