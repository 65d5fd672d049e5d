// The controller's popup switches, the left-column and list-type navigation,
// the gift-code opener, the links handed to the browser and the balance text,
// on the real controller of the started window.
#include "test_env.h"
#include "window_fixture.h"

#include "common/macro.h"
#include "pages/home/controller/home_controller.h"

#include <QSettings>

using qev::test::UrlCatcher;
using qev::test::WindowFixture;

namespace {

// The twelve flags of the switch table, in their order.
const QStringList kFlags{"showCountryList", "showStateList",  "showCityList",       "showIspList",
                         "showPostalList",  "showPersonalCenter", "showBalanceKindMenu", "showLanguageMenu",
                         "showLineCountMenu", "showLocalAddressMenu", "showAutoRefreshMenu",
                         "showDefaultBillingMenu"};

// Picks the object that holds a flag by its name: names ending in "List", such as showCityList,
// belong to the search view model, the others to the controller. A flag added to kFlags has to
// follow that rule. The cast gives both branches of the conditional the common type QObject*.
QObject *ownerOf(HomePageController *c, const QString &flag)
{
    return flag.endsWith(QLatin1String("List")) ? static_cast<QObject *>(c->searchViewModel()) : c;
}

// Returns the flags that read true, in the order of kFlags, so a test can compare the result with
// a plain list. A name the owner does not know reads as an invalid QVariant, which counts as
// closed.
QStringList openFlags(HomePageController *c)
{
    QStringList open;
    for (const QString &flag : kFlags)
        if (ownerOf(c, flag)->property(qPrintable(flag)).toBool())
            open << flag;
    return open;
}

// Writes the properties directly, without going through the controller's show methods, as those
// close the other popups. A name that is no declared property would become a dynamic one on the
// object, which openFlags() would then go on reporting as open.
void openAll(HomePageController *c)
{
    for (const QString &flag : kFlags)
        ownerOf(c, flag)->setProperty(qPrintable(flag), true);
}

} // namespace

// The cases share one started window, so what a case changes in the controller stays until init()
// or the case itself puts it back. That is why several cases end by returning to tab 1 or to an
// empty filter.
class TstPopupSwitches : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void switchOpensOnlyItsPopup_data();
    void switchOpensOnlyItsPopup();
    void closeAllLeavesPanelsOpen();
    void leftButtonSelectsInTheThemeGiven();
    void leftButtonRestoresTheListFilterOnlyForTheRotatingItem();
    void listTypeTab_data();
    void listTypeTab();
    void tabStylesFollowTheThemeGiven();
    void staticTabResetsTheExtractionTabs();
    void giftCodeDialogStartsEmpty();
    void jumpBrowserOpensOnlyWebLinks_data();
    void jumpBrowserOpensOnlyWebLinks();
    void serviceLinksFollowTheSettings();
    void thousandthsText_data();
    void thousandthsText();

private:
    WindowFixture m_app;
    HomePageController *c = nullptr;
    // Lives as long as the test object. Only its list of opened links is emptied between cases,
    // which makes the count in jumpBrowserOpensOnlyWebLinks() the count of one data row.
    UrlCatcher m_urls;
};

// QVERIFY leaves the function when the window does not start, and Qt Test then runs none of the
// test functions, so the controller pointer is not used while it is still null.
void TstPopupSwitches::initTestCase()
{
    QVERIFY(m_app.start());
    c = m_app.controller();
}

// Qt Test calls this before each test function and before each row of a data table, so rows do not
// build on one another.
void TstPopupSwitches::init()
{
    m_app.reset();
    m_urls.opened.clear();
}

