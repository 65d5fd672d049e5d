// The main window clicked through as a user does: the overlay stack and its
// selection menus, the top bar, the left column, the personal centre, the
// advert and the notice banner, in both themes, on the real controller.
#include "test_env.h"
#include "window_fixture.h"

#include "common/config.h"
#include "common/program_values.h"
#include "lang/translation_mgr.h"
#include "pages/home/controller/home_controller.h"
#include "utils/dialog_stack.h"
#include "utils/feedback_overlay.h"
#include "store/local_storage.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>

#include <cmath>

using qev::test::UrlCatcher;
using qev::test::WindowFixture;

namespace {
// Long enough that the personal centre has to cut it short, so one value can prove both that the
// label is truncated and that the copy icon still copies the whole address.
const QString kLongEmail = QStringLiteral("a.very.long.mailbox.name.for.testing@subdomain.qev-proxy.example");
}

// One started window and its controller serve the whole run, so state set by one test is still
// there for the next unless init or the test puts it back. A test acts either through the mouse,
// on items found by object name, or through the controller's setters. It then reads the result
// from three sides: the controller's holders, the properties of the QML items, and what was
// stored, sent to the fake service or opened as a URL.
class TstHomeWindow : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before the tests and init before each test function and each data
    // row, so the rows of a data-driven test also start from a reset window.
    void initTestCase();
    void init();
    void tapOutsideClosesThePopups_data();
    void tapOutsideClosesThePopups();
    void lineCountMenu();
    void localAddressMenu();
    void autoRefreshMenu();
    void defaultBillingMenu();
    void languageMenuFollowsThePointer();
    void balanceKindMenuSwitchesTheBillingMode();
    void balanceKindMenuValues_data();
    void balanceKindMenuValues();
    void menusMoveWithTheLanguage();
    void topBarBalance_data();
    void topBarBalance();
    void topBarRefreshFetchesBothBalances();
    void topBarButtons();
    void themeToggleRecolours();
    void leftNavigationChoosesThePage();
    void leftColumnLinks();
    void personalCentreSignedOut();
    void personalCentreItems();
    void advertShowsAndCloses();
    void noticeBanner();
    void panelLayersBuildTheirViewByName();
    void windowImages();

private:
    // A missing item gives a text that names it instead of an empty string. A comparison with
    // QString() therefore still proves that the item exists, and a failure shows which name was
    // not found.
    QString text(const QString &objectName) const;
    QString picture(const QString &objectName) const;
    QColor colour(const QString &objectName) const;
    QColor rowColour(const QString &objectName) const;
    // Popups and pages are created when shown and are gone when closed, so a failed lookup by name
    // stands for "not built". It says nothing about visibility: an item can be built and hidden.
    bool built(const QString &objectName) const { return m_app.item(objectName) != nullptr; }
    // A panel layer has built its view (or the stand-in for it).
    bool layerBuilt(const QString &viewName) const
    {
        // The layer itself is found under "layer_" plus the view's name, as in
        // "layer_HomeNoteview". It can exist with nothing in it, so the answer comes from its item
        // property, which is null until a view has been built.
        QQuickItem *layer = m_app.item(QStringLiteral("layer_") + viewName);
        return layer && layer->property("item").value<QObject *>();
    }
    QPointF scenePos(const QString &objectName) const;
    // The fake service's account stored and shown signed in, with these
    // balances on the service.
    void signInToTheService(qint64 ips, qint64 traffic);

    WindowFixture m_app;
    // Borrowed from the fixture and null until initTestCase has started the window.
    HomePageController *c = nullptr;
    // Keeps the opened URLs in the order they were opened. init empties the list, so counts and
    // comparisons cover a single test or data row.
    UrlCatcher m_urls;
};

QString TstHomeWindow::text(const QString &objectName) const
{
    QQuickItem *item = m_app.item(objectName);
    return item ? item->property("text").toString() : QStringLiteral("<no item %1>").arg(objectName);
}

// Pictures are compared by their name property, such as "images/light.png", so the checks cover
// which picture was chosen and not how it is drawn.
QString TstHomeWindow::picture(const QString &objectName) const
{
    QQuickItem *item = m_app.item(objectName);
    return item ? item->property("name").toString() : QStringLiteral("<no item %1>").arg(objectName);
}

// A missing item gives an invalid QColor, which differs from each valid colour the tests expect,
// so the comparison fails instead of passing by chance.
QColor TstHomeWindow::colour(const QString &objectName) const
{
    QQuickItem *item = m_app.item(objectName);
    return item ? item->property("color").value<QColor>() : QColor();
}

// Navigation rows expose their background as rowColor, a different property from the color that
// colour() reads.
QColor TstHomeWindow::rowColour(const QString &objectName) const
{
    QQuickItem *item = m_app.item(objectName);
    return item ? item->property("rowColor").value<QColor>() : QColor();
}

// The item's top left corner in window coordinates, with the offsets of its parents included, so
// items from different branches of the tree can be compared. A missing item gives (-1, -1).
QPointF TstHomeWindow::scenePos(const QString &objectName) const
{
    QQuickItem *item = m_app.item(objectName);
    return item ? item->mapToScene(QPointF(0, 0)) : QPointF(-1, -1);
}

void TstHomeWindow::initTestCase()
{
    // The controller is taken from the fixture only after a successful start. A failure here makes
    // Qt Test skip the tests, so none of them runs with a null controller.
    QVERIFY(m_app.start());
    c = m_app.controller();
    // The start-up's advert is the service's, with its picture.
    QVERIFY(c->showActivePopup());
    // Only the end of the address is compared, so the host and port the fake service runs on do
    // not matter. value_or turns an absent picture into an empty string, which fails the check.
    QVERIFY(c->popupModel().img.value_or(QString()).endsWith(QLatin1String("/static/advert.png")));
}

void TstHomeWindow::init()
{
    // The language is set in two places after the reset: the controller holds the code it shows,
    // and the translation manager is a singleton that keeps its locale between tests. Without
    // both, a test that stopped in Chinese would break the English texts expected by the next one.
    m_app.reset();
    m_urls.opened.clear();
    c->setLanguageCode(QStringLiteral("en"));
    TranslationMgr::instance().setLocale(QStringLiteral("en"), {});
}

void TstHomeWindow::tapOutsideClosesThePopups_data()
{
    // withPanel is input and expected result at once: it says whether the message panel is opened
    // before the tap, and the same value must still hold after it.
    QTest::addColumn<QString>("place");
    QTest::addColumn<bool>("withPanel");
    QTest::newRow("empty page") << "page" << false;
    QTest::newRow("empty part of the top bar") << "bar" << false;
    QTest::newRow("empty part of the left column") << "column" << false;
    QTest::newRow("veil of an open panel") << "veil" << true;
    QTest::newRow("personal centre header") << "header" << false;
    QTest::newRow("gap between the centre's rows") << "gap" << false;
}

