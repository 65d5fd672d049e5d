// The proxy line list page and the port-forward list in the started window:
// the service's lines masked and in their columns, sorted by the header, the
// complete flag by the reply's size, pull-to-refresh, the scroll position
// across page rebuilds, the keyboard, and a line bound from the row's menu
// and carried by curl through the proxy core in process to a microsocks
// exit; then the overlay copies and frees that port.
#include "test_env.h"
#include "toast_log.h"
#include "window_fixture.h"

#include "core_session.h"

#include "common/config.h"
#include "pages/home/controller/home_controller.h"
#include "plugin/s5_proxy_plugin.h"
#include "utils/feedback_overlay.h"
#include "store/local_storage.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>

#include <QCoroTask>

using qev::test::FakeReply;
using qev::test::ToastLog;
using qev::test::WindowFixture;
using Json = nlohmann::ordered_json;

namespace {

const QString kLinePath = QStringLiteral("/i/get_line_list");
const QString kTodayPath = QStringLiteral("/api/get_today_info");

Json line(const QString &ip, const char *country, const char *state, const char *city)
{
    return {{"ip", ip.toStdString()}, {"country", country}, {"state", state}, {"city", city},
            {"sn", "sn-" + ip.toStdString()}, {"server", "server"}, {"isp", "Comcast Cable"}, {"postal", "10001"}};
}

Json lines(int count)
{
    Json out = Json::array();
    for (int i = 0; i < count; ++i)
        out.push_back(line(QStringLiteral("203.0.%1.%2").arg(i / 200).arg(i % 200 + 1), "US", "NY", "New York"));
    return out;
}

QString withoutBreaks(QString text) { return text.remove(QChar(0x200B)); }

// Records a proxy-list binding of `port` in the stored port table.
QList<PortForwardModel> bind(const QString &port, const QString &ip, const QString &country = {},
                             const QString &city = {})
{
    return local_storage::updatePortForwardList(1, port, ip, city.isEmpty() ? std::nullopt : std::optional(city),
                                                country.isEmpty() ? std::nullopt : std::optional(country));
}

} // namespace

class TstProxyList : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void rowsShowTheLinesMaskedInTheirColumns();
    void cutCellTextsShowTheirWholeTextOnHover();
    void headerSortsAndTheMenuFollowsTheRowsLine();
    void completeFlagFollowsTheReplySize_data();
    void completeFlagFollowsTheReplySize();
    void pullingReloadsOnlyWhileSignedIn();
    void scrollPositionOutlivesThePage();
    void rowsByKeyboardAndAPrimaryClickOpensNothing();
    void longListByPageKeys();
    void portForwardListRowsAndCopies();
    void releaseReloadsTheTodayListAfterItsAnswer();
    void boundLineCarriesCurlAndTheOverlayFreesIt();
    void windowImages();

private:
    // Signed in (holders and stored login), the proxy list shown with the
    // reply `list` loaded through the controller.
    void showList(const Json &list);
    QString text(const QString &name) const { return withoutBreaks(m_app.textOf(name)); }
    bool visible(const QString &name) const { return m_app.shows(name); }
    QQuickItem *rows() const { return m_app.item(QStringLiteral("proxyRows")); }
    int rowCount() const { return rows() ? rows()->property("count").toInt() : -1; }
    void nextFrame()
    {
        QSignalSpy drawn(m_app.window(), &QQuickWindow::frameSwapped);
        m_app.window()->update();
        QTRY_VERIFY(drawn.count() > 0);
    }
    // Pulls the list down by `distance` with the pointer and lets go.
    void pull(int distance);
    void openOverlay();

    WindowFixture m_app;
    HomePageController *c = nullptr;
};

void TstProxyList::initTestCase()
{
    QVERIFY(m_app.start());
    c = m_app.controller();
}

