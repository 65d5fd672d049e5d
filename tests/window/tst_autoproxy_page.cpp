// The automatic-switching page and the rotating page's bottom bar as a user
// meets them in the started window: Start and Stop by pointer and keyboard,
// the switching going on across page rebuilds and theme changes, the field
// rules as typed, the tip; the bar's two menus above their boxes, the
// public-address check, the help note and the country-code link; and the
// images of both.  The switching link points at the fake service.
#include "test_env.h"
#include "window_fixture.h"

#include "common/config.h"
#include "pages/home/controller/home_controller.h"
#include "utils/feedback_overlay.h"
#include "toast_log.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>

using qev::test::FakeReply;
using qev::test::ToastLog;
using qev::test::UrlCatcher;
using qev::test::WindowFixture;

// Drives one started window through QtTest slots, acting on items found by object name and
// checking both what they show and what the controller's view models hold. The window and
// controller are shared by all tests, so state outlives a single test. Before each test init
// resets the window, shows list type 4, points the switching's link at the fake and only then
// clears its record of requests. After each test cleanup stops the switching and puts its three
// fields back. Within a test, Start must be followed by settle before the next click.
class TstAutoproxyPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void bottomBarOnEveryListTypeButTheLinkPage();
    void startAndStopAcrossRebuilds();
    void keyboardAloneStartsAndStops();
    void fieldsApplyTheirRulesAsTyped();
    void bottomBarMenusAndButtons();
    void images();

private:
    // Looked up anew on each call and not kept, because a page rebuild replaces the items. Null
    // means no such item exists, which some tests check for.
    QQuickItem *item(const QString &name) const { return m_app.item(name); }
    // False for a missing item as well as a hidden one, so it can be polled while a page is being
    // rebuilt.
    bool shown(const QString &name) const
    {
        QQuickItem *found = item(name);
        return found && found->isVisible();
    }
    // A missing item gives a marker and not an empty string: "autoProxyTip" would read "<no
    // autoProxyTip>". A failed comparison then names the item, and an expected empty text cannot
    // match by accident.
    QString text(const QString &name) const
    {
        QQuickItem *found = item(name);
        return found ? found->property("text").toString() : QStringLiteral("<no %1>").arg(name);
    }
    bool click(const QString &name) { return m_app.clickWhenShown(name); }
    // A failed check in here leaves only this helper; the test is marked failed, but the calling
    // slot runs on.
    void chooseTab(int type)
    {
        QVERIFY(click(QStringLiteral("listTypeTab_%1").arg(type)));
        QTRY_COMPARE(c->ispTab(), type);
    }
    void typeText(const QString &typed)
    {
        // The keys go to whatever holds the focus, so click or focus the field first. Characters
        // outside Latin-1 would arrive as 0.
        for (const QChar ch : typed)
            QTest::keyClick(m_app.window(), ch.toLatin1());
    }
    // The switching's link at the fake, which answers every fetch.
    void pointLinkAtTheFake()
    {
        // Only host and port are replaced; the path and the query, with its num parameter, stay as
        // the view model built them.
        QUrl link(c->searchViewModel()->autoApiUrl());
        link.setHost(QStringLiteral("127.0.0.1"));
        link.setPort(m_app.service().port());
        c->searchViewModel()->setAutoApiUrl(link.toString());
        m_app.service().setReply(QStringLiteral("/api/batch_get_ip"), FakeReply::raw("127.0.0.1:40000\n"));
    }
    // Counts since the last clearReceived, which init calls before each test.
    int fetches() { return m_app.service().received(QStringLiteral("/api/batch_get_ip")).size(); }
    bool running() const { return c->searchViewModel()->autoProxyRunning(); }
    void settle()
    {
        // The indicator must end first, then the toast is dismissed, since a toast showing holds
        // the window's input and would swallow the next click or key.
        QTRY_VERIFY_WITH_TIMEOUT(!FeedbackOverlay::instance().loading(), 5000);
        FeedbackOverlay::instance().dismiss();
    }

    WindowFixture m_app;
    // Owned by the fixture; null until initTestCase has started the window.
    HomePageController *c = nullptr;
};

void TstAutoproxyPage::initTestCase()
{
    QVERIFY(m_app.start());
    c = m_app.controller();
}