void TstHomeWindow::tapOutsideClosesThePopups()
{
    QFETCH(QString, place);
    QFETCH(bool, withPanel);
    // Signing in makes the user button visible, and the personal centre is opened by clicking it.
    m_app.showSignedIn(QStringLiteral("alice"), QStringLiteral("alice@qev.example"));
    // The button takes the name's width in the next frame.
    QVERIFY(m_app.clickWhenShown(QStringLiteral("userButton")));
    QVERIFY(c->showPersonalCenter());
    // A panel opened over it lies under the centre.
    c->setShowMessages(withPanel);
    QTRY_VERIFY(built(QStringLiteral("personalCenter")));

    // The fixed points are window coordinates chosen to lie on bare ground, so a layout change
    // that puts a control under one of them breaks that row. The header and the row gap are
    // computed from the items themselves.
    QPoint point;
    if (place == QLatin1String("page"))
        point = WindowFixture::emptyGround();
    else if (place == QLatin1String("bar"))
        point = QPoint(915, 42);
    else if (place == QLatin1String("column"))
        point = QPoint(115, 600);
    else if (place == QLatin1String("veil"))
        point = QPoint(300, 650);
    else if (place == QLatin1String("header"))
        point = m_app.centreOf(QStringLiteral("personalHeader"));
    else {
        // Half the row's width across and 7 pixels below its bottom edge: for a row 40 high that
        // is y = 47 in the row's own coordinates, which mapToScene turns into a window point
        // between two rows.
        QQuickItem *row = m_app.item(QStringLiteral("personalRedeem"));
        point = row->mapToScene(QPointF(row->width() / 2, row->height() + 7)).toPoint();
    }
    m_app.clickAt(point);
    QVERIFY(!c->showPersonalCenter());
    // The tap takes away the small popup only. In the veil row the message panel has to stay open,
    // so one tap must not close two layers.
    QCOMPARE(c->showMessages(), withPanel);
    QVERIFY(!built(QStringLiteral("personalCenter")));
}

void TstHomeWindow::lineCountMenu()
{
    // The menu is expected at once, without polling, so it has to be built within this call.
    c->showChangNumSel();
    QVERIFY(built(QStringLiteral("lineCountMenu")));
    QQuickItem *menu = m_app.item(QStringLiteral("lineCountMenu"));
    // Just above the bottom bar's count box.
    const QPointF box = scenePos(QStringLiteral("lineCountBox"));
    // The menu is anchored by its bottom edge: its own height of 120 and a gap of 8 are taken from
    // the box's top. A box at y = 660 would put the menu at y = 532.
    QCOMPARE(scenePos(QStringLiteral("lineCountMenu")), QPointF(box.x(), box.y() - 120 - 8));
    QCOMPARE(menu->size(), QSizeF(90, 120));
    QCOMPARE(text(QStringLiteral("lineCountMenu_3")), QStringLiteral("1000"));

    // Signed out the choice is only stored: no list is asked for.
    m_app.service().clearReceived();
    QVERIFY(m_app.click(QStringLiteral("lineCountMenu_2")));
    QCOMPARE(c->lineCountText(), QStringLiteral("500"));
    // The choice has to reach the stored configuration as well as the text shown, since the two
    // are held separately.
    QCOMPARE(config::getEXNum(), 500);
    QVERIFY(!c->showLineCountMenu());
    QVERIFY(!built(QStringLiteral("lineCountMenu")));
    // An absent request cannot be polled for, so the test waits a fixed time. Checking straight
    // after the click would miss a request that is sent a moment later.
    QTest::qWait(200);
    QVERIFY(m_app.service().received(QStringLiteral("/i/get_line_list")).isEmpty());
}

void TstHomeWindow::localAddressMenu()
{
    // Kept because the second half of the test clears the controller's start-up address, which is
    // put back at the end.
    const QString found = c->startupLocalAddress;
    c->showLocaLAN();
    const QPointF box = scenePos(QStringLiteral("localAddressBox"));
    // Same rule as the line count menu with a height of 60: the menu ends 8 pixels above its box.
    QCOMPARE(scenePos(QStringLiteral("localAddressMenu")), QPointF(box.x(), box.y() - 60 - 8));
    QCOMPARE(text(QStringLiteral("localAddressMenu_0")), found);
    QVERIFY(m_app.click(QStringLiteral("localAddressMenu_1")));
    QCOMPARE(c->localAddress(), QStringLiteral("127.0.0.1"));
    QVERIFY(!c->showLocalAddressMenu());

    // No address found at start-up: the first entry is empty, and choosing
    // it empties the address.
    c->startupLocalAddress.clear();
    c->showLocaLAN();
    // An empty text here means the entry exists and is blank, because text() returns a marker for
    // a missing item. The loopback entry keeps index 1 and does not move up.
    QCOMPARE(text(QStringLiteral("localAddressMenu_0")), QString());
    QCOMPARE(text(QStringLiteral("localAddressMenu_1")), QStringLiteral("127.0.0.1"));
    QVERIFY(m_app.click(QStringLiteral("localAddressMenu_0")));
    QCOMPARE(c->localAddress(), QString());
    // Both values go back: the start-up address that fills the menu's first entry and the address
    // currently chosen.
    c->startupLocalAddress = found;
    c->setLocalAddress(found);
}

void TstHomeWindow::autoRefreshMenu()
{
    // The menu opens under the filter block's minutes box, at its right
    // edge, and follows the box when the block grows.
    c->setFilterExpanded(false);
    c->setShowAutoRefreshControl(true);
    c->showAutoRef();
    QQuickItem *menu = m_app.item(QStringLiteral("autoRefreshMenu"));
    QVERIFY(menu);
    QQuickItem *box = m_app.item(QStringLiteral("autoRefreshMinutes"));
    QVERIFY(box);
    // Computed anew at each call, since the box moves while the layout settles. QTRY_COMPARE
    // evaluates its arguments again on each poll, so both sides follow the current layout.
    const auto boxCorner = [&] { return box->mapToScene(QPointF(box->width(), box->height())); };
    QTRY_COMPARE(scenePos(QStringLiteral("autoRefreshMenu")),
                 QPointF(boxCorner().x() - 65, boxCorner().y() + 4));
    QCOMPARE(menu->size(), QSizeF(65, 150));
    // Taken after the first wait has matched, so it is a settled position. Expanding the filter
    // block must then push the menu down by exactly 46 pixels.
    const qreal collapsedTop = scenePos(QStringLiteral("autoRefreshMenu")).y();
    c->setFilterExpanded(true);
    QTRY_COMPARE(scenePos(QStringLiteral("autoRefreshMenu")).y(), collapsedTop + 46);

    // Picking a number of minutes must not switch auto refresh on or off, so the flag is noted
    // beforehand and compared with the stored model afterwards.
    const bool wasOn = c->autoRefreshModel().isAutoRefresh;
    QVERIFY(m_app.click(QStringLiteral("autoRefreshMenu_4")));
    QCOMPARE(c->autoRefreshMinutesText(), QStringLiteral("40"));
    QVERIFY(!c->showAutoRefreshMenu());
    // Read back from the configuration: the entry with index 4 must be saved as 40 minutes, and
    // the controller's own model must agree with the stored one.
    const std::optional<AutoRefreshModel> stored = config::getAutoRefreshModel();
    QVERIFY(stored);
    QCOMPARE(stored->refreshTime, std::optional<int>(40));
    QCOMPARE(stored->isAutoRefresh, wasOn);
    QCOMPARE(c->autoRefreshModel().refreshTime, std::optional<int>(40));
    c->setFilterExpanded(false);
    c->setShowAutoRefreshControl(false);
}