void TstProxyList::init()
{
    m_app.reset();
    m_app.service().resetReplies();
    m_app.service().clearReceived();
    c->setProxyListFilter(FilterModel());
    c->setProxyListScrollController(0);
    c->proxyLineList()->clear();
    local_storage::freePortForwardList();
    c->portForwardList()->reset(local_storage::updateSetPort());
    c->ispProxyTopNavigationClick(1, false);
    QTRY_VERIFY(m_app.item(QStringLiteral("linePage_1")));
    config::saveLoginModel(std::nullopt);
    config::saveIsLogin(false);
}

void TstProxyList::showList(const Json &list)
{
    m_app.service().setReply(kLinePath, FakeReply::ok(list));
    config::saveLoginModel(m_app.service().accountLogin());
    config::saveIsLogin(true);
    m_app.showSignedIn(m_app.service().username(), m_app.service().username());
    const int asked = m_app.service().received(kLinePath).size();
    c->loadLineList();
    QTRY_COMPARE(m_app.service().received(kLinePath).size(), asked + 1);
    QTRY_COMPARE(rowCount(), int(list.size()));
    nextFrame();
}

void TstProxyList::pull(int distance)
{
    QQuickItem *list = rows();
    QVERIFY(list);
    const QPoint top = list->mapToScene(QPointF(list->width() / 2, 30)).toPoint();
    QTest::mousePress(m_app.window(), Qt::LeftButton, {}, top);
    for (int step = 1; step <= 12; ++step) {
        QTest::qWait(16);
        QTest::mouseMove(m_app.window(), top + QPoint(0, distance * step / 12));
    }
    QTest::mouseRelease(m_app.window(), Qt::LeftButton, {}, top + QPoint(0, distance));
}

void TstProxyList::openOverlay()
{
    QVERIFY(m_app.click(QStringLiteral("portForwardListButton")));
    QTRY_VERIFY(visible(QStringLiteral("portForwardListPanel")));
    nextFrame();
}