void TstAutoproxyPage::init()
{
    m_app.reset();
    c->ispProxyTopNavigationClick(4, false);
    QTRY_VERIFY(item(QStringLiteral("autoProxyPage")));
    pointLinkAtTheFake();
    // Last, so that requests made while the page was set up do not count in fetches.
    m_app.service().clearReceived();
}

void TstAutoproxyPage::cleanup()
{
    // QtTest runs this after a failed test too, so a slot that returned early leaves no timer
    // running for the next one.
    c->autoProxyViewModel()->stop(c);
    // The fields live on in the view model. fieldsApplyTheirRulesAsTyped ends with 65000, 535 and
    // an empty period, and an empty period would make the next test's Start be refused.
    c->settingViewModel()->setAutoBeginPortController(QStringLiteral("40000"));
    c->settingViewModel()->setAutoPortNumController(QStringLiteral("10"));
    c->settingViewModel()->setAutoSwitchTimeController(QStringLiteral("30"));
    FeedbackOverlay::instance().dismiss();
}

void TstAutoproxyPage::bottomBarOnEveryListTypeButTheLinkPage()
{
    for (int type = 1; type <= 5; ++type) {
        chooseTab(type);
        QTRY_COMPARE(shown(QStringLiteral("ispProxyBottomWidget")), type != 5);
    }
    // The loop ended on type 5, so this is a real change of page.
    chooseTab(4);
    QTRY_VERIFY(shown(QStringLiteral("autoProxyPage")));
    QVERIFY(!item(QStringLiteral("namedPage_IspproxyAutoproxyWidget")));
    // The tip stands at most two lines high.
    QQuickItem *tip = item(QStringLiteral("autoProxyTip"));
    QVERIFY(tip);
    QVERIFY(tip->height() < 4 * 12 + 20);
}

void TstAutoproxyPage::startAndStopAcrossRebuilds()
{
    QCOMPARE(text(QStringLiteral("autoProxyStartButton")), QStringLiteral("Start Auto Proxy"));
    QVERIFY(click(QStringLiteral("autoProxyStartButton")));
    QVERIFY(running());
    // The running flag is set within the click, but the request travels through a socket and has
    // to be waited for.
    QTRY_COMPARE(fetches(), 1);
    QTRY_COMPARE(text(QStringLiteral("autoProxyStartButton")), QStringLiteral("Stop Auto Proxy"));
    settle();

    // Another page, the theme, and back: the page is built anew and the
    // switching still runs; its Stop cancels the timer Start made.
    chooseTab(1);
    // Wait until the old page is gone; otherwise the later lookups could find its items and prove
    // nothing about the new one.
    QTRY_VERIFY(!item(QStringLiteral("autoProxyPage")));
    QVERIFY(running() && c->autoProxyViewModel()->autoProxyTimer().isActive());
    c->setIsDark(true);
    chooseTab(4);
    QTRY_VERIFY(shown(QStringLiteral("autoProxyPage")));
    QCOMPARE(text(QStringLiteral("autoProxyStartButton")), QStringLiteral("Stop Auto Proxy"));
    QVERIFY(click(QStringLiteral("autoProxyStartButton")));
    QVERIFY(!running());
    QVERIFY(!c->autoProxyViewModel()->autoProxyTimer().isActive());
    QTRY_COMPARE(text(QStringLiteral("autoProxyStartButton")), QStringLiteral("Start Auto Proxy"));

    // Clear and typing in a location box leave it running.
    QVERIFY(click(QStringLiteral("autoProxyStartButton")));
    settle();
    QVERIFY(click(QStringLiteral("autoClearFiltersButton")));
    QVERIFY(click(QStringLiteral("autoCountryBox")));
    typeText(QStringLiteral("u"));
    QTRY_COMPARE(c->searchViewModel()->countryController(), QStringLiteral("u"));
    QVERIFY(running());
    // Leaves no typed "u" and no open dropdown behind.
    c->searchViewModel()->clearLocationTexts();
    c->closeAllPopupView();
}