void TstHomeWindow::defaultBillingMenu()
{
    c->setShowDefaultBillingMenu(true);
    QQuickItem *menu = m_app.item(QStringLiteral("defaultBillingMenu"));
    QVERIFY(menu);
    // This menu has a fixed place in the window and is not tied to a box, unlike the menus of the
    // bottom bar.
    QCOMPARE(scenePos(QStringLiteral("defaultBillingMenu")), QPointF(240, 420));
    QCOMPARE(menu->size(), QSizeF(405, 70));
    QCOMPARE(text(QStringLiteral("defaultBillingMenu_1")), QStringLiteral("Data billing"));

    QVERIFY(m_app.click(QStringLiteral("defaultBillingMenu_1")));
    // The choice is held twice, as text and as a number, and both have to change together.
    QCOMPARE(c->defaultBillingModeText(), QStringLiteral("1"));
    QCOMPARE(c->defaultBillingMode(), 1);
    QVERIFY(!c->showDefaultBillingMenu());
    // A choice in this menu stays in the controller. The stored default is still 0 although mode 1
    // has just been picked.
    QCOMPARE(local_storage::LocaGetDefualDM(), 0); // only the settings page stores it

    // Choosing an entry closed the menu, so it is opened again. Picking entry 0 also returns the
    // controller to the mode the stored default names.
    c->setShowDefaultBillingMenu(true);
    QVERIFY(m_app.click(QStringLiteral("defaultBillingMenu_0")));
    QCOMPARE(c->defaultBillingModeText(), QStringLiteral("0"));
    QCOMPARE(c->defaultBillingMode(), 0);
}

void TstHomeWindow::languageMenuFollowsThePointer()
{
    m_app.showSignedIn(QStringLiteral("alice"), QStringLiteral("alice@qev.example"));
    QVERIFY(m_app.click(QStringLiteral("userButton")));
    // The language menu opens on hover, without a click on the row.
    QVERIFY(m_app.hover(QStringLiteral("personalLanguage")));
    QVERIFY(c->showLanguageMenu());
    QVERIFY(c->languageItemHover());
    QQuickItem *menu = m_app.item(QStringLiteral("languageMenu"));
    QVERIFY(menu);
    // 1200 is the window's width, 15 the margin on the right and 100 the menu's own width, so the
    // left edge is at x = 1085.
    QCOMPARE(scenePos(QStringLiteral("languageMenu")), QPointF(1200 - 15 - 100, 210));
    QCOMPARE(menu->size(), QSizeF(100, 70));

    // On to the menu, to the right: it stays, and a choice keeps it open.
    QVERIFY(m_app.hover(QStringLiteral("languageMenu_1")));
    QVERIFY(c->showLanguageMenu());
    // The row's hover flag is already off while the menu is still open. The menu must therefore
    // stay for a pointer that has moved onto it, or its entries could not be reached.
    QVERIFY(!c->languageItemHover());
    QVERIFY(m_app.click(QStringLiteral("languageMenu_1")));
    QCOMPARE(c->languageCode(), QStringLiteral("zh"));
    // One choice has to reach three places: the controller, the translation manager with language
    // and country, and the stored language model.
    QCOMPARE(TranslationMgr::instance().languageCode(), QStringLiteral("zh"));
    QCOMPARE(TranslationMgr::instance().countryCode(), QStringLiteral("tw"));
    QCOMPARE(config::getLanguageModel()->languageCode, QStringLiteral("zh"));
    QVERIFY(c->showLanguageMenu());
    QVERIFY(c->showPersonalCenter());
    QCOMPARE(text(QStringLiteral("languageMenu_1")), QStringLiteral("中文繁體"));
    // The label is polled because the texts outside the menu may change a moment after the choice.
    QTRY_COMPARE(text(QStringLiteral("balanceLabel")), QStringLiteral("IP 餘額："));

    QVERIFY(m_app.click(QStringLiteral("languageMenu_0")));
    QCOMPARE(c->languageCode(), QStringLiteral("en"));
    QTRY_COMPARE(text(QStringLiteral("balanceLabel")), QStringLiteral("IP Balance:"));

    // Another row of the centre closes it.
    QVERIFY(m_app.hover(QStringLiteral("personalPartner")));
    QVERIFY(!c->showLanguageMenu());
    QVERIFY(!built(QStringLiteral("languageMenu")));
}

// Fills both sides of a session: the stored login that the program reads, and the balances the
// fake service will answer with. The balances reach the controller only when something fetches
// them. A test that calls this clears the stored login at its end.
void TstHomeWindow::signInToTheService(qint64 ips, qint64 traffic)
{
    LoginModel login;
    LoginInfoModel info;
    info.username = m_app.service().username();
    info.email = m_app.service().username();
    login.info = info;
    // The session id is the one the fake service derives from the user name, so it belongs to the
    // same account as the stored login.
    login.session_id = qev::test::FakeService::sessionIdFor(info.username);
    // The login model and the signed-in flag are stored separately, so both are set here and both
    // are undone by the callers.
    config::saveLoginModel(login);
    config::saveIsLogin(true);
    m_app.service().setBalances(ips, traffic);
    m_app.showSignedIn(info.username, info.email);
}

