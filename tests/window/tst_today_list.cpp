// The today list page in the started window: its rows with tags, ports and
// states, the offline switch, a refund from a row and from the invalid list
// with the result dialogs, the invalid list's releases, and the port-check
// tip with its result, against the fake service standing in for the service
// and for the proxy core's control API.
#include "test_env.h"
#include "toast_log.h"
#include "window_fixture.h"

#include "common/config.h"
#include "common/macro.h"
#include "lang/translation_mgr.h"
#include "pages/home/controller/home_controller.h"
#include "utils/dialog_stack.h"

#include <QDateTime>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QSignalSpy>

using qev::test::FakeReply;
using qev::test::ToastLog;
using qev::test::WindowFixture;
using Json = nlohmann::ordered_json;

namespace {

const QString kTodayPath = QStringLiteral("/api/get_today_info");
const QString kReturnPath = QStringLiteral("/api/return_ip");

TodayListModel entry(int i, const char *status, std::optional<int> type, qint64 age, const QString &port = {})
{
    TodayListModel e(QStringLiteral("sn-%1").arg(i), QStringLiteral("srv"), QStringLiteral("198.51.100.%1").arg(10 + i),
                     QString::number(QDateTime::currentSecsSinceEpoch() - age), i % 2 ? "GB" : "US",
                     QStringLiteral("ST"), i % 2 ? QStringLiteral("London") : QStringLiteral("New York"),
                     QStringLiteral("1000%1").arg(i));
    e.status = QString::fromLatin1(status);
    e.type = type;
    e.isp = QStringLiteral("AS7922 Comcast");
    if (i != 2)
        e.ping = QString::number(40 + i);
    e.usable = i != 3;
    if (!port.isEmpty()) {
        e.isBind = true;
        e.BindPort = port;
    }
    return e;
}

// Bound and online (both tags), offline and bound (API), online (traffic,
// no ping), offline and not usable.
QList<TodayListModel> sampleList()
{
    return {entry(0, "Online", 4, 600, QStringLiteral("40001")), entry(1, "Offline", 1, 900, QStringLiteral("40002")),
            entry(2, "Online", 3, 1200), entry(3, "Offline", std::nullopt, 5000, QStringLiteral("40004")),
            entry(4, "Online", 2, 40)};
}

} // namespace

class TstTodayList : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void rowsShowTheirEntries();
    void starFollowsEveryFavouritesChange();
    void secondaryPressOnARow();
    void menuOfAVisibleRowActsOnItsEntry();
    void refundFromARow();
    void invalidListReleasesAndRefunds();
    void portCheckTip();
    void longListByPageKeys();
    void columnTitlesReadWhole_data();
    void columnTitlesReadWhole();

private:
    QQuickItem *item(const QString &name) const { return m_app.item(name); }
    QString text(const QString &name) const { return m_app.textOf(name); }
    bool shown(const QString &name) const { return m_app.shows(name); }
    void nextFrame() { m_app.nextFrame(); }
    bool click(const QString &name) { return m_app.clickWhenShown(name); }
    bool save(const QString &name)
    {
        nextFrame();
        return !qev::test::saveWindowImage(m_app.window(), name).isEmpty();
    }
    // Signed in, the today tab open with `list` (the page's own request is
    // held, so the list stays as set).
    void showList(const QList<TodayListModel> &list);
    // The texts under the named item that show only in part (cut with an
    // ellipsis or short of lines), or a note that the window has no such
    // item.
    QStringList cutTexts(const QString &name) const;
    int rowCount() const
    {
        QQuickItem *rows = item(QStringLiteral("todayRows"));
        return rows ? rows->property("count").toInt() : -1;
    }

    WindowFixture m_app;
    HomePageController *c = nullptr;
};

void TstTodayList::initTestCase()
{
    QVERIFY(m_app.start());
    c = m_app.controller();
}

void TstTodayList::init()
{
    m_app.reset();
    m_app.service().resetReplies();
    m_app.service().clearReceived();
    c->setShowOfflineIPs(true);
    // The fake stands in for the proxy core's control API.
    QSettings().setValue(QLatin1String(Macro::kCoreApiPortKey), m_app.service().port());
    c->setLocalAddress(QStringLiteral("127.0.0.1"));
    // Held requests stay held for the whole test, without time-out toasts.
    QSettings().setValue(QLatin1String(Macro::kRequestTimeoutKey), 600000);
    ConfigModel config;
    config.return_ip_time = QStringLiteral("30");
    c->setConfigModel(config);
}