// Pairs a controller method, called by name, with the one flag it should leave open. The postal,
// language and default billing flags have no row of their own, but openAll() sets them too, so
// each row still checks that they get closed.
void TstPopupSwitches::switchOpensOnlyItsPopup_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("flag");
    QTest::newRow("country") << "showCountrySearchView" << "showCountryList";
    QTest::newRow("state") << "showStateSearchView" << "showStateList";
    QTest::newRow("city") << "showCitySearchView" << "showCityList";
    QTest::newRow("isp") << "showIspSearchView" << "showIspList";
    QTest::newRow("personal centre") << "showPersonalCenterView" << "showPersonalCenter";
    QTest::newRow("balance kind") << "showChangIpView" << "showBalanceKindMenu";
    QTest::newRow("line count") << "showChangNumSel" << "showLineCountMenu";
    QTest::newRow("local address") << "showLocaLAN" << "showLocalAddressMenu";
    QTest::newRow("auto refresh") << "showAutoRef" << "showAutoRefreshMenu";
}

void TstPopupSwitches::switchOpensOnlyItsPopup()
{
    QFETCH(QString, method);
    QFETCH(QString, flag);
    // From everything open, and from nothing open; twice in a row keeps it.
    openAll(c);
    // invokeMethod returns false when the controller has no invokable method of that name without
    // parameters, so a renamed method fails here and not at the comparison below.
    QVERIFY(QMetaObject::invokeMethod(c, qPrintable(method)));
    QCOMPARE(openFlags(c), QStringList{flag});
    c->closeAllPopupView();
    QVERIFY(QMetaObject::invokeMethod(c, qPrintable(method)));
    // The second call tells opening from toggling: a method that flipped its flag would close the
    // popup again and leave an empty list.
    QVERIFY(QMetaObject::invokeMethod(c, qPrintable(method)));
    QCOMPARE(openFlags(c), QStringList{flag});
}

void TstPopupSwitches::closeAllLeavesPanelsOpen()
{
    openAll(c);
    // The messages and partners panels are not in kFlags, so openFlags() says nothing about them.
    // They are opened here and read back through their own getters.
    c->setShowMessages(true);
    c->setShowPartners(true);
    c->closeAllPopupView();
    QCOMPARE(openFlags(c), QStringList());
    QVERIFY(c->showMessages());
    QVERIFY(c->showPartners());
}

// Checks that the second argument of clickLeftButton() picks which set of icons, backgrounds and
// label styles is redrawn, while the selected item itself is common to both themes. The maps are
// keyed by the item's number as text: "4" is the static item, "2" the settings and "1" the
// rotating one.
void TstPopupSwitches::leftButtonSelectsInTheThemeGiven()
{
    LeftNavigationViewModel *nav = c->leftNavigationViewModel();
    // A copy taken before the click, so that the dark set can be compared with its earlier state
    // after the light one has changed.
    const QVariantMap darkBefore = nav->darkNavBackgrounds();
    // Leaves one popup open, so that the check for an empty flag list after the click proves that
    // the click closed it.
    c->showLineCountMenu();

    c->clickLeftButton(LeftNavigationViewModel::Static, false);
    QVERIFY(nav->staticSelected());
    QVERIFY(!nav->rotatingSelected() && !nav->settingSelected());
    QCOMPARE(nav->navIcons().value("4").toString(), QStringLiteral("images/home_static_blue.png"));
    QCOMPARE(nav->navIcons().value("1").toString(), QStringLiteral("images/ispProxyIconGray.png"));
    QCOMPARE(nav->navBackgrounds().value("4").value<QColor>(), QColor(Qt::white));
    // fromRgba reads the number as alpha, red, green, blue, so the leading FF makes this
    // background opaque. The BF in the label colour below is 191 of 255, about three quarters.
    QCOMPARE(nav->navBackgrounds().value("1").value<QColor>(), QColor::fromRgba(0xFFF7F9FB));
    QCOMPARE(nav->navLabelStyles().value("4").value<TabLabelStyle>().weight, 500);
    QCOMPARE(nav->navLabelStyles().value("2").value<TabLabelStyle>().color, QColor::fromRgba(0xBF1C1C1C));
    QCOMPARE(nav->darkNavBackgrounds(), darkBefore); // the dark set keeps item 1
    QCOMPARE(openFlags(c), QStringList());

    // Now the dark set changes and the light one has to stay, the reverse of the first click.
    c->clickLeftButton(LeftNavigationViewModel::Setting, true);
    QVERIFY(nav->settingSelected() && !nav->staticSelected());
    QCOMPARE(nav->darkNavIcons().value("2").toString(), QStringLiteral("images/darksettingIconBlue.png"));
    QCOMPARE(nav->darkNavBackgrounds().value("2").value<QColor>(), QColor::fromRgba(0xFF282828));
    QCOMPARE(nav->darkNavLabelStyles().value("1").value<TabLabelStyle>().color, QColor::fromRgbF(1, 1, 1, 0.6f));
    // The light set still shows the static item.
    QCOMPARE(nav->navIcons().value("4").toString(), QStringLiteral("images/home_static_blue.png"));

    // Numbers that are no item change nothing.
    c->clickLeftButton(3, false);
    // The settings item is still selected from the click before, so if 3 were taken for an item
    // the selection would have moved away from it.
    QVERIFY(nav->settingSelected());
}