void TstHomeWindow::balanceKindMenuSwitchesTheBillingMode()
{
    signInToTheService(120, 2000);
    // Passing true selects IP billing, so the test starts from a known mode whatever ran before.
    // The shown balance then follows the IP figure, 120, while the traffic figure is held beside
    // it.
    c->balances().applyBillingMode(true);
    c->loadIpsNumber();
    c->loadFlowNumber();
    QTRY_COMPARE(c->shownBalance(), 120);
    QTRY_COMPARE(c->trafficBalance(), 2000);

    QVERIFY(m_app.click(QStringLiteral("balancePanel")));
    QVERIFY(c->showBalanceKindMenu());
    // Below the balance panel, at its left edge.
    QCOMPARE(scenePos(QStringLiteral("balanceKindMenu")), QPointF(std::round(scenePos(QStringLiteral("balancePanel")).x()), 70));
    QCOMPARE(picture(QStringLiteral("balanceArrow")), QStringLiteral("images/home_personup.png"));
    QCOMPARE(text(QStringLiteral("ipBalanceRowValue")), QStringLiteral("120"));
    // Traffic is shown in thousands with at least one decimal: 2000 becomes "2.0". The IP balance
    // is shown as the plain number.
    QCOMPARE(text(QStringLiteral("trafficBalanceRowValue")), QStringLiteral("2.0"));
    QCOMPARE(picture(QStringLiteral("ipBalanceRowCheck")), QStringLiteral("images/homeselect.png"));
    QCOMPARE(picture(QStringLiteral("trafficBalanceRowCheck")), QStringLiteral("images/homeunselect.png"));
    QVERIFY(m_app.hover(QStringLiteral("trafficBalanceRow")));
    QVERIFY(c->trafficBalanceRowHover());

    // Requests made so far are dropped, so the count of 1 below belongs to this click alone.
    m_app.service().clearReceived();
    QVERIFY(m_app.click(QStringLiteral("trafficBalanceRow")));
    QVERIFY(!c->showBalanceKindMenu());
    // The today list is asked for again in the new mode, with the indicator.
    QTRY_COMPARE(m_app.service().received(QStringLiteral("/api/get_today_info")).size(), 1);
    // The request carries the billing mode: type 3 for traffic here, and type 0 for IP after
    // switching back.
    QCOMPARE(m_app.service().received(QStringLiteral("/api/get_today_info")).first().field("type"), QStringLiteral("3"));
    // The reply has to be finished before the overlay is dismissed. Dismissing first would leave a
    // request running whose feedback could appear during the later steps.
    QTRY_VERIFY(!FeedbackOverlay::instance().loading());
    FeedbackOverlay::instance().dismiss();
    // The row vanished with its menu while the pointer was on it, so its hover flag has to be
    // cleared by the click and not by the pointer leaving.
    QVERIFY(!c->trafficBalanceRowHover());
    QVERIFY(!c->isIpBilling());
    QVERIFY(c->isTrafficBilling());
    // The mode is mirrored in a global value and in the generated API links, where auth=1 goes
    // with traffic and auth=0 with IP. All of these must change along with the controller's own
    // flags.
    QVERIFY(!program_values::linkIpBilling);
    QCOMPARE(c->balanceKindText(), QStringLiteral("2"));
    QCOMPARE(c->balanceUnit(), QStringLiteral("G"));
    QCOMPARE(c->shownBalance(), 2000);
    QVERIFY(c->searchViewModel()->apiLinkController().endsWith(QLatin1String("auth=1")));
    QVERIFY(c->searchViewModel()->autoApiUrl().endsWith(QLatin1String("auth=1")));
    QCOMPARE(text(QStringLiteral("balanceLabel")), QStringLiteral("Traffic Balance:"));
    QCOMPARE(text(QStringLiteral("balanceValue")), QStringLiteral("2.0"));
    QCOMPARE(text(QStringLiteral("balanceUnit")), QStringLiteral("G"));
    QCOMPARE(picture(QStringLiteral("balanceArrow")), QStringLiteral("images/home_persondown.png"));

    QVERIFY(m_app.click(QStringLiteral("balancePanel")));
    QCOMPARE(picture(QStringLiteral("trafficBalanceRowCheck")), QStringLiteral("images/homeselect.png"));
    // Cleared again so that the request of the first switch is not counted with that of the
    // second.
    m_app.service().clearReceived();
    QVERIFY(m_app.click(QStringLiteral("ipBalanceRow")));
    QVERIFY(c->isIpBilling());
    QTRY_COMPARE(m_app.service().received(QStringLiteral("/api/get_today_info")).size(), 1);
    QCOMPARE(m_app.service().received(QStringLiteral("/api/get_today_info")).first().field("type"), QStringLiteral("0"));
    QVERIFY(program_values::linkIpBilling);
    QCOMPARE(c->shownBalance(), 120);
    QCOMPARE(text(QStringLiteral("balanceLabel")), QStringLiteral("IP Balance:"));
    QCOMPARE(text(QStringLiteral("balanceValue")), QStringLiteral("120"));
    QCOMPARE(text(QStringLiteral("balanceUnit")), QStringLiteral("IPS"));
    QVERIFY(c->searchViewModel()->apiLinkController().endsWith(QLatin1String("auth=0")));
    // The run's choice is not the stored default.
    QCOMPARE(local_storage::LocaGetDefualDM(), 0);
    // The stored login outlives this test, so it is removed before another test can find it.
    config::saveIsLogin(false);
    config::saveLoginModel(std::nullopt);
}

void TstHomeWindow::balanceKindMenuValues_data()
{
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<bool>("balanceError");
    QTest::addColumn<QString>("ipValue");
    QTest::addColumn<QString>("trafficValue");
    // The figures are masked only when the user is signed out and no balance error is set. The
    // second row shows the less obvious case: signed out with an error, the held numbers appear.
    QTest::newRow("signed out") << false << false << "****" << "****";
    QTest::newRow("signed out after a failed fetch") << false << true << "7" << "1.234";
    QTest::newRow("signed in") << true << false << "7" << "1.234";
}

void TstHomeWindow::balanceKindMenuValues()
{
    QFETCH(bool, signedIn);
    QFETCH(bool, balanceError);
    QFETCH(QString, ipValue);
    QFETCH(QString, trafficValue);
    c->setIsLogin(signedIn);
    c->setBalanceError(balanceError);
    // The same two numbers are set in each row, so the expected texts differ only through the two
    // flags. 7 stays "7" and 1234 becomes "1.234".
    c->setIpBalance(7);
    c->setTrafficBalance(1234);
    c->showChangIpView();
    QCOMPARE(text(QStringLiteral("ipBalanceRowValue")), ipValue);
    QCOMPARE(text(QStringLiteral("trafficBalanceRowValue")), trafficValue);
}

void TstHomeWindow::menusMoveWithTheLanguage()
{
    // The balance box is as wide as its texts, and the balance-kind menu
    // follows the panel wherever the texts put it.
    const qreal englishWidth = m_app.item(QStringLiteral("balanceBox"))->width();
    QVERIFY(qAbs(englishWidth - 456.5) < 0.5);
    c->chooseLanguage(1);
    QTRY_VERIFY(m_app.item(QStringLiteral("balanceBox"))->width() < englishWidth);
    c->showChangIpView();
    // The panel can stand at a fraction of a pixel because its place depends on text widths, while
    // the menu is put on a whole one. A panel at x = 350.4 puts the menu at 350.
    QTRY_COMPARE(scenePos(QStringLiteral("balanceKindMenu")).x(),
                 std::round(scenePos(QStringLiteral("balancePanel")).x()));
    QVERIFY(scenePos(QStringLiteral("balanceKindMenu")).x() < 359);
    // The bottom bar's menus stand above their boxes in either language.
    c->showChangNumSel();
    QCOMPARE(scenePos(QStringLiteral("lineCountMenu")).x(), scenePos(QStringLiteral("lineCountBox")).x());
    c->showLocaLAN();
    QCOMPARE(scenePos(QStringLiteral("localAddressMenu")).x(), scenePos(QStringLiteral("localAddressBox")).x());
    // The language changes while the local address menu is open, so this checks that an open menu
    // follows its box, not just that it opens in the right place.
    c->chooseLanguage(0);
    QTRY_COMPARE(scenePos(QStringLiteral("localAddressMenu")).x(), scenePos(QStringLiteral("localAddressBox")).x());
    QTRY_COMPARE(m_app.item(QStringLiteral("balanceBox"))->width(), englishWidth);
}

