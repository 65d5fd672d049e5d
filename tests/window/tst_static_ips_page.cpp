// The static IP page in the started window: the table's cells from the
// service's list (in a fixed time zone), the counts, the rows that go with
// the login, scrolling and the keyboard, the "Port Forward List" button, and
// a static IP bound to a local port from the row's menu and carried by curl
// through the proxy core in process to a microsocks exit.
#include "test_env.h"
#include "toast_log.h"
#include "window_fixture.h"

#include "core_session.h"

#include "common/config.h"
#include "common/macro.h"
#include "pages/home/controller/home_controller.h"
#include "utils/dialog_stack.h"
#include "store/local_storage.h"

#include <QDateTime>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>

using qev::test::FakeReply;
using qev::test::ToastLog;
using qev::test::WindowFixture;
using Json = nlohmann::ordered_json;

namespace {

const QString kStaticPath = QStringLiteral("/api/get_static_line");
constexpr qint64 kHour = 3600;
// 2030-01-01 00:00 UTC.
constexpr qint64 kNewYear2030 = 1893456000;

Json staticIp(const QString &ip, const Json &region, qint64 expiry)
{
    Json entry = {{"id", 1}, {"isp", "AS7922"}, {"ip", ip.toStdString()}, {"charge_type", "month"},
                  {"quantity", 1}, {"expire_time", expiry}};
    if (!region.is_null())
        entry["region"] = region;
    return entry;
}

QString withoutBreaks(QString text) { return text.remove(QChar(0x200B)); }

} // namespace

class TstStaticIpsPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void tableShowsTheListWithItsCells();
    void expiryFollowsTheTimeZone();
    void portForwardListNeedsAStoredLogin_data();
    void portForwardListNeedsAStoredLogin();
    void everyRowCanBeReachedByKeyboard();
    void longListByPageKeys();
    void staticIpBindsThroughTheRowMenu();
    void windowImages();

private:
    // Signs in for the views, shows the static page and loads `list`
    // through its Refresh.
    void showList(const Json &list);
    QString text(const QString &objectName) const { return m_app.textOf(objectName); }
    bool visible(const QString &objectName) const { return m_app.shows(objectName); }
    int rowCount() const
    {
        QQuickItem *rows = m_app.item(QStringLiteral("staticRows"));
        return rows ? rows->property("count").toInt() : -1;
    }

    WindowFixture m_app;
    HomePageController *c = nullptr;
};

void TstStaticIpsPage::initTestCase()
{
    // Expiry times are shown in local time: UTC+9 here, without daylight
    // saving.
    qputenv("TZ", "JST-9");
    QCOMPARE(QDateTime::fromSecsSinceEpoch(kNewYear2030).offsetFromUtc(), 9 * 3600);
    QVERIFY(m_app.start());
    c = m_app.controller();
}

void TstStaticIpsPage::init()
{
    m_app.reset();
    config::saveLoginModel(std::nullopt);
    config::saveIsLogin(false);
    m_app.service().resetReplies();
}

void TstStaticIpsPage::showList(const Json &list)
{
    m_app.service().setReply(kStaticPath, FakeReply::ok(list));
    m_app.showSignedIn(m_app.service().username(), m_app.service().username());
    QVERIFY(m_app.click(QStringLiteral("navItem_4")));
    QTRY_VERIFY(visible(QStringLiteral("staticIPsPage")));
    QVERIFY(!c->showTopBarBalance());
    ToastLog toasts;
    QVERIFY(m_app.click(QStringLiteral("staticRefresh")));
    QTRY_COMPARE(rowCount(), int(list.size()));
    QCOMPARE(toasts.count(FeedbackOverlay::Loading), 1);
}