void TstTodayList::cleanup()
{
    TranslationMgr::instance().setLocale(QStringLiteral("en"), {});
    c->setLocalAddress(c->startupLocalAddress);
    // The held list requests end here: the client keeps only a few
    // connections open to one server.
    while (m_app.service().heldCount(kTodayPath) > 0)
        m_app.service().answerHeld(kTodayPath, FakeReply::envelope(1, QStringLiteral("ended")));
    QTest::qWait(50);
}

void TstTodayList::showList(const QList<TodayListModel> &list)
{
    m_app.service().setReply(kTodayPath, FakeReply::hang());
    config::saveLoginModel(m_app.service().accountLogin());
    config::saveIsLogin(true);
    m_app.showSignedIn(m_app.service().username(), m_app.service().username());
    c->ispProxyTopNavigationClick(1, false);
    QVERIFY(click(QStringLiteral("listTypeTab_2")));
    QTRY_COMPARE(c->ispTab(), 2);
    QTRY_VERIFY(m_app.service().heldCount(kTodayPath) >= 1);
    c->todayIpList()->reset(list);
    c->lists().rebuildInvalidList();
    QTRY_COMPARE(rowCount(), list.size());
}

void TstTodayList::rowsShowTheirEntries()
{
    showList(sampleList());
    // Every build of the page asks for the list of the billing in use.
    QCOMPARE(m_app.service().received(kTodayPath).constLast().field(QStringLiteral("type")), QStringLiteral("0"));

    QCOMPARE(text(QStringLiteral("todayRow_0_port_text")), QStringLiteral("40001"));
    QVERIFY(shown(QStringLiteral("todayRow_0_trafficTag")));
    QVERIFY(shown(QStringLiteral("todayRow_0_apiTag")));
    QVERIFY(!shown(QStringLiteral("todayRow_1_trafficTag")));
    QVERIFY(shown(QStringLiteral("todayRow_1_apiTag")));
    QVERIFY(shown(QStringLiteral("todayRow_2_trafficTag")));
    QVERIFY(!shown(QStringLiteral("todayRow_2_apiTag")));
    QVERIFY(!shown(QStringLiteral("todayRow_4_trafficTag")) && !shown(QStringLiteral("todayRow_4_apiTag")));
    QVERIFY(shown(QStringLiteral("todayRow_0_check")));
    QVERIFY(!shown(QStringLiteral("todayRow_2_check")));
    QCOMPARE(text(QStringLiteral("todayRow_2_ping_text")), QStringLiteral("32"));
    QCOMPARE(text(QStringLiteral("todayRow_1_country_flag")), QStringLiteral("\U0001F1EC\U0001F1E7"));
    QCOMPARE(text(QStringLiteral("todayRow_1_country_code")), QStringLiteral("GB"));
    QCOMPARE(text(QStringLiteral("todayRow_0_city_text")).remove(QChar(0x200B)), QStringLiteral("New York"));
    QCOMPARE(text(QStringLiteral("todayRow_0_online_text")), QStringLiteral("Online"));
    QCOMPARE(text(QStringLiteral("todayRow_1_online_text")), QStringLiteral("offline"));
    // "True" on a line that is not online is red.
    QCOMPARE(text(QStringLiteral("todayRow_1_usable_text")), QStringLiteral("True"));
    QCOMPARE(item(QStringLiteral("todayRow_1_usable_text"))->property("color").value<QColor>(), QColor("#ff3b30"));
    QCOMPARE(item(QStringLiteral("todayRow_0_usable_text"))->property("color").value<QColor>(), QColor("#1fb25a"));
    QCOMPARE(text(QStringLiteral("todayRow_0_extractTime_text")),
             QDateTime::fromSecsSinceEpoch(c->todayIpList()->at(0).bind_time.toLongLong()).toString("MM-dd HH:mm:ss"));
    // On the bus each row's description reads its columns under their
    // titles, in column order (the tags have none); what a row lacks is
    // left out.
    QCOMPARE(m_app.accessibleDescription(QStringLiteral("todayRow_0")),
             QStringLiteral("ProxyIP: 198.51.100.10, Traffic API, Ping: 40, Country: US, City: New York, ZIP: 10000, "
                            "ISP: AS7922 Comcast, Extract Time: %1, Port: 40001, Usable: True, Online: Online")
                 .arg(text(QStringLiteral("todayRow_0_extractTime_text"))));
    QCOMPARE(m_app.accessibleDescription(QStringLiteral("todayRow_4")),
             QStringLiteral("ProxyIP: 198.51.100.14, Ping: 44, Country: US, City: New York, ZIP: 10004, "
                            "ISP: AS7922 Comcast, Extract Time: %1, Usable: True, Online: Online")
                 .arg(text(QStringLiteral("todayRow_4_extractTime_text"))));
    // The star follows the favourites by IP alone.
    FavoriteListModel favourite;
    favourite.ip = sampleList()[2].ip;
    favourite.sn = QStringLiteral("another sn");
    c->favoriteIpList()->reset({favourite});
    QTRY_COMPARE(item(QStringLiteral("todayRow_2_star"))->property("text").toString(), QStringLiteral("Unfavorite"));
    QCOMPARE(item(QStringLiteral("todayRow_0_star"))->property("text").toString(), QStringLiteral("Favorite"));

    QVERIFY(m_app.savePageInBothThemes(QStringLiteral("today-list"), 1));

    // A cut cell shows its whole text as the row's tool tip, also here where
    // the cells lie over the row's pointer area with the row's controls.
    const QString isp = QStringLiteral("todayRow_0_isp_text");
    QVERIFY(item(isp)->property("truncated").toBool());
    QVERIFY(m_app.hover(isp));
    QTRY_COMPARE(m_app.shownToolTip().remove(QChar(0x200B)), QStringLiteral("AS7922 Comcast"));
    // (Below the rows.)
    m_app.moveTo(QPoint(700, 600));
    QTRY_VERIFY(m_app.shownToolTip().isEmpty());

    // Offline lines hidden: the online ones in their order, shaded by their
    // visible position; shown again without a request.
    const int requests = m_app.service().received(kTodayPath).size();
    c->setShowOfflineIPs(false);
    QTRY_COMPARE(rowCount(), 3);
    QCOMPARE(text(QStringLiteral("todayRow_1_ip_text")).remove(QChar(0x200B)), sampleList()[2].ip);
    QCOMPARE(item(QStringLiteral("todayRow_1"))->property("index").toInt(), 1);
    c->setShowOfflineIPs(true);
    QTRY_COMPARE(rowCount(), 5);
    QCOMPARE(m_app.service().received(kTodayPath).size(), requests);
    // Signed out: no rows, whatever the list holds.
    c->setIsLogin(false);
    QTRY_COMPARE(rowCount(), 0);
}