void TstHomeWindow::topBarBalance_data()
{
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<bool>("ipBilling");
    QTest::addColumn<int>("shown");
    // A balance of 0 and an unknown balance are different cases: a known traffic balance of 0
    // shows "0.0", while an unknown one shows "****" even when signed in.
    QTest::addColumn<bool>("known"); // a reply gave the balance
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("unit");
    QTest::newRow("signed out, IP") << false << true << 5 << true << "IP Balance:" << "****" << "IPS";
    QTest::newRow("signed out, traffic") << false << false << 5 << true << "Traffic Balance:" << "****" << "G";
    QTest::newRow("signed in, no balance yet") << true << true << 0 << false << "IP Balance:" << "****" << "IPS";
    QTest::newRow("IP 1500") << true << true << 1500 << true << "IP Balance:" << "1500" << "IPS";
    QTest::newRow("traffic 0") << true << false << 0 << true << "Traffic Balance:" << "0.0" << "G";
    QTest::newRow("traffic 2500") << true << false << 2500 << true << "Traffic Balance:" << "2.5" << "G";
    QTest::newRow("traffic 1234") << true << false << 1234 << true << "Traffic Balance:" << "1.234" << "G";
}

void TstHomeWindow::topBarBalance()
{
    QFETCH(bool, signedIn);
    QFETCH(bool, ipBilling);
    QFETCH(int, shown);
    QFETCH(bool, known);
    QFETCH(QString, label);
    QFETCH(QString, value);
    QFETCH(QString, unit);
    c->setIsLogin(signedIn);
    // The mode is spread over several holders, and they are set by hand so that the bar is tested
    // on their values alone, without the code that normally derives them.
    c->setBalanceKindText(ipBilling ? QStringLiteral("1") : QStringLiteral("2"));
    c->setIsIpBilling(ipBilling);
    c->setIsTrafficBilling(!ipBilling);
    c->setBalanceUnit(ipBilling ? QStringLiteral("IPS") : QStringLiteral("G"));
    c->setShownBalance(shown);
    c->setShownBalanceKnown(known);
    QCOMPARE(text(QStringLiteral("balanceLabel")), label);
    QCOMPARE(text(QStringLiteral("balanceValue")), value);
    QCOMPARE(text(QStringLiteral("balanceUnit")), unit);
    // The log-in and register buttons and the user button exclude each other. They stay built in
    // both states, so visibility is checked here and not existence.
    QCOMPARE(m_app.item(QStringLiteral("logInButton"))->isVisible(), !signedIn);
    QCOMPARE(m_app.item(QStringLiteral("registerButton"))->isVisible(), !signedIn);
    QCOMPARE(m_app.item(QStringLiteral("userButton"))->isVisible(), signedIn);
    // Puts the billing holders back to IP mode, because the next row or test uses the same
    // controller.
    c->balances().applyBillingMode(true);
}

void TstHomeWindow::topBarRefreshFetchesBothBalances()
{
    signInToTheService(321, 4500);
    m_app.service().clearReceived();

    // The spy has to exist before the click, or a message displayed early would be lost.
    QSignalSpy toasts(&FeedbackOverlay::instance(), &FeedbackOverlay::displayed);
    QVERIFY(m_app.click(QStringLiteral("billingRefresh")));
    QTRY_COMPARE(c->ipBalance(), 321);
    QTRY_COMPARE(c->trafficBalance(), 4500);
    // One click must send exactly one request for each balance, whichever of the two is currently
    // shown.
    QCOMPARE(m_app.service().received(QStringLiteral("/api/get_flow_balance")).size(), 1);
    QCOMPARE(m_app.service().received(QStringLiteral("/api/get_ip_balance")).size(), 1);
    // Both replies may display messages, in either order, so the expected text is looked for among
    // all of them. Argument 1 of the signal is the message text.
    QTRY_VERIFY(std::any_of(toasts.begin(), toasts.end(), [](const QList<QVariant> &toast) {
        return toast.at(1).toString() == QLatin1String("The number of remaining IPs was successfully obtained");
    }));
    QCOMPARE(text(QStringLiteral("balanceValue")), QStringLiteral("321"));

    config::saveIsLogin(false);
    config::saveLoginModel(std::nullopt);
}

void TstHomeWindow::topBarButtons()
{
    // The shop opens the account's pay desk; without one nothing opens.
    m_app.showSignedIn(QStringLiteral("alice"), QStringLiteral("alice@qev.example"),
                       QStringLiteral("https://pay.qev.example/desk?u=alice"));
    QVERIFY(m_app.click(QStringLiteral("shopButton")));
    QCOMPARE(m_urls.opened, QList<QUrl>{QUrl(QStringLiteral("https://pay.qev.example/desk?u=alice"))});
    // Signed in again without a pay desk address. The list still holds the URL from the first
    // click, so a size of 1 means that the second click opened nothing.
    m_app.showSignedIn(QStringLiteral("alice"), QStringLiteral("alice@qev.example"));
    QVERIFY(m_app.click(QStringLiteral("shopButton")));
    QCOMPARE(m_urls.opened.size(), 1);

    // The messages button opens the message panel, over a veil.
    QVERIFY(m_app.hover(QStringLiteral("messagesButton")));
    QVERIFY(c->messageButtonHover());
    QCOMPARE(picture(QStringLiteral("messagesButton_icon")), QStringLiteral("images/home_message_blue.png"));
    QVERIFY(m_app.click(QStringLiteral("messagesButton")));
    QVERIFY(c->showMessages());
    QVERIFY(layerBuilt(QStringLiteral("HomeMessageView")));
    // The pointer is still over the button after the click, so it has to be moved away before the
    // hover flag can be seen to drop.
    m_app.moveTo(WindowFixture::emptyGround());
    QVERIFY(!c->messageButtonHover());

    // A double tap on the bar maximises the window, another restores it.
    c->setShowMessages(false);
    // A point near the bar's left edge, clear of its controls. It is worked out for each double
    // click because the bar's size can change when the window is maximised.
    const auto barGround = [this] {
        QQuickItem *bar = m_app.item(QStringLiteral("topBar"));
        return bar->mapToScene(QPointF(6, bar->height() / 2)).toPoint();
    };
    QTest::mouseDClick(m_app.window(), Qt::LeftButton, {}, barGround());
    // The window system changes the state in its own time, so the flag is polled.
    QTRY_VERIFY(m_app.window()->windowStates() & Qt::WindowMaximized);
    QTest::mouseDClick(m_app.window(), Qt::LeftButton, {}, barGround());
    QTRY_VERIFY(!(m_app.window()->windowStates() & Qt::WindowMaximized));
}