void TstStaticIpsPage::tableShowsTheListWithItsCells()
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    showList(Json::array({staticIp(QStringLiteral("198.51.100.1"), "US-Texas", now + 36 * kHour),
                          staticIp(QStringLiteral("198.51.100.2"), "gb", now - 10 * kHour),
                          staticIp(QStringLiteral("198.51.100.3"), nullptr, now - 30 * kHour),
                          staticIp(QStringLiteral("198.51.100.4"), "JP-Tokyo", now + 10 * kHour),
                          staticIp(QStringLiteral("198.51.100.5"), "DE", kNewYear2030)}));

    QCOMPARE(withoutBreaks(text(QStringLiteral("staticRow_0_ip"))), QStringLiteral("198.51.100.1"));
    // A drawn latency, not a measured one.
    const int ping = text(QStringLiteral("staticRow_0_ping")).toInt();
    QVERIFY2(ping >= 30 && ping <= 98, qPrintable(text(QStringLiteral("staticRow_0_ping"))));
    // The flag of the code before the first "-", in upper case; the region
    // as it came.
    QCOMPARE(text(QStringLiteral("staticRow_0_flag")), QStringLiteral("\U0001F1FA\U0001F1F8"));
    QCOMPARE(text(QStringLiteral("staticRow_0_region")), QStringLiteral("US-Texas"));
    QCOMPARE(text(QStringLiteral("staticRow_1_flag")), QStringLiteral("\U0001F1EC\U0001F1E7"));
    QCOMPARE(text(QStringLiteral("staticRow_1_region")), QStringLiteral("gb"));
    QVERIFY(!visible(QStringLiteral("staticRow_2_flag")));
    QCOMPARE(text(QStringLiteral("staticRow_2_region")), QString());
    QCOMPARE(text(QStringLiteral("staticRow_0_bindPort")), QString());

    // Usable and the whole days left, truncated toward zero.
    const QList<std::pair<QString, QString>> expected = {
        {"True", "1"}, {"False", "0"}, {"False", "-1"}, {"True", "0"}};
    for (int row = 0; row < expected.size(); ++row) {
        const QString prefix = QStringLiteral("staticRow_%1_").arg(row);
        QCOMPARE(text(prefix + "usable"), expected[row].first);
        QCOMPARE(text(prefix + "days"), expected[row].second);
        QCOMPARE(text(prefix + "daysUnit"), QStringLiteral(" days"));
    }
    QCOMPARE(withoutBreaks(text(QStringLiteral("staticRow_4_expiry"))), QStringLiteral("2030-01-01 09:00"));
    // On the bus each row's description reads its columns under their
    // titles, in column order; what a row lacks is left out.
    QCOMPARE(m_app.accessibleDescription(QStringLiteral("staticRow_0")),
             QStringLiteral("My IP: 198.51.100.1, Ping: %1, Country: US-Texas, Usable: True, Expire Time: %2, "
                            "Days Remaining: 1 days")
                 .arg(ping)
                 .arg(withoutBreaks(text(QStringLiteral("staticRow_0_expiry")))));
    QCOMPARE(m_app.accessibleDescription(QStringLiteral("staticRow_4")),
             QStringLiteral("My IP: 198.51.100.5, Ping: %1, Country: DE, Usable: True, Expire Time: 2030-01-01 09:00, "
                            "Days Remaining: %2 days")
                 .arg(text(QStringLiteral("staticRow_4_ping")), text(QStringLiteral("staticRow_4_days"))));

    // Five IPs, two of them expiring within the week (the expired ones are
    // past, not soon).
    QCOMPARE(text(QStringLiteral("staticCount_value")), QStringLiteral(" 5"));
    QCOMPARE(text(QStringLiteral("staticExpiringCount_value")), QStringLiteral(" 2"));
    QCOMPARE(m_app.item(QStringLiteral("staticCount"))->property("label").toString(),
             QStringLiteral("Number of static residential proxies:"));
    QCOMPARE(m_app.item(QStringLiteral("staticExpiringCount"))->property("label").toString(),
             QStringLiteral("Expiring soon:"));

    // Signed out: no rows, the counts of the last load stay.
    c->setIsLogin(false);
    QTRY_COMPARE(rowCount(), 0);
    QCOMPARE(text(QStringLiteral("staticCount_value")), QStringLiteral(" 5"));
    QCOMPARE(text(QStringLiteral("staticExpiringCount_value")), QStringLiteral(" 2"));
}