void TstTodayList::starFollowsEveryFavouritesChange()
{
    showList(sampleList());
    const auto favourites = [](std::initializer_list<int> rows) {
        QList<FavoriteListModel> list;
        for (int row : rows) {
            FavoriteListModel f;
            f.ip = sampleList()[row].ip;
            f.sn = sampleList()[row].sn;
            list.append(f);
        }
        return list;
    };
    const auto starText = [this](int row) {
        return item(QStringLiteral("todayRow_%1_star").arg(row))->property("text").toString();
    };
    c->favoriteIpList()->reset(favourites({0, 2}));
    QTRY_COMPARE(starText(0), QStringLiteral("Unfavorite"));
    QCOMPARE(starText(2), QStringLiteral("Unfavorite"));
    QCOMPARE(starText(1), QStringLiteral("Favorite"));
    // As many favourites, other IPs (another account's, or one starred and
    // another unstarred between two reloads).
    c->favoriteIpList()->reset(favourites({1, 3}));
    QTRY_COMPARE(starText(1), QStringLiteral("Unfavorite"));
    QCOMPARE(starText(3), QStringLiteral("Unfavorite"));
    QCOMPARE(starText(0), QStringLiteral("Favorite"));
    QCOMPARE(starText(2), QStringLiteral("Favorite"));
    // One row edited in place.
    FavoriteListModel edited = c->favoriteIpList()->at(0);
    edited.ip = sampleList()[4].ip;
    c->favoriteIpList()->set(0, edited);
    QTRY_COMPARE(starText(4), QStringLiteral("Unfavorite"));
    QCOMPARE(starText(1), QStringLiteral("Favorite"));

    // A tap sends the request the star now shows.
    QVERIFY(click(QStringLiteral("todayRow_3_star")));
    QTRY_COMPARE(m_app.service().received(QStringLiteral("/api/del_collect_ip")).size(), 1);
    QCOMPARE(m_app.service().received(QStringLiteral("/api/del_collect_ip"))[0].field(QStringLiteral("ip")),
             sampleList()[3].ip);
    // The favourites reload, and the toast (which holds the pointer) goes.
    QTRY_VERIFY(!m_app.service().received(QStringLiteral("/api/fetch_collect_ips")).isEmpty());
    QTRY_COMPARE(starText(3), QStringLiteral("Favorite"));
    FeedbackOverlay::instance().dismiss();
    QVERIFY(click(QStringLiteral("todayRow_0_star")));
    QTRY_COMPARE(m_app.service().received(QStringLiteral("/api/add_collect_ip")).size(), 1);
    QCOMPARE(m_app.service().received(QStringLiteral("/api/add_collect_ip"))[0].field(QStringLiteral("ip")),
             sampleList()[0].ip);
    QCOMPARE(m_app.service().received(QStringLiteral("/api/del_collect_ip")).size(), 1);
    FeedbackOverlay::instance().dismiss();
}