void TstHomeWindow::themeToggleRecolours()
{
    m_app.showSignedIn(QStringLiteral("alice"), QStringLiteral("alice@qev.example"));
    QCOMPARE(colour(QStringLiteral("homePage")), QColor(0xf7, 0xf9, 0xfb));
    QCOMPARE(colour(QStringLiteral("ispProxyRightView")), QColor(Qt::white));
    QCOMPARE(picture(QStringLiteral("logo")), QStringLiteral("images/newlogos.png"));

    QVERIFY(m_app.click(QStringLiteral("themeToggle")));
    QVERIFY(c->isDark());
    // The pointer still rests on the toggle, so the hover picture hides the theme's own one. Only
    // after moving away can the light picture be checked.
    QVERIFY(c->themeButtonHover());
    QCOMPARE(picture(QStringLiteral("themeToggle_icon")), QStringLiteral("images/home_messageHover.png"));
    m_app.moveTo(WindowFixture::emptyGround());
    QCOMPARE(picture(QStringLiteral("themeToggle_icon")), QStringLiteral("images/light.png"));
    QCOMPARE(colour(QStringLiteral("homePage")), QColor(0x1c, 0x1c, 0x1c));
    // fromRgba reads the number as alpha, red, green, blue, so 0xFF282828 is an opaque dark grey.
    QCOMPARE(colour(QStringLiteral("ispProxyRightView")), QColor::fromRgba(0xFF282828));
    QCOMPARE(rowColour(QStringLiteral("navItem_1")), QColor::fromRgba(0xFF282828));
    QCOMPARE(colour(QStringLiteral("navItem_1_label")), QColor(Qt::white));
    QCOMPARE(picture(QStringLiteral("logo")), QStringLiteral("images/darknewlogos.png"));
    QCOMPARE(picture(QStringLiteral("messagesButton_icon")), QStringLiteral("images/darkmessga.png"));

    // The arrows point up while their popup is open, in the dark pictures.
    QVERIFY(m_app.click(QStringLiteral("balancePanel")));
    QCOMPARE(picture(QStringLiteral("balanceArrow")), QStringLiteral("images/darkhome_personup.png"));
    QCOMPARE(picture(QStringLiteral("ipBalanceRowCheck")), QStringLiteral("images/darkhomeselect.png"));
    // Opening the personal centre closes the balance menu, which is why the balance arrow points
    // down again while the user arrow points up.
    QVERIFY(m_app.click(QStringLiteral("userButton")));
    QCOMPARE(picture(QStringLiteral("userArrow")), QStringLiteral("images/darkhome_personup.png"));
    QCOMPARE(picture(QStringLiteral("balanceArrow")), QStringLiteral("images/darkhome_persondown.png"));
    QCOMPARE(colour(QStringLiteral("personalCenter")), QColor(0x33, 0x33, 0x33));

    // Switching back must restore the light colours in items that already exist, not only in newly
    // built ones.
    QVERIFY(m_app.click(QStringLiteral("themeToggle")));
    QVERIFY(!c->isDark());
    QCOMPARE(colour(QStringLiteral("homePage")), QColor(0xf7, 0xf9, 0xfb));
    QCOMPARE(colour(QStringLiteral("navItem_1_label")), QColor::fromRgba(0xFF1C1C1C));
}

void TstHomeWindow::leftNavigationChoosesThePage()
{
    QVERIFY(built(QStringLiteral("ispProxyRightView")));
    QVERIFY(m_app.click(QStringLiteral("navItem_4")));
    QVERIFY(c->leftNavigationViewModel()->staticSelected());
    QVERIFY(built(QStringLiteral("staticIPsPage")));
    // The pages replace each other: the one left behind is gone, not hidden. The balance box and
    // the price banner, in contrast, stay built and are made invisible.
    QVERIFY(!built(QStringLiteral("ispProxyRightView")));
    QVERIFY(!c->showTopBarBalance());
    QVERIFY(!m_app.item(QStringLiteral("balanceBox"))->isVisible());
    QVERIFY(!m_app.item(QStringLiteral("priceBanner"))->isVisible());
    QVERIFY(m_app.item(QStringLiteral("messagesButton"))->isVisible());
    // The chosen row takes the colour of the page beside it, white in the light theme, and the
    // other rows take the ground colour.
    QCOMPARE(rowColour(QStringLiteral("navItem_4")), QColor(Qt::white));
    QCOMPARE(rowColour(QStringLiteral("navItem_1")), QColor::fromRgba(0xFFF7F9FB));

    QVERIFY(m_app.click(QStringLiteral("navItem_2")));
    QVERIFY(built(QStringLiteral("settingsPage")));
    QVERIFY(!built(QStringLiteral("staticIPsPage")));
    QVERIFY(c->showTopBarBalance());
    QVERIFY(m_app.item(QStringLiteral("balanceBox"))->isVisible());

    // A theme switch keeps the page shown and its row highlighted.
    c->setIsDark(true);
    QVERIFY(built(QStringLiteral("settingsPage")));
    QCOMPARE(rowColour(QStringLiteral("navItem_2")), QColor::fromRgba(0xFF282828));
    QCOMPARE(rowColour(QStringLiteral("navItem_1")), QColor::fromRgba(0xFF1C1C1C));
    QVERIFY(m_app.click(QStringLiteral("navItem_1")));
    QVERIFY(built(QStringLiteral("ispProxyRightView")));
    QVERIFY(c->showTopBarBalance());
}

void TstHomeWindow::leftColumnLinks()
{
    QVERIFY(m_app.hover(QStringLiteral("helpDocumentation")));
    QVERIFY(c->documentationItemHover());
    QVERIFY(m_app.click(QStringLiteral("helpDocumentation")));
    // Going straight from one link to the next moves the hover flag along: the old row must let go
    // of it when the new one takes it.
    QVERIFY(m_app.click(QStringLiteral("helpVideoTutorial")));
    QVERIFY(!c->documentationItemHover());
    QVERIFY(c->videoTutorialItemHover());
    QVERIFY(m_app.click(QStringLiteral("webSiteLink")));
    // The extra parentheses keep the commas of the list from being read as separate arguments of
    // the QCOMPARE macro. The comparison also fixes the order in which the pages were opened.
    QCOMPARE(m_urls.opened, (QList<QUrl>{QUrl(c->documentationLink()), QUrl(c->videoTutorialLink()),
                                         QUrl(c->webSiteLink())}));
    QCOMPARE(text(QStringLiteral("webSiteLink")), c->webSiteHost());
    // An empty version leaves the bare "V" in front of it, so the label never becomes empty.
    c->setAppVersion(QString());
    QCOMPARE(text(QStringLiteral("appVersion")), QStringLiteral("V"));
}