void TstPopupSwitches::leftButtonRestoresTheListFilterOnlyForTheRotatingItem()
{
    HomeSearchViewModel *search = c->searchViewModel();
    // Starts on tab 1, the proxy list, whose saved filter is the one expected back.
    c->ispProxyTopNavigationClick(1, false);
    FilterModel saved;
    saved.zip = QStringLiteral("10001");
    c->setProxyListFilter(saved);

    // The typed text differs from the saved zip, so a restore can be seen: the settings item must
    // leave "typed" in the field, the rotating item must replace it with "10001".
    search->setZipController(QStringLiteral("typed"));
    c->clickLeftButton(LeftNavigationViewModel::Setting, false);
    QCOMPARE(search->zipController(), QStringLiteral("typed"));
    c->clickLeftButton(LeftNavigationViewModel::Rotating, false);
    QCOMPARE(search->zipController(), QStringLiteral("10001"));
    // Puts an empty filter in place of the saved one, as the controller is shared with the cases
    // that follow.
    c->setProxyListFilter({});
}

// One row per list type from 1 to 5. Favourites and today each raise their own flag, the other
// types raise neither, and only the extraction link goes without the bottom bar.
void TstPopupSwitches::listTypeTab_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("favorite");
    QTest::addColumn<bool>("today");
    QTest::addColumn<bool>("bottomBar");
    QTest::newRow("proxy list") << 1 << false << false << true;
    QTest::newRow("today list") << 2 << false << true << true;
    QTest::newRow("favourites") << 3 << true << false << true;
    QTest::newRow("auto proxy") << 4 << false << false << true;
    QTest::newRow("extraction link") << 5 << false << false << false;
}

void TstPopupSwitches::listTypeTab()
{
    QFETCH(int, type);
    QFETCH(bool, favorite);
    QFETCH(bool, today);
    QFETCH(bool, bottomBar);
    // Opens a popup first, so that the empty flag list below shows that changing the tab closes
    // it.
    c->showChangNumSel();
    c->ispProxyTopNavigationClick(type, false);
    QCOMPARE(c->ispTab(), type);
    QCOMPARE(c->isFavoriteTab(), favorite);
    QCOMPARE(c->isTodayTab(), today);
    QCOMPARE(c->showIspBottomBar(), bottomBar);
    QCOMPARE(openFlags(c), QStringList());
    // Going back to tab 1 must bring the bottom bar back. This matters for type 5, which has just
    // hidden it, and it also leaves the window on the first tab.
    c->ispProxyTopNavigationClick(1, false);
    QVERIFY(c->showIspBottomBar());
}