void TstProxyList::rowsShowTheLinesMaskedInTheirColumns()
{
    Json list = Json::array({line(QStringLiteral("203.0.113.7"), "US", "Texas", "Austin"),
                             line(QStringLiteral("10.1.2"), "gb", "England", "London"),
                             line(QStringLiteral("10.1"), "DE", "Berlin", "Berlin"),
                             line(QStringLiteral("nodots"), "JP", "Tokyo", "Tokyo")});
    list[1].erase("postal");
    list[1].erase("isp");
    showList(list);

    QCOMPARE(text(QStringLiteral("proxyRow_0_ip_text")), QStringLiteral("203.0.***.***"));
    QCOMPARE(text(QStringLiteral("proxyRow_1_ip_text")), QStringLiteral("10.1.***.***"));
    QCOMPARE(text(QStringLiteral("proxyRow_2_ip_text")), QStringLiteral("10.1"));
    QCOMPARE(text(QStringLiteral("proxyRow_3_ip_text")), QStringLiteral("nodots"));
    // The controller draws every ping.
    const int ping = text(QStringLiteral("proxyRow_0_ping_text")).toInt();
    QVERIFY2(ping >= 30 && ping <= 98, qPrintable(text(QStringLiteral("proxyRow_0_ping_text"))));
    // A lower-case code has the same flag; the code stands as it came.
    QCOMPARE(text(QStringLiteral("proxyRow_1_country_flag")), QStringLiteral("\U0001F1EC\U0001F1E7"));
    QCOMPARE(text(QStringLiteral("proxyRow_1_country_code")), QStringLiteral("gb"));
    QCOMPARE(text(QStringLiteral("proxyRow_0_state_text")), QStringLiteral("Texas"));
    QCOMPARE(text(QStringLiteral("proxyRow_0_city_text")), QStringLiteral("Austin"));
    QCOMPARE(text(QStringLiteral("proxyRow_0_zip_text")), QStringLiteral("10001"));
    QCOMPARE(text(QStringLiteral("proxyRow_0_isp_text")), QStringLiteral("Comcast Cable"));
    QCOMPARE(text(QStringLiteral("proxyRow_1_zip_text")), QString());
    QCOMPARE(text(QStringLiteral("proxyRow_1_isp_text")), QString());
    // Named on the accessibility bus by the shown IP and the place.
    QCOMPARE(m_app.item(QStringLiteral("proxyRow_0"))->property("accessibleName").toString(),
             QStringLiteral("203.0.***.***, US, Texas, Austin"));
    // Its description reads every column under its title, in column order;
    // a column that shows nothing is left out.
    QCOMPARE(m_app.accessibleDescription(QStringLiteral("proxyRow_0")),
             QStringLiteral("ProxyIP: 203.0.***.***, Ping: %1, Country: US, State: Texas, City: Austin, ZIP: 10001, "
                            "ISP: Comcast Cable")
                 .arg(ping));
    QCOMPARE(m_app.accessibleDescription(QStringLiteral("proxyRow_1")),
             QStringLiteral("ProxyIP: 10.1.***.***, Ping: %1, Country: gb, State: England, City: London")
                 .arg(text(QStringLiteral("proxyRow_1_ping_text"))));

    // A line without a ping shows "32"; rows 0 and 1 differ in shade in
    // both themes, and the theme restyles the rows.
    QList<LineModel> noPing = c->proxyLineList()->items();
    noPing[2].ping.reset();
    c->proxyLineList()->reset(noPing);
    QTRY_COMPARE(text(QStringLiteral("proxyRow_2_ping_text")), QStringLiteral("32"));
    const auto shade = [&](int row) {
        return m_app.item(QStringLiteral("proxyRow_%1_box").arg(row))->property("color").value<QColor>();
    };
    const QColor lightEven = shade(0);
    QVERIFY(shade(0) != shade(1));
    QCOMPARE(shade(2), shade(0));
    c->setIsDark(true);
    QTRY_VERIFY(shade(0) != lightEven);
    QVERIFY(shade(0) != shade(1));
    c->setIsDark(false);

    // Signed out: no rows, although the controller keeps its lines; the
    // filter block and the header stay.
    c->setIsLogin(false);
    QTRY_COMPARE(rowCount(), 0);
    QCOMPARE(c->proxyLineList()->count(), 4);
    QVERIFY(visible(QStringLiteral("sortProxyListWidget")));
    QVERIFY(visible(QStringLiteral("countryBox")));
}

void TstProxyList::cutCellTextsShowTheirWholeTextOnHover()
{
    const QString city = QStringLiteral("Llanfairpwllgwyngyllgogerychwyrndrobwllllantysiliogogogoch");
    const QString isp = QStringLiteral("Comcast Cable Communications Holdings of Greater Philadelphia");
    Json list = Json::array({line(QStringLiteral("203.0.113.7"), "US", "Texas", city.toUtf8().constData()),
                             line(QStringLiteral("203.0.113.8"), "GB", "England", "London")});
    list[0]["isp"] = isp.toStdString();
    showList(list);
    QVERIFY(m_app.item(QStringLiteral("proxyRow_0_city_text"))->property("truncated").toBool());
    QVERIFY(m_app.item(QStringLiteral("proxyRow_0_isp_text"))->property("truncated").toBool());
    QVERIFY(m_app.shownToolTip().isEmpty());

    // The row's one tool tip follows the pointer from cut cell to cut cell.
    QVERIFY(m_app.hover(QStringLiteral("proxyRow_0_isp_text")));
    QTRY_COMPARE(withoutBreaks(m_app.shownToolTip()), isp);
    QVERIFY(m_app.hover(QStringLiteral("proxyRow_0_city_text")));
    QTRY_COMPARE(m_app.shownToolTip(), city);
    // A cell that fits shows none, in this row or the next.
    for (const QString &fits : {QStringLiteral("proxyRow_0_state_text"), QStringLiteral("proxyRow_1_isp_text")}) {
        QVERIFY(m_app.hover(fits));
        QTRY_VERIFY2(m_app.shownToolTip().isEmpty(), qPrintable(fits));
        QTest::qWait(700);
        QVERIFY2(m_app.shownToolTip().isEmpty(), qPrintable(fits));
    }
    // Back on a cut one, then off the rows.
    QVERIFY(m_app.hover(QStringLiteral("proxyRow_0_city_text")));
    QTRY_COMPARE(m_app.shownToolTip(), city);
    m_app.moveTo(WindowFixture::emptyGround());
    QTRY_VERIFY(m_app.shownToolTip().isEmpty());
}