void TstHomeWindow::personalCentreSignedOut()
{
    c->showPersonalCenterView();
    // "--" stands for having no account at all. It does not replace an empty field of a signed-in
    // account, as the next part shows.
    QCOMPARE(text(QStringLiteral("personalName")), QStringLiteral("--"));
    QCOMPARE(text(QStringLiteral("personalEmail")), QStringLiteral("--"));
    // An account without a user name shows an empty name.
    m_app.showSignedIn(QString(), QStringLiteral("bob@qev.example"));
    QCOMPARE(text(QStringLiteral("personalName")), QString());
    QCOMPARE(text(QStringLiteral("personalEmail")), QStringLiteral("bob@qev.example"));
}

void TstHomeWindow::personalCentreItems()
{
    m_app.showSignedIn(QStringLiteral("alice"), kLongEmail);
    QVERIFY(m_app.click(QStringLiteral("userButton")));
    QQuickItem *centre = m_app.item(QStringLiteral("personalCenter"));
    QVERIFY(centre);
    // 1200 is the window's width, 120 the distance kept on the right and 200 the centre's own
    // width, which gives x = 880.
    QCOMPARE(scenePos(QStringLiteral("personalCenter")), QPointF(1200 - 120 - 200, 60));
    QCOMPARE(centre->width(), 200.0);
    QCOMPARE(picture(QStringLiteral("userArrow")), QStringLiteral("images/home_personup.png"));
    QCOMPARE(text(QStringLiteral("personalName")), QStringLiteral("alice"));
    QCOMPARE(text(QStringLiteral("personalEmail")), kLongEmail);
    // The text property keeps the full address even when it is cut on screen, so the cut can only
    // be seen through the truncated flag.
    QVERIFY(m_app.item(QStringLiteral("personalEmail"))->property("truncated").toBool());

    // The copy icon copies the whole address.
    QSignalSpy toasts(&FeedbackOverlay::instance(), &FeedbackOverlay::displayed);
    QVERIFY(m_app.click(QStringLiteral("personalCopyEmail")));
    QCOMPARE(QGuiApplication::clipboard()->text(), kLongEmail);
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts.first().at(1).toString(), QStringLiteral("Copy success!"));
    // The message is taken down before the next clicks. Copying must leave the personal centre
    // open, and so must the referral and partner rows below.
    FeedbackOverlay::instance().dismiss();
    QVERIFY(c->showPersonalCenter());

    QVERIFY(m_app.click(QStringLiteral("personalReferral")));
    QCOMPARE(m_urls.opened, QList<QUrl>{QUrl(c->referralLink())});
    QVERIFY(c->referralLink().endsWith(QLatin1String("/center.html?type=Referral")));
    QVERIFY(c->showPersonalCenter());

    QVERIFY(m_app.click(QStringLiteral("personalPartner")));
    QVERIFY(c->showPartners());
    QVERIFY(c->showPersonalCenter());
    QVERIFY(layerBuilt(QStringLiteral("HomePartnerView")));
    // Closed by hand so that the partner panel is out of the way for the next row.
    c->setShowPartners(false);

    // A code left over from an earlier visit is planted here, and opening the gift-code dialog has
    // to empty the field.
    c->setCdkController(QStringLiteral("OLD-CODE"));
    QVERIFY(m_app.hover(QStringLiteral("personalRedeem")));
    QCOMPARE(picture(QStringLiteral("personalRedeem_icon")), QStringLiteral("images/Cdkhover.png"));
    QVERIFY(m_app.click(QStringLiteral("personalRedeem")));
    QCOMPARE(c->cdkController(), QString());
    QVERIFY(!c->showPersonalCenter());
    // The pointer has not moved, but the row went away with the centre, so the click itself must
    // clear the flag.
    QVERIFY(!c->redeemItemHover());
    // The gift-code dialog is over the window; a tap beside it closes it.
    QCOMPARE(DialogStack::instance().topName(), QStringLiteral("HomeCdkView"));
    QTRY_VERIFY(m_app.item(QStringLiteral("dialog_HomeCdkView")));
    m_app.clickAt(QPoint(300, 650));
    QVERIFY(DialogStack::instance().topName().isEmpty());

    QVERIFY(m_app.click(QStringLiteral("userButton")));
    // The language menu is forced open so that hovering the log-out row has something to close. It
    // is opened once more below to check that the click closes it too.
    c->setShowLanguageMenu(true);
    QVERIFY(m_app.hover(QStringLiteral("personalLogOut")));
    QVERIFY(c->logOutItemHover());
    QVERIFY(!c->showLanguageMenu());
    c->setShowLanguageMenu(true);
    QVERIFY(m_app.click(QStringLiteral("personalLogOut")));
    QVERIFY(!c->showPersonalCenter());
    QVERIFY(!c->showLanguageMenu());
    QVERIFY(!c->logOutItemHover());
    // The session ends.
    QVERIFY(!c->isLogin());
    // The end of the session has to be stored as well, not just shown, because the flag is also
    // kept in the configuration.
    QVERIFY(!config::getIsLogin());
}

void TstHomeWindow::advertShowsAndCloses()
{
    // Kept so that the start-up's advert can be put back after the test replaces it with one that
    // has no link.
    const PopupModel advert = c->popupModel();
    c->setShowActivePopup(true);
    QQuickItem *image = m_app.item(QStringLiteral("activePopupPicture"));
    QVERIFY(image);
    // The size is checked only once the picture has loaded and faded in, since both take time
    // after the popup is shown.
    QTRY_COMPARE(image->property("status").toInt(), 1); // Image.Ready
    QTRY_COMPARE(image->opacity(), 1.0);
    QCOMPARE(image->size(), QSizeF(420, 400));

    // The veil closes the small popups and leaves the advert.
    c->showChangNumSel();
    // A point on the veil beside the picture. The tap must reach the small popups without closing
    // the advert, which goes away through its close button or its picture.
    m_app.clickAt(QPoint(80, 80));
    QVERIFY(c->showActivePopup());
    QVERIFY(!c->showLineCountMenu());

    QVERIFY(m_app.hover(QStringLiteral("activePopupClose")));
    QCOMPARE(picture(QStringLiteral("activePopupClose_icon")), QStringLiteral("images/popup_close_hov.png"));
    QVERIFY(m_app.click(QStringLiteral("activePopupClose")));
    QVERIFY(!c->showActivePopup());
    QVERIFY(!c->popupCloseHover());
    // The close button must not count as a tap on the picture, which would open the advert's link.
    QVERIFY(m_urls.opened.isEmpty());

    c->setShowActivePopup(true);
    QVERIFY(m_app.click(QStringLiteral("activePopupImage")));
    QCOMPARE(m_urls.opened, QList<QUrl>{QUrl(QStringLiteral("https://www.qev.example/offer"))});
    QVERIFY(!c->showActivePopup());

    // Without a link a tap on the picture only closes it.
    PopupModel noLink = advert;
    noLink.jump_url = QString();
    c->setPopupModel(noLink);
    c->setShowActivePopup(true);
    QVERIFY(m_app.click(QStringLiteral("activePopupImage")));
    QVERIFY(!c->showActivePopup());
    // Still the one URL from the tap before, so the advert without a link opened nothing.
    QCOMPARE(m_urls.opened.size(), 1);
    c->setPopupModel(advert);
}