void TstPopupSwitches::tabStylesFollowTheThemeGiven()
{
    FilterModel api;
    api.port = QStringLiteral("40123");
    api.num = QStringLiteral("7");
    c->setApiFilter(api);
    // A reference to the live model and not a copy, so the checks after each click read the
    // current styles. Positions count from 0 and types from 1: tabs.at(4) is the tab of type 5.
    const GadgetListModel<IspTabStyle> &tabs = *c->ispTopNavigationViewModel()->tabs();

    c->ispProxyTopNavigationClick(5, true);
    QCOMPARE(tabs.at(4).indicatorColor, QColor::fromRgba(0xFF4D79FA));
    // An alpha of 0 makes the indicator invisible, which is how a tab that is not selected is told
    // from the chosen one.
    QCOMPARE(tabs.at(0).indicatorColor.alpha(), 0);
    QCOMPARE(tabs.at(4).darkLabelStyle.weight, 500);
    QCOMPARE(tabs.at(0).labelStyle.weight, 500); // the light labels keep tab 1
    // The extraction tab's own fields come back with its filter.
    QCOMPARE(c->searchViewModel()->apiStartPortController(), QStringLiteral("40123"));
    QCOMPARE(c->searchViewModel()->apiCountController(), QStringLiteral("7"));

    // Clicks tab 1 once in each theme, so that both sets of labels start from the same tab before
    // the theme changes below.
    c->ispProxyTopNavigationClick(1, true);
    c->ispProxyTopNavigationClick(1, false);

    // A tab and a page chosen in one theme stay the highlighted ones after
    // a switch to the other theme, and back.
    const auto highlighted = [&](bool dark) {
        // Collects the type of each tab drawn with weight 500 in the given theme. Comparing the
        // whole list with a single number proves both that the right tab is highlighted and that
        // no second one is.
        QList<int> selected;
        for (const IspTabStyle &tab : tabs.items())
            if ((dark ? tab.darkLabelStyle : tab.labelStyle).weight == 500)
                selected.append(tab.type);
        return selected;
    };
    LeftNavigationViewModel *nav = c->leftNavigationViewModel();
    // The tab and the page are chosen in the light theme only. The dark set must therefore take
    // them over when the theme changes, without a further click.
    c->ispProxyTopNavigationClick(3, false);
    c->clickLeftButton(LeftNavigationViewModel::Setting, false);
    c->setIsDark(true);
    QCOMPARE(highlighted(true), QList<int>{3});
    QCOMPARE(nav->darkNavLabelStyles().value(QStringLiteral("2")).value<TabLabelStyle>().weight, 500);
    QCOMPARE(nav->darkNavLabelStyles().value(QStringLiteral("1")).value<TabLabelStyle>().weight, 400);
    // The same the other way round: tab 2 is chosen in the dark theme and must be the highlighted
    // one in the light theme, in place of tab 3 chosen there earlier.
    c->ispProxyTopNavigationClick(2, true);
    c->setIsDark(false);
    QCOMPARE(highlighted(false), QList<int>{2});
    c->clickLeftButton(LeftNavigationViewModel::Rotating, false);
    c->ispProxyTopNavigationClick(1, false);
}

void TstPopupSwitches::staticTabResetsTheExtractionTabs()
{
    ApiProxyTopNavigationViewModel *api = c->apiTopNavigationViewModel();
    // Puts both flags into the opposite of the expected state, so that the click has something to
    // change.
    api->setFirstTabSelected(false);
    api->setSecondTabSelected(true);
    c->apiProxyTopNavigationClick();
    QVERIFY(api->firstTabSelected());
    QVERIFY(!api->secondTabSelected());
}

void TstPopupSwitches::giftCodeDialogStartsEmpty()
{
    // A code left over from an earlier opening. Showing the dialog has to clear it.
    c->setCdkController(QStringLiteral("GIFT-123"));
    c->showCdkViewAlert();
    QCOMPARE(c->cdkController(), QString());
}