void TstProxyList::headerSortsAndTheMenuFollowsTheRowsLine()
{
    showList(Json::array({line(QStringLiteral("198.51.100.2"), "US", "Texas", "Austin"),
                          line(QStringLiteral("198.51.100.1"), "GB", "England", "London"),
                          line(QStringLiteral("198.51.100.3"), "DE", "Berlin", "Berlin")}));
    // The country column, ascending: DE, GB, US.
    QVERIFY(m_app.click(QStringLiteral("proxyHeader_3")));
    QTRY_COMPARE(text(QStringLiteral("proxyRow_0_country_code")), QStringLiteral("DE"));
    QCOMPARE(text(QStringLiteral("proxyRow_1_country_code")), QStringLiteral("GB"));
    QCOMPARE(text(QStringLiteral("proxyRow_2_country_code")), QStringLiteral("US"));
    nextFrame();

    // The secondary button on the first row offers the menu for DE's line:
    // the bind request carries that line's IP.
    const QPoint onRow = m_app.centreOf(QStringLiteral("proxyRow_0"));
    QTest::mouseMove(m_app.window(), onRow);
    QTest::mouseClick(m_app.window(), Qt::RightButton, {}, onRow);
    QTRY_VERIFY(c->ipMenuOpen());
    QVERIFY(c->ipMenuEntry().showRange);
    const QString port = c->portForwardList()->at(0).port;
    m_app.service().clearReceived();
    c->choosePort(port);
    QTRY_VERIFY(!c->ipMenuOpen());
    // (No core runs here: the bind fails after the balance check, and
    // nothing is recorded.)
    QTRY_VERIFY(!FeedbackOverlay::instance().loading());
    QVERIFY(!c->portForwardList()->at(0).isBound());
    FeedbackOverlay::instance().dismiss();

    // A reload clears the sort: the service's order again.
    c->loadLineList();
    QTRY_COMPARE(text(QStringLiteral("proxyRow_0_country_code")), QStringLiteral("US"));
}

void TstProxyList::completeFlagFollowsTheReplySize_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("complete");
    QTest::newRow("none") << 0 << true;
    QTest::newRow("99 lines") << 99 << true;
    QTest::newRow("100 lines") << 100 << false;
}

void TstProxyList::completeFlagFollowsTheReplySize()
{
    QFETCH(int, count);
    QFETCH(bool, complete);
    showList(lines(count));
    QTRY_COMPARE(c->lineListComplete(), complete);
    QCOMPARE(rowCount(), count);
    // Reaching the end loads nothing more; the paging state waits until
    // the list's loading flag (the complete flag) is given false again,
    // which a reload does first.
    QObject *paging = m_app.item(QStringLiteral("proxyListLazyView"))->property("paging").value<QObject *>();
    QVERIFY(paging);
    if (count > 0) {
        const int asked = m_app.service().received(kLinePath).size();
        QMetaObject::invokeMethod(rows(), "positionViewAtEnd");
        QTRY_COMPARE(paging->property("statusText").toString(), QStringLiteral("LoadingStatus.LOADING"));
        QTest::qWait(100);
        QCOMPARE(m_app.service().received(kLinePath).size(), asked);
        c->loadLineList();
        QTRY_COMPARE(m_app.service().received(kLinePath).size(), asked + 1);
        QTRY_COMPARE(c->lineListComplete(), complete);
        // (A reply of 100 leaves the flag false as the request set it: the
        // reply's new lines are what makes the state stable again.)
        QTRY_COMPARE(paging->property("statusText").toString(), QStringLiteral("LoadingStatus.STABLE"));
    }
}