void TstTodayList::secondaryPressOnARow()
{
    showList(sampleList());
    ToastLog toasts;
    const QPoint offline = m_app.centreOf(QStringLiteral("todayRow_1_ping"));
    QTest::mouseClick(m_app.window(), Qt::RightButton, {}, offline);
    QTRY_COMPARE(toasts.count(FeedbackOverlay::Error, QStringLiteral("Line expired")), 1);
    QVERIFY(!c->ipMenuOpen());
    FeedbackOverlay::instance().dismiss();
    // A primary press says nothing.
    QTest::mouseClick(m_app.window(), Qt::LeftButton, {}, offline);
    QTest::qWait(50);
    QCOMPARE(toasts.count(FeedbackOverlay::Error), 1);
    const QPoint online = m_app.centreOf(QStringLiteral("todayRow_0_ping"));
    QTest::mouseClick(m_app.window(), Qt::RightButton, {}, online);
    QTRY_VERIFY(c->ipMenuOpen());
    c->closeIpMenu();
}

void TstTodayList::menuOfAVisibleRowActsOnItsEntry()
{
    // Offline lines hidden: the visible rows are the online lines 0, 2 and
    // 4.  Each row's menu is that row's own line: a port chosen in it binds
    // that line's IP and sn.
    m_app.service().setReply(QStringLiteral("/api/set_port_session"), FakeReply::envelope(1, QStringLiteral("not here")));
    showList(sampleList());
    c->setShowOfflineIPs(false);
    QTRY_COMPARE(rowCount(), 3);
    nextFrame();
    const QList<TodayListModel> online{sampleList()[0], sampleList()[2], sampleList()[4]};
    ToastLog toasts;
    for (int row = 0; row < online.size(); ++row) {
        const QPoint at = m_app.centreOf(QStringLiteral("todayRow_%1_ping").arg(row));
        QTest::mouseClick(m_app.window(), Qt::RightButton, {}, at);
        QTRY_VERIFY2(c->ipMenuOpen(), qPrintable(QStringLiteral("no menu on row %1").arg(row)));
        QCOMPARE(toasts.count(FeedbackOverlay::Error, QStringLiteral("Line expired")), 0);
        c->choosePort(QStringLiteral("40010"));
        QTRY_COMPARE(m_app.service().received(QStringLiteral("/api/set_port_session")).size(), row + 1);
        const qev::test::ReceivedRequest bind = m_app.service().received(QStringLiteral("/api/set_port_session")).constLast();
        QCOMPARE(bind.field(QStringLiteral("client_ip")), online[row].ip);
        QCOMPARE(bind.field(QStringLiteral("sn")), online[row].sn);
        QTRY_VERIFY(!FeedbackOverlay::instance().loading());
        FeedbackOverlay::instance().dismiss();
    }
}

