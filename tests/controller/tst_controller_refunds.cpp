// Refunds of extracted IPs: the refund rule on its own, then the refund
// through the controller against the fake service (the request, the result
// dialogs, the reloads that follow), and the releases of the invalid list,
// which reload the today list only once the core has answered.
#include "controller_fixture.h"

#include "pages/home/manager_utils/refund_rule.h"

using namespace controller_test;

// Qt Test keeps table cells as metatypes, so the optional used as a column type must be declared
// here, at file scope and ahead of its first use in addColumn and QFETCH.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

const QString kReturnPath = QStringLiteral("/api/return_ip");
const QString kTodayPath = QStringLiteral("/api/get_today_info");
const QString kBalancePath = QStringLiteral("/api/get_ip_balance");
// A fixed "now" in seconds keeps the rule tests independent of the clock; bind times are counted
// back from it.
constexpr qint64 kNow = 1'800'000'000;

// The bind time is passed as text, as the model holds it, so that a row can also supply something
// that is not a number. The status is no constructor argument and is set afterwards.
TodayListModel entryAged(const QString &bindTime, const QString &status)
{
    TodayListModel entry(QStringLiteral("sn-1"), QStringLiteral("srv"), QStringLiteral("198.51.100.4"), bindTime,
                         QStringLiteral("US"), QStringLiteral("NY"), QStringLiteral("New York"),
                         QStringLiteral("10001"));
    entry.status = status;
    return entry;
}

} // namespace

// Qt Test runs each private slot as a test and takes its rows from the slot of the same name
// ending in _data. init and cleanup run around every row, so requests, dialogs and settings of one
// row are not meant to reach the next.
class TstControllerRefunds : public QObject
{
    Q_OBJECT

private slots:
    void init() { QVERIFY(m_world.setUp()); }
    void cleanup() { m_world.tearDown(); }

    void refundRule_data();
    void refundRule();
    void balanceChange_data();
    void balanceChange();
    void refundThroughTheService_data();
    void refundThroughTheService();
    void refusedRefundSendsNothing_data();
    void refusedRefundSendsNothing();
    void releasesReloadAfterTheCoreAnswered();

private:
    // Signs in, then replaces the configuration with a default one in which only the refund window
    // is set. The window is text holding minutes, so "30" stands for 1800 seconds.
    HomePageController *withWindow(const QString &minutes)
    {
        HomePageController *c = m_world.signedIn();
        ConfigModel config;
        config.return_ip_time = minutes;
        c->setConfigModel(config);
        return c;
    }

    World m_world;
};

void TstControllerRefunds::refundRule_data()
{
    QTest::addColumn<QString>("bindTime");
    QTest::addColumn<QString>("status");
    QTest::addColumn<std::optional<QString>>("minutes");
    QTest::addColumn<bool>("checkOnline");
    QTest::addColumn<bool>("allowed");
    // Turns an age in seconds into a bind time. A negative age lies in the future: ago(-5) gives
    // "1800000005".
    const auto ago = [](qint64 s) { return QString::number(kNow - s); };
    const std::optional<QString> half(QStringLiteral("30"));
    QTest::newRow("offline, inside the window") << ago(1799) << "Offline" << half << true << true;
    // The window is exclusive: 30 minutes are 1800 seconds, so an age of 1799 passes and 1800 is
    // already too old.
    QTest::newRow("offline, at the window's edge") << ago(1800) << "Offline" << half << true << false;
    QTest::newRow("offline, past the window") << ago(4000) << "Offline" << half << true << false;
    QTest::newRow("online, today list") << ago(10) << "Online" << half << true << false;
    // With checkOnline off the status is ignored, and only the window decides.
    QTest::newRow("online, invalid list") << ago(10) << "Online" << half << false << true;
    QTest::newRow("letter case is not online") << ago(10) << "online" << half << true << true;
    // A window that is not set refuses even an entry one second old; it does not mean "no limit".
    QTest::newRow("no window") << ago(1) << "Offline" << std::optional<QString>() << true << false;
    // Age 0 is not below a window of 0, so this is refused, while the next row's age of -5 is
    // below it and passes.
    QTest::newRow("window 0") << ago(0) << "Offline" << std::optional<QString>("0") << true << false;
    QTest::newRow("window 0, bound in the future") << ago(-5) << "Offline" << std::optional<QString>("0") << true
                                                   << true;
    QTest::newRow("unreadable bind time") << "soon" << "Offline" << half << true << false;
    // The whole text has to be a number; the leading 30 is not picked out of "30m".
    QTest::newRow("unreadable window") << ago(1) << "Offline" << std::optional<QString>("30m") << true << false;
    // This is the largest signed 64-bit value. Turned into seconds it would no longer fit, yet the
    // entry must still count as inside the window rather than wrap to a refusal.
    QTest::newRow("huge window") << ago(1) << "Offline" << std::optional<QString>("9223372036854775807") << true
                                 << true;
}