// The second column tells whether the link should reach the catcher. A link must pass on two
// counts, a web scheme and a host, and the rows that are refused break one of them or both.
void TstPopupSwitches::jumpBrowserOpensOnlyWebLinks_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("opened");
    QTest::newRow("https") << "https://www.qev.example/offer?id=1" << true;
    QTest::newRow("http") << "http://lab.example/" << true;
    // QUrl turns the scheme into lower case when it parses, so this link compares as https.
    QTest::newRow("upper-case scheme") << "HTTPS://www.qev.example/" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("script") << "javascript:alert(1)" << false;
    QTest::newRow("mail") << "mailto:support@qev.example" << false;
    // The scheme is right but the host is empty, so a check of the scheme alone would let it
    // through.
    QTest::newRow("no host") << "https://" << false;
    QTest::newRow("relative") << "/center.html" << false;
    // Another scheme with a host: only the scheme tells them from web pages.
    QTest::newRow("ftp with a host") << "ftp://files.qev.example/offer.pdf" << false;
    QTest::newRow("smb with a host") << "smb://files.qev.example/share/offer.pdf" << false;
    QTest::newRow("file with a host") << "file://files.qev.example/etc/passwd" << false;
    // With the two slashes, "support" is read as the user name and "qev.example" as the host,
    // unlike the plain mail link above, which has no host.
    QTest::newRow("mail with a host") << "mailto://support@qev.example" << false;
}

void TstPopupSwitches::jumpBrowserOpensOnlyWebLinks()
{
    QFETCH(QString, url);
    QFETCH(bool, opened);
    // A link with a host passes every check but the scheme's: the catcher
    // stands in for the system's opener of its scheme, so that a fault
    // shows here and opens nothing on the machine.
    if (!QUrl(url).host().isEmpty())
        QVERIFY(UrlCatcher::schemes().contains(QUrl(url).scheme().toLower()));
    c->jumpBrowser(url);
    // Compares the exact number, so a link opened twice fails as well as one that is not opened.
    QCOMPARE(m_urls.opened.size(), opened ? 1 : 0);
    if (opened)
        QCOMPARE(m_urls.opened.first(), QUrl(url));
}

void TstPopupSwitches::serviceLinksFollowTheSettings()
{
    QSettings settings;
    // Settings outlast the case, so the site's value is kept here and written back at the end.
    const QVariant site = settings.value(QLatin1String(Macro::kWebSiteKey));
    settings.setValue(QLatin1String(Macro::kWebSiteKey), QStringLiteral("https://www.qev.example"));
    // No sync is needed before the controller is asked: QSettings objects of one process that
    // refer to the same storage see each other's changes at once.
    settings.setValue(QLatin1String(Macro::kDocumentationKey), QStringLiteral("https://docs.qev.example/start"));
    QCOMPARE(c->webSiteHost(), QStringLiteral("www.qev.example"));
    QCOMPARE(c->referralLink(), QStringLiteral("https://www.qev.example/center.html?type=Referral"));
    QCOMPARE(c->documentationLink(), QStringLiteral("https://docs.qev.example/start"));
    QVERIFY(QUrl(c->videoTutorialLink()).scheme() == QLatin1String("https"));
    settings.setValue(QLatin1String(Macro::kWebSiteKey), site);
    settings.remove(QLatin1String(Macro::kDocumentationKey));
}

// Amounts are whole thousandths. Trailing zeros are dropped, but one decimal always stays: 2500
// gives "2.5" and 3000 gives "3.0".
void TstPopupSwitches::thousandthsText_data()
{
    QTest::addColumn<qint64>("amount");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << "0.0";
    QTest::newRow("whole") << qint64(3000) << "3.0";
    QTest::newRow("half") << qint64(2500) << "2.5";
    QTest::newRow("three digits") << qint64(1234) << "1.234";
    // The zeros after the point must be kept: 1 is "0.001", not "0.1".
    QTest::newRow("one") << qint64(1) << "0.001";
    // Nine digits must all survive. Number formatting with the usual six significant digits would
    // turn this amount into 123457.
    QTest::newRow("large") << qint64(123456789) << "123456.789";
    // Integer division in C++ gives -1 with a remainder of -500 here, so the sign has to appear
    // once, before the whole part, and not again in the decimals.
    QTest::newRow("negative") << qint64(-1500) << "-1.5";
}

void TstPopupSwitches::thousandthsText()
{
    QFETCH(qint64, amount);
    QFETCH(QString, text);
    QCOMPARE(c->thousandthsText(amount), text);
}

QEV_TEST_MAIN(TstPopupSwitches)
#include "tst_popup_switches.moc"