void TstStaticIpsPage::expiryFollowsTheTimeZone()
{
    showList(Json::array({staticIp(QStringLiteral("198.51.100.5"), "DE", kNewYear2030)}));
    QCOMPARE(withoutBreaks(text(QStringLiteral("staticRow_0_expiry"))), QStringLiteral("2030-01-01 09:00"));

    // The same list under UTC, once the table is built again.
    qputenv("TZ", "UTC0");
    c->staticIPList()->clear();
    QTRY_COMPARE(rowCount(), 0);
    QVERIFY(m_app.click(QStringLiteral("staticRefresh")));
    QTRY_COMPARE(rowCount(), 1);
    QCOMPARE(withoutBreaks(text(QStringLiteral("staticRow_0_expiry"))), QStringLiteral("2030-01-01 00:00"));
    qputenv("TZ", "JST-9");
}

void TstStaticIpsPage::portForwardListNeedsAStoredLogin_data()
{
    QTest::addColumn<bool>("stored");
    QTest::newRow("login stored, controller signed out") << true;
    QTest::newRow("nothing stored") << false;
}

void TstStaticIpsPage::portForwardListNeedsAStoredLogin()
{
    QFETCH(bool, stored);
    if (stored) {
        config::saveLoginModel(m_app.service().accountLogin());
        config::saveIsLogin(true);
    }
    QVERIFY(m_app.click(QStringLiteral("navItem_4")));
    QTRY_VERIFY(visible(QStringLiteral("staticPortForwardButton")));
    QVERIFY(m_app.click(QStringLiteral("staticPortForwardButton")));
    QCOMPARE(c->showPortForwardList(), stored);
    QCOMPARE(DialogStack::instance().isOpen(QLatin1String(dialogs::kLogin)), !stored);
    // No rows while the controller is signed out.
    QCOMPARE(rowCount(), 0);

    // The one tab changes nothing.
    DialogStack::instance().closeAll();
    c->setShowPortForwardList(false);
    QVERIFY(m_app.click(QStringLiteral("staticTab")));
    QVERIFY(visible(QStringLiteral("staticIPsTable")));
    QCOMPARE(c->staticTab(), 1);
}

void TstStaticIpsPage::everyRowCanBeReachedByKeyboard()
{
    constexpr int kRows = 30;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    Json list = Json::array();
    for (int i = 0; i < kRows; ++i)
        list.push_back(staticIp(QStringLiteral("198.51.100.%1").arg(i + 1), "US", now + (i + 1) * 86400));
    showList(list);
    QQuickItem *rows = m_app.item(QStringLiteral("staticRows"));

    // Tab from the button before it reaches the table.
    QQuickItem *button = m_app.item(QStringLiteral("staticPortForwardButton"));
    button->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(m_app.window(), Qt::Key_Tab);
    QTRY_VERIFY(rows->hasActiveFocus());
    for (int i = 1; i < kRows; ++i)
        QTest::keyClick(m_app.window(), Qt::Key_Down);
    QCOMPARE(rows->property("currentIndex").toInt(), kRows - 1);
    // The last row is scrolled into the table's view.
    QQuickItem *last = m_app.item(QStringLiteral("staticRow_%1").arg(kRows - 1));
    QVERIFY(last);
    const auto lastInView = [&] {
        const QRectF box = last->mapRectToItem(rows, QRectF(0, 0, last->width(), last->height()));
        return box.top() >= -0.5 && box.bottom() <= rows->height() + 0.5;
    };
    QTRY_VERIFY2(lastInView(), "the last row is outside the table's view");
    QVERIFY(visible(QStringLiteral("staticRowsScrollBar")));
    QVERIFY(visible(QStringLiteral("staticRow_29_box_focusRing")));

    // The Menu key opens the port menu of the current row: no range row.
    QTest::keyClick(m_app.window(), Qt::Key_Menu);
    QTRY_VERIFY(c->ipMenuOpen());
    QVERIFY(c->ipMenuHasEntry());
    QVERIFY(!c->ipMenuEntry().showRange);
    QTest::keyClick(m_app.window(), Qt::Key_Escape);
    QTRY_VERIFY(!c->ipMenuOpen());

    // A primary click opens no menu.
    QVERIFY(m_app.click(QStringLiteral("staticRow_0")) || m_app.click(QStringLiteral("staticRow_28")));
    QTest::qWait(50);
    QVERIFY(!c->ipMenuOpen());
}