void TstAutoproxyPage::keyboardAloneStartsAndStops()
{
    QQuickItem *country = item(QStringLiteral("autoCountryBox"));
    QVERIFY(country);
    country->forceActiveFocus(Qt::TabFocusReason);
    // Tab reaches the start button, then the three fields, in that order.
    QStringList reached;
    // Other items may take the focus in between and are passed over; each name is noted once, at
    // its first focus. The limit of 20 presses ends the loop if a field is never reached, and the
    // comparison below then shows which is missing.
    for (int i = 0; i < 20 && reached.size() < 4; ++i) {
        QTest::keyClick(m_app.window(), Qt::Key_Tab);
        for (const char *name : {"autoProxyStartButton", "autoBeginPortField", "autoPortNumField", "autoSwitchTimeField"})
            if (item(QLatin1String(name))->hasActiveFocus() && !reached.contains(QLatin1String(name)))
                reached << QLatin1String(name);
    }
    QCOMPARE(reached, QStringList({"autoProxyStartButton", "autoBeginPortField", "autoPortNumField",
                                   "autoSwitchTimeField"}));
    item(QStringLiteral("autoProxyStartButton"))->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(m_app.window(), Qt::Key_Space);
    QVERIFY(running());
    settle();
    // Space started it and Return stops it, so both keys are shown to work the button, which kept
    // the focus.
    QTest::keyClick(m_app.window(), Qt::Key_Return);
    QVERIFY(!running());
}

void TstAutoproxyPage::fieldsApplyTheirRulesAsTyped()
{
    HomeSettingViewModel *fields = c->settingViewModel();
    QVERIFY(click(QStringLiteral("autoProxyStartButton")));
    settle();
    // A sixth digit turns the begin port into 65535, and the edit stops
    // the switching.
    QVERIFY(click(QStringLiteral("autoBeginPortField")));
    // With the caret behind 40000, the typed 1 makes 400001.
    QTest::keyClick(m_app.window(), Qt::Key_End);
    typeText(QStringLiteral("1"));
    QTRY_COMPARE(text(QStringLiteral("autoBeginPortField")), QStringLiteral("65535"));
    QCOMPARE(fields->autoBeginPortController(), QStringLiteral("65535"));
    QVERIFY(!running());
    QTRY_COMPARE(text(QStringLiteral("autoProxyStartButton")), QStringLiteral("Start Auto Proxy"));

    // The count keeps to the port numbers: 65000 and 1000 give 535.
    fields->setAutoBeginPortController(QStringLiteral("65000"));
    QVERIFY(click(QStringLiteral("autoPortNumField")));
    QTest::keySequence(m_app.window(), QKeySequence::SelectAll);
    // The letter must leave no trace: 1a000 counts as 1000, which is then cut to 65535 - 65000 =
    // 535.
    typeText(QStringLiteral("1a000"));
    QTRY_COMPARE(text(QStringLiteral("autoPortNumField")), QStringLiteral("535"));
    // The edit has reached the link as well. The closing & keeps a longer number such as 5350 from
    // matching.
    QVERIFY(c->searchViewModel()->autoApiUrl().contains(QStringLiteral("num=535&")));

    // An empty period is refused at Start.
    QVERIFY(click(QStringLiteral("autoSwitchTimeField")));
    QTest::keySequence(m_app.window(), QKeySequence::SelectAll);
    QTest::keyClick(m_app.window(), Qt::Key_Backspace);
    QTRY_COMPARE(fields->autoSwitchTimeController(), QString());
    ToastLog toasts;
    QVERIFY(click(QStringLiteral("autoProxyStartButton")));
    QCOMPARE(toasts.lastText(), QStringLiteral("Please enter the automatic switching time"));
    QVERIFY(!running());
}