void TstHomeWindow::noticeBanner()
{
    c->setNoticeTitle(QStringLiteral("New locations"));
    // The subtitle carries markup on purpose: the label must use plain text, so that tags in a
    // notice appear as written and are not rendered.
    c->setNoticeSubtitle(QStringLiteral("Exits in Tokyo and Osaka are online; <b>no markup</b> here."));
    c->setShowNoticeBanner(true);
    QQuickItem *banner = m_app.item(QStringLiteral("noticeBanner"));
    QVERIFY(banner);
    // 1200 is the window's width, 20 the margin and 260 the banner's width: its left edge is at x
    // = 920, and it stands 20 pixels from the top.
    QCOMPARE(scenePos(QStringLiteral("noticeBanner")), QPointF(1200 - 20 - 260, 20));
    QCOMPARE(text(QStringLiteral("noticeTitle")), QStringLiteral("New locations"));
    QCOMPARE(m_app.item(QStringLiteral("noticeSubtitle"))->property("textFormat").toInt(), int(Qt::PlainText));

    // All three buttons close the banner, but only this one opens the message panel as well. The
    // panel is closed again below so that the other two can be seen to leave it shut.
    QVERIFY(m_app.click(QStringLiteral("noticeViewDetails")));
    QVERIFY(!c->showNoticeBanner());
    QVERIFY(c->showMessages());

    c->setShowMessages(false);
    c->setShowNoticeBanner(true);
    QVERIFY(m_app.click(QStringLiteral("noticeKnown")));
    QVERIFY(!c->showNoticeBanner());
    QVERIFY(!c->showMessages());

    c->setShowNoticeBanner(true);
    QVERIFY(m_app.click(QStringLiteral("noticeClose")));
    QVERIFY(!c->showNoticeBanner());
}

void TstHomeWindow::panelLayersBuildTheirViewByName()
{
    // A layer builds nothing for a name the window does not open views by,
    // and says so.
    QTest::ignoreMessage(QtCriticalMsg, "no view named FadingCircle");
    // The expected message has to be announced before the layer is created. Qt Test fails the test
    // if the announced message never comes.
    QQmlComponent component(m_app.engine());
    component.setData("import QtQuick\nimport QevS5Proxy\n"
                      "HomePanelLayer { viewName: 'FadingCircle'; shown: true }",
                      QUrl(QStringLiteral("qrc:/probe/Layer.qml")));
    // create() hands the object to the caller, so the pointer owns it and deletes it at the end of
    // the test. A null result means the QML did not compile, and the component's error text says
    // why.
    std::unique_ptr<QObject> layer(component.create());
    QVERIFY2(layer, qPrintable(component.errorString()));
    // The layer exists and is shown, yet holds no item: an unknown name must not bring down the
    // layer itself.
    QVERIFY(!layer->property("item").value<QObject *>());

    // A panel is built while its holder is true and gone when it closes.
    c->setShowNote(true);
    QVERIFY(layerBuilt(QStringLiteral("HomeNoteview")));
    QVERIFY(built(QStringLiteral("homeNoteview")));
    // The close button is waited for, as it may not be ready for a click as soon as its panel has
    // been built.
    QVERIFY(m_app.clickWhenShown(QStringLiteral("noteClose")));
    QVERIFY(!c->showNote());
    QVERIFY(!layerBuilt(QStringLiteral("HomeNoteview")));
}

void TstHomeWindow::windowImages()
{
    QQuickWindow *window = m_app.window();
    // Moves the pointer to the bottom right corner so that no hover colour gets into the picture,
    // then waits 150 milliseconds for the window to settle. An empty result from saving counts as
    // a failure.
    const auto save = [&](const QString &name) {
        m_app.moveTo(QPoint(1199, 719));
        QTest::qWait(150);
        QVERIFY2(!qev::test::saveWindowImage(window, name).isEmpty(), qPrintable(name));
    };
    m_app.showSignedIn(QStringLiteral("alice@qev.example"), QStringLiteral("alice@qev.example"));
    c->setIpBalance(1500);
    c->setTrafficBalance(20480);
    // The shown balance is a holder of its own beside the two balances, so it is set as well to
    // make the top bar agree with them.
    c->setShownBalance(1500);
    c->setAppVersion(QStringLiteral("1.0.0"));
    // Waits until the banner's picture is ready, or the first images could be saved without it.
    QTRY_COMPARE(m_app.item(QStringLiteral("priceImage"))->property("status").toInt(), 1);

    for (const bool dark : {false, true}) {
        const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
        c->setIsDark(dark);
        // The second round starts with the line count menu of the first one still open, so the
        // popups are closed before the plain window is saved.
        c->closeAllPopupView();
        save(QStringLiteral("window-%1.png").arg(theme));

        c->showPersonalCenterView();
        c->setShowLanguageMenu(true);
        // save() moves the pointer away from the row, so its hover look is switched on through the
        // controller and switched off again afterwards.
        c->setLanguageItemHover(true);
        save(QStringLiteral("personal-centre-%1.png").arg(theme));
        c->setLanguageItemHover(false);

        c->showChangIpView();
        save(QStringLiteral("balance-menu-%1.png").arg(theme));

        c->showChangNumSel();
        save(QStringLiteral("line-count-menu-%1.png").arg(theme));
    }
    // The loop ends in the dark theme, which is why the next image is a dark one without the theme
    // being set again.
    c->closeAllPopupView();
    c->setNoticeTitle(QStringLiteral("New locations"));
    c->setNoticeSubtitle(QStringLiteral("Exits in Tokyo and Osaka are online now."));
    c->setShowNoticeBanner(true);
    c->setShowActivePopup(true);
    // The advert fades in, so the image is saved only once it is fully opaque.
    QTRY_COMPARE(m_app.item(QStringLiteral("activePopupPicture"))->opacity(), 1.0);
    save(QStringLiteral("advert-and-banner-dark.png"));

    c->setShowActivePopup(false);
    c->setShowNoticeBanner(false);
    c->setIsDark(false);
    c->setIsLogin(false);
    // Index 1 is Chinese and index 0 English. The language is put back after the last image
    // because the choice reaches beyond this test.
    c->chooseLanguage(1);
    save(QStringLiteral("window-signed-out-zh.png"));
    c->chooseLanguage(0);
}

QEV_TEST_MAIN(TstHomeWindow)
#include "tst_home_window.moc"