void TstProxyList::pullingReloadsOnlyWhileSignedIn()
{
    showList(lines(5));
    const int asked = m_app.service().received(kLinePath).size();
    m_app.service().setReply(kLinePath, FakeReply::ok(lines(3)));
    ToastLog toasts;
    pull(200);
    QTRY_COMPARE(m_app.service().received(kLinePath).size(), asked + 1);
    QTRY_COMPARE(rowCount(), 3);
    // No indicator, no toast.
    QCOMPARE(toasts.count(FeedbackOverlay::Loading), 0);
    QCOMPARE(toasts.lastText(), QString());
    // A short pull is no refresh.
    QTRY_VERIFY(!rows()->property("moving").toBool());
    pull(30);
    QTest::qWait(300);
    QCOMPARE(m_app.service().received(kLinePath).size(), asked + 1);

    // Signed out: nothing is sent.
    c->setIsLogin(false);
    QTRY_COMPARE(rowCount(), 0);
    QTRY_VERIFY(!rows()->property("moving").toBool());
    pull(200);
    QTest::qWait(300);
    QCOMPARE(m_app.service().received(kLinePath).size(), asked + 1);
}

void TstProxyList::scrollPositionOutlivesThePage()
{
    showList(lines(60));
    QQuickItem *list = rows();
    QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, 30), Q_ARG(int, 1 /* ListView.Beginning */));
    QTRY_VERIFY(c->proxyListScrollController() > 1000);
    const qreal kept = c->proxyListScrollController();

    // Another list type and back: the new page finds the same place.
    c->ispProxyTopNavigationClick(2, false);
    QTRY_VERIFY(!m_app.item(QStringLiteral("linePage_1")));
    c->ispProxyTopNavigationClick(1, false);
    QTRY_VERIFY(rows());
    QTRY_COMPARE(rows()->property("contentY").toReal() - rows()->property("originY").toReal(), kept);
    QCOMPARE(c->proxyListScrollController(), kept);
}

void TstProxyList::rowsByKeyboardAndAPrimaryClickOpensNothing()
{
    showList(lines(30));
    // Tab from the last control of the filter block reaches the list.
    QQuickItem *list = rows();
    list->nextItemInFocusChain(false)->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(m_app.window(), Qt::Key_Tab);
    QTRY_VERIFY(list->hasActiveFocus());
    // (Presses past the last row stay on it.)
    for (int i = 0; i < 32; ++i)
        QTest::keyClick(m_app.window(), Qt::Key_Down);
    QCOMPARE(list->property("currentIndex").toInt(), 29);
    QTRY_VERIFY(visible(QStringLiteral("proxyRow_29_box_focusRing")));

    // Shift+F10 and the Menu key open the current row's port menu.
    QTest::keyClick(m_app.window(), Qt::Key_F10, Qt::ShiftModifier);
    QTRY_VERIFY(c->ipMenuOpen());
    QTest::keyClick(m_app.window(), Qt::Key_Escape);
    QTRY_VERIFY(!c->ipMenuOpen());
    list->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(m_app.window(), Qt::Key_Menu);
    QTRY_VERIFY(c->ipMenuOpen());
    QTest::keyClick(m_app.window(), Qt::Key_Escape);
    QTRY_VERIFY(!c->ipMenuOpen());

    // A primary click on a row opens nothing.
    nextFrame();
    QMetaObject::invokeMethod(list, "positionViewAtBeginning");
    nextFrame();
    QVERIFY(m_app.click(QStringLiteral("proxyRow_1")));
    QTest::qWait(50);
    QVERIFY(!c->ipMenuOpen());
}