void TstControllerRefunds::refundRule()
{
    QFETCH(QString, bindTime);
    QFETCH(QString, status);
    QFETCH(std::optional<QString>, minutes);
    QFETCH(bool, checkOnline);
    QFETCH(bool, allowed);
    QCOMPARE(refund_rule::mayRequest(entryAged(bindTime, status), kNow, minutes, checkOnline), allowed);
}

void TstControllerRefunds::balanceChange_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("text"); // "-": none
    // The reply carries only the new balance. The old one is derived as one less, so 5 reads "4 ->
    // 5".
    QTest::newRow("5") << QByteArray(R"({"ipNum":5})") << "4 -> 5";
    // The derived old balance is not clamped, so 0 shows -1 before it.
    QTest::newRow("0") << QByteArray(R"({"ipNum":0})") << "-1 -> 0";
    QTest::newRow("missing") << QByteArray(R"({"ip_num":5})") << "-";
    QTest::newRow("text") << QByteArray(R"({"ipNum":"5"})") << "-";
    QTest::newRow("fraction") << QByteArray(R"({"ipNum":5.5})") << "-";
    // Valid JSON that is no object must give no text instead of failing on the lookup.
    QTest::newRow("not an object") << QByteArray("null") << "-";
}

void TstControllerRefunds::balanceChange()
{
    QFETCH(QByteArray, payload);
    QFETCH(QString, text);
    const std::optional<QString> change = refund_rule::balanceChangeText(Json::parse(payload.toStdString()));
    QCOMPARE(change.value_or(QStringLiteral("-")), text);
}

void TstControllerRefunds::refundThroughTheService_data()
{
    QTest::addColumn<QByteArray>("reply"); // empty: a refusal
    QTest::addColumn<QString>("balance");
    QTest::newRow("granted") << QByteArray(R"({"ipNum":5})") << "4 -> 5";
    // A reply without ipNum is still a grant; just the balance text stays empty.
    QTest::newRow("granted, no balance") << QByteArray(R"({"status":1})") << "";
    QTest::newRow("refused") << QByteArray() << "";
}

void TstControllerRefunds::refundThroughTheService()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, balance);
    const bool granted = !reply.isEmpty();
    HomePageController *c = withWindow(QStringLiteral("30"));
    FakeService &fake = *m_world.fake;
    // The refusal's message is what the toast is expected to show further down.
    fake.setReply(kReturnPath, granted ? FakeReply::ok(Json::parse(reply.toStdString()))
                                       : FakeReply::envelope(3, QStringLiteral("not refundable")));
    // An age of 60 seconds is well inside the 30 minute window, so the rule lets the request out
    // and the service's reply decides the result.
    TodayListModel entry = todayEntry(QStringLiteral("198.51.100.8"), QStringLiteral("US"), 60);
    entry.status = QStringLiteral("Offline");
    ToastLog toasts;

    QCOMPARE(resultOf(c->returnIpTask(entry, true)), granted);

    const QList<ReceivedRequest> sent = fake.received(kReturnPath);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].field(QStringLiteral("ip")), entry.ip);
    QCOMPARE(sent[0].field(QStringLiteral("sn")), entry.sn);
    QCOMPARE(openDialogs(QString::fromLatin1(dialogs::kReturnSuccess)), granted ? 1 : 0);
    QCOMPARE(openDialogs(QString::fromLatin1(dialogs::kReturnFailed)), granted ? 0 : 1);
    if (!granted) {
        QCOMPARE(toasts.lastText(), QStringLiteral("not refundable"));
        // A request that must not come can't be waited for: QTRY_COMPARE with 0 would pass at
        // once. The fixed pause gives a wrong reload time to show up.
        QTest::qWait(200);
        QCOMPARE(fake.received(kTodayPath).size(), 0);
        QCOMPARE(fake.received(kBalancePath).size(), 0);
        return;
    }
    QCOMPARE(c->returnBalanceText(), balance);
    // The balance and the today list of the billing in use follow, without
    // the indicator; the dialog stays.
    QTRY_COMPARE(fake.received(kTodayPath).size(), 1);
    QTRY_COMPARE(fake.received(kBalancePath).size(), 1);
    QCOMPARE(toasts.count(FeedbackOverlay::Error), 0);
    QCOMPARE(DialogStack::instance().topName(), QString::fromLatin1(dialogs::kReturnSuccess));
    // Neither Escape nor a second look closes it: only its own "ok".
    QVERIFY(c->closeTopLayer());
    // closeTopLayer returned true although the dialog is still on top, so its result does not tell
    // that a layer was closed.
    QCOMPARE(DialogStack::instance().topName(), QString::fromLatin1(dialogs::kReturnSuccess));
}