void TstAutoproxyPage::bottomBarMenusAndButtons()
{
    chooseTab(1);
    // The count box opens its menu just above it; the local-address box
    // then closes that one and opens its own.
    QVERIFY(click(QStringLiteral("lineCountBox")));
    QTRY_VERIFY(shown(QStringLiteral("lineCountMenu")));
    QQuickItem *box = item(QStringLiteral("lineCountBox"));
    QQuickItem *menu = item(QStringLiteral("lineCountMenu"));
    const QPointF boxAt = box->mapToScene({0, 0});
    const QPointF menuAt = menu->mapToScene({0, 0});
    QCOMPARE(menuAt.x(), boxAt.x());
    // Scene y grows downwards, so the menu's lower edge may touch the box's top but not pass it:
    // for a box at 500, a menu 120 high must start at 380 or above.
    QVERIFY(menuAt.y() + menu->height() <= boxAt.y());
    QCOMPARE(item(QStringLiteral("lineCountBox_arrow"))->property("name").toString(),
             QStringLiteral("images/home_lan_down.png"));
    QVERIFY(click(QStringLiteral("localAddressBox")));
    QTRY_VERIFY(shown(QStringLiteral("localAddressMenu")));
    QVERIFY(!c->showLineCountMenu());
    QCOMPARE(item(QStringLiteral("lineCountBox_arrow"))->property("name").toString(),
             QStringLiteral("images/home_lan_up.png"));
    QVERIFY(click(QStringLiteral("localAddressMenu_1")));
    QTRY_COMPARE(text(QStringLiteral("localAddressBox")), QStringLiteral("LAN"));
    QCOMPARE(item(QStringLiteral("localAddressBox"))->property("value").toString(), QStringLiteral("127.0.0.1"));
    // The controller outlives this test, so the address from the start-up is chosen again.
    c->chooseLocalAddress(c->startupLocalAddress);

    // Check asks for the public address again, with the indicator and
    // its toast.
    ToastLog toasts;
    m_app.service().clearReceived();
    QVERIFY(click(QStringLiteral("checkIpButton")));
    QTRY_COMPARE(toasts.count(FeedbackOverlay::Success, QStringLiteral("The local IP address is refreshed successfully")),
                 1);
    QCOMPARE(toasts.count(FeedbackOverlay::Loading), 1);
    QVERIFY(!m_app.service().received().isEmpty());
    QCOMPARE(item(QStringLiteral("publicIpText"))->property("text").toString(), c->publicIp());
    // The comparison above would also hold if both sides still read "----".
    QVERIFY(c->publicIp() != QStringLiteral("----"));
    FeedbackOverlay::instance().dismiss();

    QVERIFY(click(QStringLiteral("lanHelpButton")));
    QCOMPARE(toasts.count(FeedbackOverlay::Info,
                          QStringLiteral("Other devices in the local network can use this IP address for network proxy")),
             1);
    FeedbackOverlay::instance().dismiss();

    UrlCatcher urls;
    QVERIFY(click(QStringLiteral("countryCodeButton")));
    QCOMPARE(urls.opened.size(), 1);
    QCOMPARE(urls.opened.constFirst().path(), QStringLiteral("/locations"));
}

void TstAutoproxyPage::images()
{
    QQuickWindow *window = m_app.window();
    // The wait lets the window finish drawing before it is saved. A failed check returns from the
    // lambda only, so the remaining images are still tried.
    const auto save = [&](const QString &name) {
        QTest::qWait(150);
        QVERIFY2(!qev::test::saveWindowImage(window, name).isEmpty(), qPrintable(name));
    };
    m_app.showSignedIn(QStringLiteral("alice@qev.example"), QStringLiteral("alice@qev.example"));
    c->setShownBalance(1500);
    c->searchViewModel()->setCountryController(QStringLiteral("US"));
    QVERIFY(click(QStringLiteral("autoProxyStartButton")));
    settle();
    // Takes the pointer off the button, so that no hover look gets into the image.
    m_app.moveTo(WindowFixture::emptyGround());
    save(QStringLiteral("auto-switching-running-light.png"));

    QVERIFY(click(QStringLiteral("autoProxyStartButton")));
    c->setIsDark(true);
    QVERIFY(click(QStringLiteral("autoExpandButton")));
    m_app.moveTo(WindowFixture::emptyGround());
    save(QStringLiteral("auto-switching-stopped-dark.png"));
    // cleanup restores neither the theme nor the country, so both are put back here.
    c->setIsDark(false);
    c->searchViewModel()->setCountryController(QString());

    chooseTab(1);
    QVERIFY(click(QStringLiteral("localAddressBox")));
    QTRY_VERIFY(shown(QStringLiteral("localAddressMenu")));
    m_app.moveTo(WindowFixture::emptyGround());
    save(QStringLiteral("bottom-bar-menus-light.png"));
    c->closeAllPopupView();
}

QEV_TEST_MAIN(TstAutoproxyPage)
#include "tst_autoproxy_page.moc"