void TstProxyList::longListByPageKeys()
{
    showList(lines(1000));
    QObject *paging = m_app.item(QStringLiteral("proxyListLazyView"))->property("paging").value<QObject *>();
    QCOMPARE(paging->property("statusText").toString(), QStringLiteral("LoadingStatus.STABLE"));
    // One press a move: End reaches the 1,000th line, Home the first.
    const QString walk = m_app.walkByPageKeys(QStringLiteral("proxyRows"));
    QVERIFY2(walk.isEmpty(), qPrintable(walk));
    // Reaching the end by key is reaching it as by the arrows: the lazily
    // loading view had its end.
    QCOMPARE(paging->property("statusText").toString(), QStringLiteral("LoadingStatus.LOADING"));
    // The position the keys left is the one the controller keeps.
    QTest::keyClick(m_app.window(), Qt::Key_End);
    QTRY_VERIFY(c->proxyListScrollController() > 0);
}

void TstProxyList::portForwardListRowsAndCopies()
{
    config::saveLoginModel(m_app.service().accountLogin());
    config::saveIsLogin(true);
    m_app.showSignedIn(m_app.service().username(), m_app.service().username());
    // The stored table: the first port bound, the second with an empty IP
    // (free), the third bound.
    QList<PortForwardModel> table = local_storage::getPortForwardList();
    bind(table[0].port, QStringLiteral("198.51.100.7"), QStringLiteral("us"), QStringLiteral("Austin"));
    bind(table[1].port, QString());
    table = bind(table[2].port, QStringLiteral("198.51.100.9"));
    QCOMPARE(table[1].bindIP, std::optional(QString()));
    c->portForwardList()->reset(table);
    c->setLocalAddress(QStringLiteral("127.0.0.1"));

    openOverlay();
    // The panel takes the keyboard as it opens.
    QTRY_VERIFY(m_app.item(QStringLiteral("portForwardListClose"))->hasActiveFocus());
    const QString bound = QStringLiteral("portRow_") + table[0].port;
    const QString empty = QStringLiteral("portRow_") + table[1].port;
    QCOMPARE(text(bound + "_localIp"), QStringLiteral("127.0.0.1"));
    QCOMPARE(text(bound + "_port"), table[0].port);
    QCOMPARE(text(bound + "_status"), QStringLiteral("Used"));
    QCOMPARE(text(bound + "_bindIp"), QStringLiteral("198.51.100.7"));
    QCOMPARE(text(bound + "_country"), QStringLiteral("\U0001F1FA\U0001F1F8us"));
    QCOMPARE(text(bound + "_city"), QStringLiteral("Austin"));
    QVERIFY(visible(bound + "_free") && visible(bound + "_copy"));
    QCOMPARE(text(empty + "_status"), QStringLiteral("Free"));
    QCOMPARE(text(empty + "_bindIp"), QString());
    QVERIFY(!visible(empty + "_free") && !visible(empty + "_copy"));
    // The free control's place stays: the copy control does not move.
    QCOMPARE(m_app.item(empty + "_copy")->x(), m_app.item(bound + "_copy")->x());

    ToastLog toasts;
    QVERIFY(m_app.click(bound + "_copy"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("127.0.0.1:") + table[0].port);
    QCOMPARE(toasts.count(FeedbackOverlay::Success, QStringLiteral("Copy success!")), 1);
    FeedbackOverlay::instance().dismiss();
    QVERIFY(m_app.click(QStringLiteral("portForwardCopyAll")));
    QCOMPARE(QGuiApplication::clipboard()->text(),
             QStringLiteral("127.0.0.1:%1\n127.0.0.1:%2\n").arg(table[0].port, table[2].port));
    QCOMPARE(toasts.count(FeedbackOverlay::Success, QStringLiteral("Copy success!")), 2);
    FeedbackOverlay::instance().dismiss();

    // Nothing bound: Copy All copies an empty text and still says so.
    local_storage::freePortForwardList();
    c->portForwardList()->reset(local_storage::updateSetPort());
    QTRY_COMPARE(text(bound + "_status"), QStringLiteral("Free"));
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QVERIFY(m_app.click(QStringLiteral("portForwardCopyAll")));
    QCOMPARE(QGuiApplication::clipboard()->text(), QString());
    QCOMPARE(toasts.count(FeedbackOverlay::Success, QStringLiteral("Copy success!")), 3);
    FeedbackOverlay::instance().dismiss();

    // The close icon, by the keyboard too.
    m_app.item(QStringLiteral("portForwardListClose"))->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(m_app.window(), Qt::Key_Space);
    QTRY_VERIFY(!c->showPortForwardList());
    QTRY_VERIFY(!m_app.item(QStringLiteral("portForwardListPanel")));
    c->setLocalAddress(c->startupLocalAddress);
}

void TstProxyList::releaseReloadsTheTodayListAfterItsAnswer()
{
    // No core answers here: each release fails, and the today list is
    // reloaded quietly once the failure is in, not before.
    config::saveLoginModel(m_app.service().accountLogin());
    config::saveIsLogin(true);
    m_app.showSignedIn(m_app.service().username(), m_app.service().username());
    QList<PortForwardModel> table = local_storage::getPortForwardList();
    table = bind(table[0].port, QStringLiteral("198.51.100.7"));
    c->portForwardList()->reset(table);
    openOverlay();

    for (const QString &control : {QStringLiteral("portRow_") + table[0].port + "_free",
                                   QStringLiteral("portForwardFreeAll")}) {
        m_app.service().clearReceived();
        ToastLog toasts;
        QVERIFY2(m_app.click(control), qPrintable(control));
        QTRY_VERIFY(!FeedbackOverlay::instance().loading());
        QTRY_COMPARE(m_app.service().received(kTodayPath).size(), 1);
        // The failure stands and the row stays bound.
        QCOMPARE(text(QStringLiteral("portRow_") + table[0].port + "_status"), QStringLiteral("Used"));
        QCOMPARE(toasts.count(FeedbackOverlay::Loading), 1);
        FeedbackOverlay::instance().dismiss();
    }
    local_storage::freePortForwardList();
    c->portForwardList()->reset(local_storage::updateSetPort());
}

void TstProxyList::boundLineCarriesCurlAndTheOverlayFreesIt()
{
    qev::test::CoreSession core(m_app, 4);
    QVERIFY(core.start());
    qev::test::FakeService &fake = m_app.service();
    coretest::HttpTarget &target = core.target;
    const quint16 begin = core.begin;

    // The fake's own lines, which lead to the exit.
    fake.resetReplies();
    c->loadLineList();
    QTRY_VERIFY(rowCount() > 2);
    nextFrame();

    // A primary click opens nothing; the secondary button opens the menu.
    QVERIFY(m_app.click(QStringLiteral("proxyRow_1")));
    QTest::qWait(50);
    QVERIFY(!c->ipMenuOpen());
    ToastLog toasts;
    const QString boundIp = c->proxyLineList()->at(1).ip;
    const QPoint onRow = m_app.centreOf(QStringLiteral("proxyRow_1"));
    QTest::mouseClick(m_app.window(), Qt::RightButton, {}, onRow);
    QTRY_VERIFY(c->ipMenuOpen());
    // Each menu is clicked once it is drawn where it opens.
    QVERIFY(m_app.clickWhenShown(QStringLiteral("portMenuForwardRow")));
    const QString port = QString::number(begin + 1);
    QVERIFY(m_app.clickWhenShown(QStringLiteral("portMenuItem_") + port));
    QTRY_COMPARE_WITH_TIMEOUT(toasts.count(FeedbackOverlay::Success, QStringLiteral("Extract Ip Success")), 1, 10000);
    QTRY_VERIFY(!FeedbackOverlay::instance().loading());
    FeedbackOverlay::instance().dismiss();

    coretest::ProcessResult curl = coretest::curlThrough(port.toUShort(), target.url(QStringLiteral("/hello")));
    QCOMPARE(curl.exitCode, 0);
    QCOMPARE(curl.out, QByteArray("hello from target"));

    // The overlay shows the binding, copies it and frees it.
    openOverlay();
    const QString row = QStringLiteral("portRow_") + port;
    QTRY_COMPARE(text(row + "_status"), QStringLiteral("Used"));
    QCOMPARE(text(row + "_bindIp"), boundIp);
    QVERIFY(m_app.click(row + "_copy"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("127.0.0.1:") + port);
    FeedbackOverlay::instance().dismiss();
    QVERIFY(m_app.click(QStringLiteral("portForwardCopyAll")));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("127.0.0.1:%1\n").arg(port));
    FeedbackOverlay::instance().dismiss();

    fake.clearReceived();
    QVERIFY(m_app.click(row + "_free"));
    QTRY_COMPARE_WITH_TIMEOUT(text(row + "_status"), QStringLiteral("Free"), 10000);
    QVERIFY(!visible(row + "_free"));
    QTRY_COMPARE(fake.received(kTodayPath).size(), 1);
    curl = coretest::curlThrough(port.toUShort(), target.url(QStringLiteral("/hello")));
    QVERIFY2(curl.exitCode != 0, curl.out.constData());
    FeedbackOverlay::instance().dismiss();

    // Bound again, then Free All.
    c->choosePort(port);
    QTRY_COMPARE_WITH_TIMEOUT(text(row + "_status"), QStringLiteral("Used"), 10000);
    QTRY_VERIFY(!FeedbackOverlay::instance().loading());
    FeedbackOverlay::instance().dismiss();
    QVERIFY(m_app.click(QStringLiteral("portForwardFreeAll")));
    QTRY_COMPARE_WITH_TIMEOUT(text(row + "_status"), QStringLiteral("Free"), 10000);
    curl = coretest::curlThrough(port.toUShort(), target.url(QStringLiteral("/hello")));
    QVERIFY(curl.exitCode != 0);

    core.stop();
}

void TstProxyList::windowImages()
{
    Json list = Json::array({line(QStringLiteral("203.0.113.7"), "US", "Texas", "Austin"),
                             line(QStringLiteral("198.51.100.23"), "GB", "England", "London"),
                             line(QStringLiteral("192.0.2.41"), "DE", "Berlin", "Berlin"),
                             line(QStringLiteral("203.0.113.88"), "JP", "Tokyo", "Shinjuku"),
                             line(QStringLiteral("198.51.100.5"), "CA", "Ontario", "Toronto"),
                             line(QStringLiteral("192.0.2.77"), "FR", "Ile-de-France", "Paris"),
                             line(QStringLiteral("203.0.113.19"), "US", "California", "Los Angeles"),
                             line(QStringLiteral("198.51.100.61"), "AU", "New South Wales", "Sydney")});
    list[2]["isp"] = "Deutsche Telekom AG";
    list[4].erase("postal");
    showList(list);
    QVERIFY(m_app.savePageInBothThemes(QStringLiteral("proxy-list"), 1));

    QList<PortForwardModel> table = local_storage::getPortForwardList();
    const char *codes[] = {"US", "GB", "DE"};
    const char *cities[] = {"Austin", "London", "Berlin"};
    for (int i = 0; i < 3 && i * 2 < table.size(); ++i)
        bind(table[i * 2].port, QStringLiteral("203.0.113.%1").arg(7 + i), QString::fromLatin1(codes[i]),
             QString::fromLatin1(cities[i]));
    c->portForwardList()->reset(local_storage::getPortForwardList());
    c->setLocalAddress(QStringLiteral("192.168.1.20"));
    openOverlay();
    QVERIFY(m_app.savePageInBothThemes(QStringLiteral("port-forward-list"), 1));
    c->setShowPortForwardList(false);
    local_storage::freePortForwardList();
    c->portForwardList()->reset(local_storage::updateSetPort());
    c->setLocalAddress(c->startupLocalAddress);
}

QEV_TEST_MAIN(TstProxyList)
#include "tst_proxy_list.moc"