void TstStaticIpsPage::longListByPageKeys()
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    Json list = Json::array();
    for (int i = 0; i < 120; ++i)
        list.push_back(staticIp(QStringLiteral("198.51.%1.%2").arg(i / 100).arg(i % 100 + 1), "US", now + 86400));
    showList(list);
    const QString walk = m_app.walkByPageKeys(QStringLiteral("staticRows"));
    QVERIFY2(walk.isEmpty(), qPrintable(walk));
}

void TstStaticIpsPage::staticIpBindsThroughTheRowMenu()
{
    qev::test::CoreSession core(m_app, 4);
    QVERIFY(core.start());
    coretest::Microsocks &exit = core.exit;
    coretest::HttpTarget &target = core.target;
    const quint16 begin = core.begin;

    const qint64 now = QDateTime::currentSecsSinceEpoch();
    showList(Json::array({staticIp(QStringLiteral("198.51.100.9"), "GB-London", now + 40 * 86400),
                          staticIp(exit.server(), "US-Texas", now + 20 * 86400)}));

    // The secondary button on the exit's row, then its port.
    ToastLog toasts;
    const QPoint onRow = m_app.centreOf(QStringLiteral("staticRow_1"));
    QTest::mouseMove(m_app.window(), onRow);
    QTest::mouseClick(m_app.window(), Qt::RightButton, {}, onRow);
    QTRY_VERIFY(c->ipMenuOpen());
    QVERIFY(!c->ipMenuEntry().showRange);
    QVERIFY(m_app.click(QStringLiteral("portMenuForwardRow")));
    const QString port = QString::number(begin + 2);
    QTRY_VERIFY(visible(QStringLiteral("portMenuItem_") + port));
    QVERIFY(m_app.click(QStringLiteral("portMenuItem_") + port));
    QTRY_COMPARE_WITH_TIMEOUT(toasts.count(FeedbackOverlay::Success, QStringLiteral("Extract Ip Success")), 1, 10000);

    const coretest::ProcessResult curl = coretest::curlThrough(port.toUShort(), target.url(QStringLiteral("/hello")));
    QCOMPARE(curl.exitCode, 0);
    QCOMPARE(curl.out, QByteArray("hello from target"));
    // The list is reloaded and the row shows its port.
    QTRY_COMPARE(text(QStringLiteral("staticRow_1_bindPort")), port);
    QCOMPARE(text(QStringLiteral("staticRow_0_bindPort")), QString());

    core.stop();
}

void TstStaticIpsPage::windowImages()
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    Json list = Json::array({staticIp(QStringLiteral("203.0.113.10"), "US-California", now + 120 * 86400),
                             staticIp(QStringLiteral("203.0.113.11"), "GB-England", now + 3 * 86400),
                             staticIp(QStringLiteral("203.0.113.12"), "JP-Tokyo", now - 2 * 86400),
                             staticIp(QStringLiteral("203.0.113.13"), "DE-Berlin", now + 45 * 86400),
                             staticIp(QStringLiteral("203.0.113.14"), "SG", now + 6 * 86400),
                             staticIp(QStringLiteral("203.0.113.15"), "CA-Ontario", now + 200 * 86400)});
    showList(list);
    QVERIFY(m_app.savePageInBothThemes(QStringLiteral("static-ips"), 4));
}

QEV_TEST_MAIN(TstStaticIpsPage)
#include "tst_static_ips_page.moc"