void TstTodayList::refundFromARow()
{
    showList(sampleList());
    m_app.service().setReply(kReturnPath, FakeReply::ok({{"ipNum", 5}}));

    // Inside the window: the request, then the success dialog with 4 -> 5.
    QVERIFY(click(QStringLiteral("todayRow_1_apply")));
    QTRY_COMPARE(DialogStack::instance().topName(), QStringLiteral("ReturnIPSuccessWidget"));
    QTRY_COMPARE(text(QStringLiteral("returnIpSuccess_balance")), QStringLiteral("4 -> 5"));
    const QList<qev::test::ReceivedRequest> sent = m_app.service().received(kReturnPath);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].field(QStringLiteral("ip")), sampleList()[1].ip);
    QCOMPARE(text(QStringLiteral("returnIpSuccess_title")), QStringLiteral("Application Successful !"));
    QVERIFY(save(QStringLiteral("refund-success-light.png")));
    // A tap outside stays; "ok" closes.
    m_app.clickAt(QPoint(20, 20));
    QTest::qWait(50);
    QCOMPARE(DialogStack::instance().topName(), QStringLiteral("ReturnIPSuccessWidget"));
    QVERIFY(click(QStringLiteral("returnIpSuccess_ok")));
    QTRY_COMPARE(DialogStack::instance().topName(), QString());

    // Past the window, and an online line: the failure dialog, no request.
    for (const char *row : {"todayRow_3_apply", "todayRow_0_apply"}) {
        QVERIFY(click(QString::fromLatin1(row)));
        QTRY_COMPARE(DialogStack::instance().topName(), QStringLiteral("ReturnIPFailedWidget"));
        QCOMPARE(m_app.service().received(kReturnPath).size(), 1);
        QCOMPARE(text(QStringLiteral("returnIpFailed_reason")),
                 QStringLiteral("The IP you appealed does’t meet the refund requirements."));
        if (QString::fromLatin1(row) == u"todayRow_0_apply") {
            c->setIsDark(true);
            QVERIFY(save(QStringLiteral("refund-failed-dark.png")));
            c->setIsDark(false);
        }
        QTest::keyClick(m_app.window(), Qt::Key_Escape);
        QTest::qWait(50);
        QCOMPARE(DialogStack::instance().topName(), QStringLiteral("ReturnIPFailedWidget"));
        QVERIFY(click(QStringLiteral("returnIpFailed_ok")));
        QTRY_COMPARE(DialogStack::instance().topName(), QString());
    }
}

void TstTodayList::invalidListReleasesAndRefunds()
{
    qev::test::FakeService &fake = m_app.service();
    fake.setReply(QStringLiteral("/api/del_port_session"), FakeReply::envelope(0, QStringLiteral("success")));
    fake.setReply(QStringLiteral("/api/freed_proxy_port"), FakeReply::envelope(0, QStringLiteral("success")));
    fake.setReply(kReturnPath, FakeReply::ok({{"ipNum", 8}}));
    showList(sampleList());
    QCOMPARE(c->invalidIpList()->count(), 2);
    // Nothing of the port table is bound here: the bound count reads 0.
    c->setShowInvalidList(true);
    QTRY_VERIFY(shown(QStringLiteral("invalidRow_1")));
    QCOMPARE(text(QStringLiteral("invalidListInvalidCount")), QStringLiteral("2"));
    QCOMPARE(text(QStringLiteral("invalidRow_0_port")), QStringLiteral("40002"));
    QCOMPARE(text(QStringLiteral("invalidRow_1_ip")), sampleList()[3].ip);
    // Its description reads the row's columns under their titles.
    QCOMPARE(m_app.accessibleDescription(QStringLiteral("invalidRow_0")),
             QStringLiteral("Invalid time: %1, Port: 40002, Bind IP: %2")
                 .arg(text(QStringLiteral("invalidRow_0_time")), sampleList()[1].ip));
    QCOMPARE(item(QStringLiteral("invalidRow_0_free"))->property("text").toString(), QStringLiteral("Free"));
    QCOMPARE(item(QStringLiteral("invalidRow_0_return"))->property("text").toString(), QStringLiteral("Reture IP"));
    QVERIFY(m_app.savePageInBothThemes(QStringLiteral("invalid-list"), 1));
    c->setShowInvalidList(true);
    QTRY_VERIFY(shown(QStringLiteral("invalidRow_1")));

    // "Reture IP": inside the window granted, past it refused unsent.
    QVERIFY(click(QStringLiteral("invalidRow_0_return")));
    QTRY_COMPARE(DialogStack::instance().topName(), QStringLiteral("ReturnIPSuccessWidget"));
    QTRY_COMPARE(text(QStringLiteral("returnIpSuccess_balance")), QStringLiteral("7 -> 8"));
    QVERIFY(click(QStringLiteral("returnIpSuccess_ok")));
    QTRY_COMPARE(DialogStack::instance().topName(), QString());
    QVERIFY(click(QStringLiteral("invalidRow_1_return")));
    QTRY_COMPARE(DialogStack::instance().topName(), QStringLiteral("ReturnIPFailedWidget"));
    QCOMPARE(fake.received(kReturnPath).size(), 1);
    QVERIFY(click(QStringLiteral("returnIpFailed_ok")));
    QTRY_COMPARE(DialogStack::instance().topName(), QString());

    // "Free" releases the row's port, then the today list reloads.
    FeedbackOverlay::instance().dismiss();
    fake.clearReceived();
    const int held = fake.heldCount(kTodayPath);
    QVERIFY(click(QStringLiteral("invalidRow_0_free")));
    QTRY_COMPARE(fake.received(QStringLiteral("/api/del_port_session")).size(), 1);
    QCOMPARE(fake.received(QStringLiteral("/api/del_port_session"))[0].field(QStringLiteral("port")),
             QStringLiteral("40002"));
    QTRY_VERIFY(fake.heldCount(kTodayPath) > held);
    QTRY_COMPARE(text(QStringLiteral("invalidListInvalidCount")), QStringLiteral("1"));
    // "Free All": no invalid port left, the empty state.
    QVERIFY(click(QStringLiteral("invalidListFreeAll")));
    QTRY_COMPARE(fake.received(QStringLiteral("/api/freed_proxy_port")).size(), 1);
    QTRY_COMPARE(text(QStringLiteral("invalidListInvalidCount")), QStringLiteral("0"));
    QTRY_VERIFY(shown(QStringLiteral("invalidListEmpty")));
    QVERIFY(shown(QStringLiteral("invalidListFreeAll")));
    QVERIFY(click(QStringLiteral("invalidListClose")));
    QTRY_VERIFY(!c->showInvalidList());
}