void TstControllerRefunds::refusedRefundSendsNothing_data()
{
    QTest::addColumn<QString>("minutes");
    QTest::addColumn<qint64>("age");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("checkOnline");
    QTest::newRow("at the window's edge") << "30" << qint64(1800) << "Offline" << true;
    QTest::newRow("online on the today list") << "30" << qint64(10) << "Online" << true;
    // Offline, ten seconds old and with checkOnline off, so the missing window is the one reason
    // left to refuse.
    QTest::newRow("no window configured") << "" << qint64(10) << "Offline" << false;
}

void TstControllerRefunds::refusedRefundSendsNothing()
{
    QFETCH(QString, minutes);
    QFETCH(qint64, age);
    QFETCH(QString, status);
    QFETCH(bool, checkOnline);
    // Without a window the configuration has not arrived.
    HomePageController *c = minutes.isEmpty() ? m_world.signedIn() : withWindow(minutes);
    TodayListModel entry = todayEntry(QStringLiteral("198.51.100.9"), QStringLiteral("US"), age);
    entry.status = status;
    ToastLog toasts;

    c->returnIp(QVariant::fromValue(entry), checkOnline);

    // returnIp is started without waiting for a result, so the dialog is polled for.
    QTRY_COMPARE(openDialogs(QString::fromLatin1(dialogs::kReturnFailed)), 1);
    QTest::qWait(100);
    QCOMPARE(m_world.fake->received(kReturnPath).size(), 0);
    // A refusal by the rule shows the failure dialog but no error toast.
    QCOMPARE(toasts.count(FeedbackOverlay::Error), 0);
}

void TstControllerRefunds::releasesReloadAfterTheCoreAnswered()
{
    HomePageController *c = m_world.signedIn();
    FakeService &fake = *m_world.fake;
    // The fake stands in for the core and holds its answers.
    QSettings().setValue(QLatin1String(Macro::kCoreApiPortKey), fake.port());
    const QString release = QStringLiteral("/api/del_port_session");
    const QString releaseAll = QStringLiteral("/api/freed_proxy_port");
    // A held request stays open until answerHeld, which lets the test look at the state between
    // sending and answer.
    fake.setReply(release, FakeReply::hang());
    fake.setReply(releaseAll, FakeReply::hang());

    // An empty port sends no release; the today list still reloads.
    c->freePortFromList(QString());
    QTRY_COMPARE(fake.received(kTodayPath).size(), 1);
    QCOMPARE(fake.received(release).size(), 0);

    // Runs one release in two phases: while the core's answer is held there must be no reload, and
    // after it exactly one. The received requests are cleared first because earlier steps have
    // already recorded a today list request, which would spoil the count of 0.
    const auto check = [&](const QString &path, const std::function<void()> &start) {
        fake.clearReceived();
        start();
        QTRY_COMPARE(fake.heldCount(path), 1);
        QTest::qWait(100);
        QCOMPARE(fake.received(kTodayPath).size(), 0);
        // A refusal reloads the today list as well.
        fake.answerHeld(path, FakeReply::envelope(1, QStringLiteral("busy")));
        QTRY_COMPARE(fake.received(kTodayPath).size(), 1);
    };
    check(release, [&] { c->freePortFromList(QStringLiteral("40001")); });
    // This has to come before the next check, which clears the received requests.
    QCOMPARE(fake.received(release)[0].field(QStringLiteral("port")), QStringLiteral("40001"));
    check(releaseAll, [&] { c->freeAllPortFromList(); });
}

QEV_TEST_MAIN(TstControllerRefunds)
#include "tst_controller_refunds.moc"