void TstTodayList::portCheckTip()
{
    qev::test::FakeService &fake = m_app.service();
    fake.setReply(QStringLiteral("/api/check_port_status"), FakeReply::hang());
    showList(sampleList());
    QVERIFY(click(QStringLiteral("todayRow_0_check")));
    QTRY_VERIFY(shown(QStringLiteral("portCheckTip")));
    QTRY_COMPARE(fake.heldCount(QStringLiteral("/api/check_port_status")), 1);
    QCOMPARE(fake.received(QStringLiteral("/api/check_port_status"))[0].field(QStringLiteral("port")),
             QStringLiteral("40001"));
    QCOMPARE(text(QStringLiteral("portCheckTipText")), QStringLiteral("Detecting, please wait..."));
    QVERIFY(save(QStringLiteral("port-check-tip-light.png")));
    fake.answerHeld(QStringLiteral("/api/check_port_status"), FakeReply::envelope(0, QStringLiteral("success")));
    QTRY_COMPARE(text(QStringLiteral("portCheckTipText")), QStringLiteral("The network proxy is successfully used."));
    QVERIFY(click(QStringLiteral("portCheckTipOk")));
    QTRY_VERIFY(!c->showTip());

    // A failed check ends with its failure, never with success.
    QVERIFY(click(QStringLiteral("todayRow_0_check")));
    QTRY_COMPARE(fake.heldCount(QStringLiteral("/api/check_port_status")), 1);
    QTRY_COMPARE(text(QStringLiteral("portCheckTipText")), QStringLiteral("Detecting, please wait..."));
    fake.answerHeld(QStringLiteral("/api/check_port_status"), FakeReply::envelope(1, QStringLiteral("exit down")));
    QTRY_COMPARE(text(QStringLiteral("portCheckTipText")), QStringLiteral("Failed: exit down"));
    // (The request layer's error toast holds the pointer while it shows.)
    FeedbackOverlay::instance().dismiss();
    QVERIFY(click(QStringLiteral("portCheckTipClose")));
    QTRY_VERIFY(!c->showTip());

    // The result card nothing opens, shown by hand for its look.
    c->setIsDark(true);
    c->setShowPortCheckSuccess(true);
    QTRY_VERIFY(shown(QStringLiteral("portCheckResult")));
    QVERIFY(save(QStringLiteral("port-check-result-dark.png")));
    QVERIFY(click(QStringLiteral("portCheckResultOk")));
    QTRY_VERIFY(!c->showPortCheckSuccess());
    c->setIsDark(false);
}

QStringList TstTodayList::cutTexts(const QString &name) const
{
    QQuickItem *root = item(name);
    if (!root || !root->isVisible())
        return {QStringLiteral("(no %1)").arg(name)};
    QStringList cut;
    QList<QQuickItem *> pending{root};
    while (!pending.isEmpty()) {
        QQuickItem *next = pending.takeFirst();
        if (!next->isVisible())
            continue;
        pending += next->childItems();
        if (next->metaObject()->indexOfProperty("truncated") >= 0 && next->property("truncated").toBool())
            cut << next->property("text").toString();
    }
    return cut;
}

void TstTodayList::longListByPageKeys()
{
    QList<TodayListModel> list;
    for (int i = 0; i < 120; ++i)
        list << entry(i, "Online", 2, 60 + i);
    showList(list);
    const QString walk = m_app.walkByPageKeys(QStringLiteral("todayRows"));
    QVERIFY2(walk.isEmpty(), qPrintable(walk));
}

void TstTodayList::columnTitlesReadWhole_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("country");
    QTest::newRow("en") << "en" << "";
    QTest::newRow("zh_tw") << "zh" << "tw";
    QTest::newRow("vi") << "vi" << "";
    QTest::newRow("id") << "id" << "";
}

void TstTodayList::columnTitlesReadWhole()
{
    QFETCH(QString, language);
    QFETCH(QString, country);
    TranslationMgr::instance().setLocale(language, country);
    showList(sampleList());
    QCOMPARE(m_app.window()->size(), QSize(1200, 720));
    const auto checkHeader = [this](const QString &header) {
        nextFrame();
        const QStringList cut = cutTexts(header);
        QVERIFY2(cut.isEmpty(), qPrintable(header + QLatin1String(": ") + cut.join(QLatin1String(" | "))));
    };
    checkHeader(QStringLiteral("sortTodayListWidget"));
    // A row's status ends clear of its "Check" button, whose label reads whole.
    for (int row = 0; row < int(sampleList().size()); ++row) {
        const QString name = QStringLiteral("todayRow_%1").arg(row);
        QQuickItem *status = item(name + QStringLiteral("_online_text"));
        QQuickItem *check = item(name + QStringLiteral("_check"));
        QVERIFY2(status && check, qPrintable(name));
        if (!check->isVisible())
            continue;
        QCOMPARE(cutTexts(name + QStringLiteral("_check")), QStringList());
        const qreal statusEnd = status->mapToScene({status->property("contentWidth").toReal(), 0}).x();
        QVERIFY2(statusEnd + 4 <= check->mapToScene({0, 0}).x(), qPrintable(name));
    }
    QVERIFY(save(QStringLiteral("today-list-%1.png").arg(QTest::currentDataTag())));
    QVERIFY(click(QStringLiteral("listTypeTab_1")));
    QTRY_COMPARE(c->ispTab(), 1);
    checkHeader(QStringLiteral("sortProxyListWidget"));
    QVERIFY(click(QStringLiteral("listTypeTab_3")));
    QTRY_COMPARE(c->ispTab(), 3);
    checkHeader(QStringLiteral("sortFavoriteListWidget"));
    c->setShowPortForwardList(true);
    checkHeader(QStringLiteral("portForwardListHeader"));
    c->setShowPortForwardList(false);
    c->setShowInvalidList(true);
    QTRY_VERIFY(shown(QStringLiteral("invalidRow_1")));
    checkHeader(QStringLiteral("invalidListHeader"));
    c->setShowInvalidList(false);
    c->leftNavigationViewModel()->leftNavigationClick(LeftNavigationViewModel::Static);
    QTRY_VERIFY(shown(QStringLiteral("staticHeader")));
    checkHeader(QStringLiteral("staticHeader"));
    // The bottom bar's help icon is named in the language too.
    c->leftNavigationViewModel()->leftNavigationClick(LeftNavigationViewModel::Rotating);
    QTRY_VERIFY(shown(QStringLiteral("lanHelpButton")));
    if (language != u"en")
        QCOMPARE_NE(item(QStringLiteral("lanHelpButton"))->property("text").toString(), QStringLiteral("LAN help"));
}

QEV_TEST_MAIN(TstTodayList)
#include "tst_today_list.moc"
