// The rotating-residential page as a user meets it: the frame and its list
// types, the filter restore on every switch, the filter block's boxes and
// buttons, the location dropdowns under their boxes, the sortable header
// rows and the tab bar's buttons, on the real controller of the started
// window against the fake service.
#include "../workspace/workspace_fixtures.h"
#include "test_env.h"
#include "window_fixture.h"

#include "common/config.h"
#include "pages/home/controller/home_controller.h"
#include "pages/home/viewModel/qevProxy_type_switch_util.h"
#include "utils/dialog_stack.h"
#include "utils/feedback_overlay.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>

using qev::test::FakeReply;
using qev::test::FakeService;
using qev::test::WindowFixture;
using Json = nlohmann::ordered_json;
using namespace workspace_test;

namespace {

template <typename T>
QString codes(const GadgetListModel<T> *list)
{
    return joined(list->items(), &T::code);
}

// The IPs of a line list, in its order.
template <typename T>
QStringList ipsOf(const GadgetListModel<T> *list)
{
    QStringList out;
    for (const T &entry : list->items())
        out << entry.ip;
    return out;
}

FilterModel usOnly()
{
    FilterModel f;
    f.country = QStringLiteral("US");
    return f;
}

LineModel line(const QString &ip, const QString &countryCode)
{
    LineModel l;
    l.ip = ip;
    l.country = countryCode;
    l.state = QStringLiteral("ST");
    l.city = QStringLiteral("City");
    return l;
}

// Types `text` on the window's focused item, one key a character (also
// characters no key of the keyboard gives).
void typeText(QWindow *window, const QString &text)
{
    for (const QChar ch : text) {
        const auto key = ch.unicode() < 0x80 ? Qt::Key(ch.toUpper().unicode()) : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Press, window, key, QString(ch), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, window, key, QString(ch), Qt::NoModifier);
    }
}

} // namespace

class TstWorkspace : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void frameFollowsTheListType_data();
    void frameFollowsTheListType();
    void restoreCallsInTheirOrder_data();
    void restoreCallsInTheirOrder();
    void emptyCountrySearchLandsLast();
    void secondTapOnTheSelectedTabRestores();
    void typingNarrowsAndRefusesCjk();
    void ipBoxTurnsAFourthDigitIntoADot();
    void boxTapsAndArrows();
    void dropdownPicksByPointerAndKeyboard();
    void searchCopiesTheBoxesAndSwitchingBackRestoresThem();
    void postalDropdownOpensUnderItsBox_data();
    void postalDropdownOpensUnderItsBox();
    void headerSortsBothWays_data();
    void headerSortsBothWays();
    void gearExpandAndOfflineSwitch();
    void tabBarButtonsCheckTheStoredLogin();
    void unfavoriteAllOfflineReloadsOnce();
    void workspaceImages();

private:
    QQuickItem *item(const QString &name) const { return m_app.item(name); }
    QString text(const QString &name) const
    {
        QQuickItem *found = item(name);
        return found ? found->property("text").toString() : QStringLiteral("<no %1>").arg(name);
    }
    bool shown(const QString &name) const
    {
        QQuickItem *found = item(name);
        return found && found->isVisible();
    }
    // Lets the window lay out and draw what changed (positioners and lists
    // place their items when the next frame is made).
    void nextFrame() { m_app.nextFrame(); }
    // A click on the named item once it is on screen where the window shows it.
    bool click(const QString &name) { return m_app.clickWhenShown(name); }
    // Clicks into a box and types as a person does.
    void typeInto(const QString &box, const QString &typed);
    void chooseTab(int type);
    QRectF sceneRect(const QString &name) const
    {
        QQuickItem *found = item(name);
        return found ? QRectF(found->mapToScene(QPointF(0, 0)), found->size()) : QRectF();
    }
    void signIn();
    // The second row of the filter block stands under the first (its
    // layout follows in the next frame).
    void waitForSecondRow()
    {
        QTRY_VERIFY(shown(QStringLiteral("zipBox")));
        QTRY_COMPARE(sceneRect(QStringLiteral("zipBox")).top(), sceneRect(QStringLiteral("countryBox")).bottom() + 10);
    }
    // Waits for the reply a request shows the loading indicator for, then
    // takes its toast away (toasts hold the window's input).
    void settle()
    {
        QTRY_VERIFY(!FeedbackOverlay::instance().loading());
        FeedbackOverlay::instance().dismiss();
    }

    WindowFixture m_app;
    HomePageController *c = nullptr;
    HomeSearchViewModel *search = nullptr;
};

void TstWorkspace::initTestCase()
{
    QVERIFY(m_app.start());
    c = m_app.controller();
    search = c->searchViewModel();
    search->setAllCountryModels({country("US", {state("NY", {"New York", "Buffalo"}), state("CA", {"Los Angeles"})}),
                                 country("GB", {state("ENG", {"London"})}), country("DE", {state("BE", {"Berlin"})})});
    search->setAllIspCountries({{"US", {isp("AS7922", "Comcast"), isp("AS7018", "AT&T")}},
                                {"GB", {isp("AS2856", "British Telecom")}}});
    search->setAllPostalCountries({{"US", {postal("10001"), postal("90001")}}, {"GB", {postal("EC1A")}}});
}

void TstWorkspace::init()
{
    m_app.reset();
    config::saveIsLogin(false);
    config::saveLimitCountry(QString());
    for (auto setter : {&HomePageController::setProxyListFilter, &HomePageController::setTodayListFilter,
                        &HomePageController::setFavoriteListFilter, &HomePageController::setAutoProxyFilter})
        (c->*setter)(FilterModel());
    c->setFilterExpanded(false);
    c->setShowAutoRefreshControl(false);
    c->ispProxyTopNavigationClick(1, false);
    QTest::qWait(1); // the restore's deferred country search
    search->clearLocationTexts();
    search->searchCountry(QString());
    QTRY_VERIFY(item(QStringLiteral("linePage_1")));
}

void TstWorkspace::typeInto(const QString &box, const QString &typed)
{
    QVERIFY(click(box));
    QTRY_VERIFY(item(box)->hasActiveFocus());
    typeText(m_app.window(), typed);
}

void TstWorkspace::chooseTab(int type)
{
    QVERIFY(click(QStringLiteral("listTypeTab_%1").arg(type)));
    QTRY_COMPARE(c->ispTab(), type);
}

void TstWorkspace::signIn()
{
    config::saveLoginModel(m_app.service().accountLogin());
    config::saveIsLogin(true);
    m_app.showSignedIn(m_app.service().username(), m_app.service().username());
}

void TstWorkspace::frameFollowsTheListType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("bottomBar");
    QTest::newRow("proxy list") << 1 << "linePage_1" << true;
    QTest::newRow("today list") << 2 << "linePage_2" << true;
    QTest::newRow("favourites") << 3 << "linePage_3" << true;
    QTest::newRow("automatic switching") << 4 << "namedPage_IspproxyAutoproxyWidget" << true;
    QTest::newRow("extraction link") << 5 << "namedPage_ApiProxyWidget" << false;
}

void TstWorkspace::frameFollowsTheListType()
{
    QFETCH(int, type);
    QFETCH(QString, page);
    QFETCH(bool, bottomBar);
    chooseTab(type);
    QTRY_VERIFY(shown(page));
    // Only the page of the list type shown is built.
    for (const QString &other : {"linePage_1", "linePage_2", "linePage_3", "namedPage_ApiProxyWidget"})
        if (other != page)
            QVERIFY2(!item(other), qPrintable(other));
    QCOMPARE(shown(QStringLiteral("bottomBarPosition")), bottomBar);
    QCOMPARE(shown(QStringLiteral("showOfflineCheck")), type == 2);
    QCOMPARE(shown(QStringLiteral("unfavoriteAllOfflineButton")), type == 3);
    QVERIFY(shown(QStringLiteral("invalidButton")) && shown(QStringLiteral("portForwardListButton")));
    // The tab shows as selected on the accessibility bus and in its style.
    for (int tab = 1; tab <= 5; ++tab) {
        const QString name = QStringLiteral("listTypeTab_%1").arg(tab);
        QQuickItem *underline = item(name + QStringLiteral("_underline"));
        QVERIFY(underline);
        QCOMPARE(underline->property("color").value<QColor>().alpha() > 0, tab == type);
    }
}

// A saved "US"-only filter gives, for every list type, the calls in this
// order; the extraction link's restore also fills its start port and count.
void TstWorkspace::restoreCallsInTheirOrder_data()
{
    QTest::addColumn<int>("type");
    const char *names[] = {"", "proxy list", "today list", "favourites", "automatic switching", "extraction link"};
    for (int type = 1; type <= 5; ++type)
        QTest::newRow(names[type]) << type;
}

void TstWorkspace::restoreCallsInTheirOrder()
{
    QFETCH(int, type);
    const FilterModel apiFilter = c->apiFilter();
    FilterModel saved = usOnly();
    saved.port = QStringLiteral("41000");
    saved.num = QStringLiteral("5");
    switch (type) {
    case 1: c->setProxyListFilter(saved); break;
    case 2: c->setTodayListFilter(saved); break;
    case 3: c->setFavoriteListFilter(saved); break;
    case 4: c->setAutoProxyFilter(saved); break;
    default: c->setApiFilter(saved); break;
    }
    QStringList calls;
    for (const QEVProxyTypeSwitchUtil::Call &call :
         QEVProxyTypeSwitchUtil::restoreCalls(*QEVProxyTypeSwitchUtil::savedFilter(c, type), type))
        calls << QStringLiteral("%1(%2)%3").arg(QLatin1String(call.name), call.text,
                                                call.deferred ? QStringLiteral(" later") : QString());
    QStringList expected{"searchCountry(US)",     "selectCountry(US)",     "searchState()",
                         "searchCity()",          "searchIsp()",           "setCountryController(US)",
                         "setStateController()",  "setCityController()",   "setIspController()",
                         "setZipController()",    "setStartIpController()", "setEndIpController()"};
    if (type == 5)
        expected << "setApiStartPortController(41000)" << "setApiCountController(5)";
    QCOMPARE(calls, expected);

    // Switching to the list type puts the saved texts into the boxes and
    // leaves the dropdowns narrowed to the country.
    search->setStateController(QStringLiteral("typed"));
    search->setZipController(QStringLiteral("typed"));
    const QString apiStartPort = search->apiStartPortController();
    chooseTab(type);
    QCOMPARE(search->countryController(), QStringLiteral("US"));
    QCOMPARE(search->stateController(), QString());
    QCOMPARE(search->zipController(), QString());
    QCOMPARE(codes(search->stateModels()), QStringLiteral("NY,CA"));
    QCOMPARE(search->apiStartPortController(), type == 5 ? QStringLiteral("41000") : apiStartPort);
    if (type <= 3)
        QCOMPARE(text(QStringLiteral("countryBox")), QStringLiteral("US"));
    search->setApiStartPortController(apiStartPort);
    c->setApiFilter(apiFilter);
}

// Of the restore's calls, the empty country search alone waits for the
// stored country limit: its list change comes after everything else, so
// the narrowing of a saved state's pick is undone.
void TstWorkspace::emptyCountrySearchLandsLast()
{
    config::saveLimitCountry(QStringLiteral("DE,US"));
    FilterModel saved;
    saved.state = QStringLiteral("CA");
    c->setTodayListFilter(saved);
    const QList<QEVProxyTypeSwitchUtil::Call> calls = QEVProxyTypeSwitchUtil::restoreCalls(saved, 2);
    QVERIFY(calls.first().deferred);
    QCOMPARE(QLatin1String(calls.first().name), QLatin1String("searchCountry"));
    QVERIFY(std::none_of(calls.begin() + 1, calls.end(), [](const auto &call) { return call.deferred; }));

    c->ispProxyTopNavigationClick(2, false);
    // Returned: the state's pick narrowed the cities, the countries are all.
    QCOMPARE(codes(search->cityModels()), QStringLiteral("Los Angeles"));
    QCOMPARE(codes(search->countryModels()), QStringLiteral("US,GB,DE"));
    QCOMPARE(search->stateController(), QStringLiteral("CA"));
    QCOMPARE(search->countryController(), QString());
    // Then the limit arrives and rebuilds the scopes from it.
    QTRY_COMPARE(codes(search->countryModels()), QStringLiteral("DE,US"));
    QCOMPARE(codes(search->stateModels()), QStringLiteral("BE,NY,CA"));
    QCOMPARE(codes(search->cityModels()), QStringLiteral("Berlin,New York,Buffalo,Los Angeles"));
    QCOMPARE(search->stateController(), QStringLiteral("CA"));
}

void TstWorkspace::secondTapOnTheSelectedTabRestores()
{
    c->setProxyListFilter(usOnly());
    typeInto(QStringLiteral("countryBox"), QStringLiteral("G"));
    QCOMPARE(search->countryController(), QStringLiteral("G"));
    chooseTab(1);
    QTRY_COMPARE(text(QStringLiteral("countryBox")), QStringLiteral("US"));
    QVERIFY(!search->showCountryList());
}

void TstWorkspace::typingNarrowsAndRefusesCjk()
{
    typeInto(QStringLiteral("countryBox"), QStringLiteral("u"));
    QCOMPARE(text(QStringLiteral("countryBox")), QStringLiteral("u"));
    QCOMPARE(codes(search->countryModels()), QStringLiteral("US"));
    QTest::keyClick(m_app.window(), Qt::Key_Backspace);
    QCOMPARE(codes(search->countryModels()), QStringLiteral("US,GB,DE"));

    // Ideographs vanish from a location box, typed or pasted; the rest stays.
    typeInto(QStringLiteral("cityBox"), QStringLiteral("L中o文n"));
    QCOMPARE(text(QStringLiteral("cityBox")), QStringLiteral("Lon"));
    QCOMPARE(search->cityController(), QStringLiteral("Lon"));
    QCOMPARE(codes(search->cityModels()), QStringLiteral("London"));

    // A typed ISP name empties the proxy list's ISP code.
    FilterModel picked;
    picked.ispCode = QStringLiteral("AS7922");
    c->setProxyListFilter(picked);
    typeInto(QStringLiteral("ispBox"), QStringLiteral("tel"));
    QCOMPARE(c->proxyListFilter().ispCode, std::optional<QString>(QString()));
    QCOMPARE(search->ispModels()->count(), 1);
}

void TstWorkspace::ipBoxTurnsAFourthDigitIntoADot()
{
    QVERIFY(click(QStringLiteral("expandButton")));
    waitForSecondRow();
    typeInto(QStringLiteral("startIpBox"), QStringLiteral("1921"));
    QCOMPARE(text(QStringLiteral("startIpBox")), QStringLiteral("192."));
    typeText(m_app.window(), QStringLiteral("x68"));
    QCOMPARE(text(QStringLiteral("startIpBox")), QStringLiteral("192.68"));
    QCOMPARE(search->startIpController(), QStringLiteral("192.68"));
    typeInto(QStringLiteral("zipBox"), QStringLiteral("9中0"));
    QCOMPARE(search->zipController(), QStringLiteral("90"));
    QCOMPARE(search->postalModels()->count(), 1);
}

void TstWorkspace::boxTapsAndArrows()
{
    QVERIFY(click(QStringLiteral("countryBox")));
    QVERIFY(search->showCountryList());
    QTRY_VERIFY(shown(QStringLiteral("dropdown_country")));
    // The dropdown opens at its box, 6 below it and as wide.
    const QRectF box = sceneRect(QStringLiteral("countryBox"));
    const QRectF dropdown = sceneRect(QStringLiteral("dropdown_country"));
    QCOMPARE(dropdown.topLeft(), box.bottomLeft() + QPointF(0, 6));
    QCOMPARE(dropdown.size(), QSizeF(227, 180));

    // A tap while it is open leaves it open; the state box's arrow opens its
    // own beside it; the country arrow closes the country dropdown alone.
    QVERIFY(click(QStringLiteral("countryBox")));
    QVERIFY(search->showCountryList());
    QVERIFY(click(QStringLiteral("stateBox_arrow")));
    QVERIFY(search->showCountryList() && search->showStateList());
    QVERIFY(click(QStringLiteral("countryBox_arrow")));
    QVERIFY(!search->showCountryList() && search->showStateList());
    // A tap in a box goes through the controller's switch: only its
    // dropdown stays open.
    QVERIFY(click(QStringLiteral("cityBox")));
    QVERIFY(search->showCityList() && !search->showStateList());
    // The arrow follows the flag and the pointer.
    QVERIFY(m_app.hover(QStringLiteral("cityBox_arrow")));
    QVERIFY(search->cityArrowHover());
    QCOMPARE(item(QStringLiteral("cityBox_arrow"))->property("iconName").toString(),
             QStringLiteral("images/up_gray.png"));
    m_app.moveTo(WindowFixture::emptyGround());
    QVERIFY(!search->cityArrowHover());
    // Escape closes it.
    QTest::keyClick(m_app.window(), Qt::Key_Escape);
    QTRY_VERIFY(!search->showCityList());
}

void TstWorkspace::dropdownPicksByPointerAndKeyboard()
{
    // The row tapped is the row of the list as it stands, narrowed.
    typeInto(QStringLiteral("countryBox"), QStringLiteral("b"));
    QTRY_VERIFY(shown(QStringLiteral("dropdown_country_row0")));
    QCOMPARE(item(QStringLiteral("dropdown_country_row0"))->property("text").toString(),
             QStringLiteral("[GB] United Kingdom"));
    QVERIFY(click(QStringLiteral("dropdown_country_row0")));
    QCOMPARE(search->countryController(), QStringLiteral("GB"));
    QVERIFY(!search->showCountryList());
    QCOMPARE(codes(search->stateModels()), QStringLiteral("ENG"));

    // Keyboard: Down opens the state dropdown and enters it, Down and Return
    // choose, and the keyboard is back in the box.
    QVERIFY(click(QStringLiteral("ispBox")));
    search->searchCountry(QString());
    search->selectCountry(QStringLiteral("US"));
    QTest::keyClick(m_app.window(), Qt::Key_Escape);
    QTRY_VERIFY(!search->showIspList());
    QTest::keyClick(m_app.window(), Qt::Key_Down);
    QTRY_VERIFY(search->showIspList());
    QTRY_VERIFY(item(QStringLiteral("dropdown_isp_row0"))->hasActiveFocus());
    QTest::keyClick(m_app.window(), Qt::Key_Down);
    QTRY_VERIFY(item(QStringLiteral("dropdown_isp_row1"))->hasActiveFocus());
    QTest::keyClick(m_app.window(), Qt::Key_Return);
    QTRY_VERIFY(!search->showIspList());
    QCOMPARE(search->ispController(), QStringLiteral("AT&T"));
    // On the proxy list an ISP pick stores its code for the search.
    QCOMPARE(c->proxyListFilter().ispCode, std::optional<QString>(QStringLiteral("AS7018")));
    QTRY_VERIFY(item(QStringLiteral("ispBox"))->hasActiveFocus());

    // Escape in a dropdown closes it and gives the keyboard back.
    QTest::keyClick(m_app.window(), Qt::Key_Down);
    QTRY_VERIFY(item(QStringLiteral("dropdown_isp_row0")) && item(QStringLiteral("dropdown_isp_row0"))->hasActiveFocus());
    QTest::keyClick(m_app.window(), Qt::Key_Escape);
    QTRY_VERIFY(!search->showIspList());
    QVERIFY(item(QStringLiteral("ispBox"))->hasActiveFocus());

    // On the favourites an ISP pick changes the box only.
    chooseTab(3);
    const FilterModel favoritesBefore = c->favoriteListFilter();
    c->showIspSearchView();
    QTRY_VERIFY(shown(QStringLiteral("dropdown_isp_row0")));
    QVERIFY(click(QStringLiteral("dropdown_isp_row0")));
    QCOMPARE(search->ispController(), search->ispModels()->at(0).name);
    QCOMPARE(c->favoriteListFilter(), favoritesBefore);
}

void TstWorkspace::searchCopiesTheBoxesAndSwitchingBackRestoresThem()
{
    signIn();
    FakeService &fake = m_app.service();
    fake.clearReceived();
    const QString lines = QStringLiteral("/i/get_line_list");

    // A typed ISP is no code; a picked one is.
    typeInto(QStringLiteral("countryBox"), QStringLiteral("US"));
    typeInto(QStringLiteral("ispBox"), QStringLiteral("Comcast"));
    QVERIFY(click(QStringLiteral("searchButton")));
    QTRY_COMPARE(fake.received(lines).size(), 1);
    settle();
    QCOMPARE(fake.received(lines).constLast().field(QStringLiteral("country")), QStringLiteral("US"));
    QCOMPARE(fake.received(lines).constLast().field(QStringLiteral("isp")), QString());
    QCOMPARE(c->proxyListFilter().ispName, std::optional<QString>(QStringLiteral("Comcast")));
    c->showIspSearchView();
    QTRY_VERIFY(shown(QStringLiteral("dropdown_isp_row0")));
    QVERIFY(click(QStringLiteral("dropdown_isp_row0")));
    QVERIFY(click(QStringLiteral("searchButton")));
    QTRY_COMPARE(fake.received(lines).size(), 2);
    QCOMPARE(fake.received(lines).constLast().field(QStringLiteral("isp")), QStringLiteral("AS7922"));
    settle();

    // Today list: Search copies into its own filter and sends nothing.
    chooseTab(2);
    QCOMPARE(text(QStringLiteral("countryBox")), QString());
    typeInto(QStringLiteral("countryBox"), QStringLiteral("GB"));
    // The open country dropdown lies over the button row.
    QTest::keyClick(m_app.window(), Qt::Key_Escape);
    QTRY_VERIFY(!shown(QStringLiteral("dropdown_country")));
    QVERIFY(click(QStringLiteral("searchButton")));
    QCOMPARE(c->todayListFilter().country, std::optional<QString>(QStringLiteral("GB")));
    QCOMPARE(fake.received(lines).size(), 2);

    // Clearfilters empties the boxes, not the filters.
    QVERIFY(click(QStringLiteral("clearFiltersButton")));
    QCOMPARE(text(QStringLiteral("countryBox")), QString());
    QCOMPARE(c->todayListFilter().country, std::optional<QString>(QStringLiteral("GB")));

    // Back on the proxy list its own search comes back, and the other way.
    chooseTab(1);
    QCOMPARE(text(QStringLiteral("countryBox")), QStringLiteral("US"));
    QCOMPARE(text(QStringLiteral("ispBox")), QStringLiteral("Comcast"));
    chooseTab(2);
    QCOMPARE(text(QStringLiteral("countryBox")), QStringLiteral("GB"));

    // Refresh on the proxy list asks with the filter as last searched.
    chooseTab(1);
    typeInto(QStringLiteral("countryBox"), QStringLiteral("DE"));
    QTest::keyClick(m_app.window(), Qt::Key_Escape);
    QVERIFY(click(QStringLiteral("refreshButton")));
    QTRY_COMPARE(fake.received(lines).size(), 3);
    QCOMPARE(fake.received(lines).constLast().field(QStringLiteral("country")), QStringLiteral("US"));
    settle();
}

void TstWorkspace::postalDropdownOpensUnderItsBox_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("proxy list") << 1;
    QTest::newRow("today list") << 2;
    QTest::newRow("favourites") << 3;
}

// The postal code's dropdown opens from a tap in its box like the others,
// and lies directly under its box on all three pages.
void TstWorkspace::postalDropdownOpensUnderItsBox()
{
    QFETCH(int, type);
    chooseTab(type);
    c->setFilterExpanded(true);
    waitForSecondRow();
    c->showStateSearchView();
    QVERIFY(click(QStringLiteral("zipBox")));
    QVERIFY(search->showPostalList());
    QVERIFY(!search->showStateList());
    QTRY_VERIFY(shown(QStringLiteral("dropdown_postal")));
    const QRectF box = sceneRect(QStringLiteral("zipBox"));
    QCOMPARE(sceneRect(QStringLiteral("dropdown_postal")).topLeft(), box.bottomLeft());
    // Measured from the filter block: (0, 82).
    const QRectF block = sceneRect(QStringLiteral("ispProxyFilterWidget"));
    QCOMPARE(sceneRect(QStringLiteral("dropdown_postal")).topLeft() - block.topLeft(), QPointF(0, 82));
    QVERIFY(click(QStringLiteral("dropdown_postal_row1")));
    QCOMPARE(search->zipController(), QStringLiteral("90001"));
    QVERIFY(!search->showPostalList());
    // Collapsed, the second row and its dropdown are gone.
    c->showPostalSearchView();
    c->setFilterExpanded(false);
    QTRY_VERIFY(!shown(QStringLiteral("dropdown_postal")));
}

void TstWorkspace::headerSortsBothWays_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("cell");
    QTest::newRow("proxy list ProxyIP") << 1 << "proxyHeader_1";
    QTest::newRow("today list ProxyIP") << 2 << "todayHeader_1";
    QTest::newRow("favourites ProxyIP") << 3 << "favoriteHeader_ip";
}

void TstWorkspace::headerSortsBothWays()
{
    QFETCH(int, type);
    QFETCH(QString, cell);
    const QStringList ips{"10.9.0.1", "9.200.1.1", "100.1.1.1"};
    const auto entries = [&](auto entry) {
        QList<decltype(entry)> list;
        for (const QString &ip : ips) {
            entry.ip = ip;
            list << entry;
        }
        return list;
    };
    ListSortViewModel *model = nullptr;
    std::function<QStringList()> order;
    if (type == 1) {
        c->proxyLineList()->reset(entries(line(QString(), QStringLiteral("US"))));
        model = c->proxyListSortViewModel();
        order = [this] { return ipsOf(c->proxyLineList()); };
    } else if (type == 2) {
        c->todayIpList()->reset(entries(TodayListModel()));
        model = c->todayListSortViewModel();
        order = [this] { return ipsOf(c->todayIpList()); };
    } else {
        c->favoriteIpList()->reset(entries(FavoriteListModel()));
        model = c->favoriteListSortViewModel();
        order = [this] { return ipsOf(c->favoriteIpList()); };
    }
    model->clearSort();
    chooseTab(type);
    QTRY_VERIFY(shown(cell));

    QVERIFY(click(cell));
    QCOMPARE(order(), (QStringList{"9.200.1.1", "10.9.0.1", "100.1.1.1"}));
    QVERIFY(item(cell)->property("ascending").toBool());
    QVERIFY(click(cell));
    QCOMPARE(order(), (QStringList{"100.1.1.1", "10.9.0.1", "9.200.1.1"}));
    QVERIFY(item(cell)->property("descending").toBool());
    // Space and Return sort as a click does.
    item(cell)->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(m_app.window(), Qt::Key_Space);
    QCOMPARE(order().first(), QStringLiteral("9.200.1.1"));
    QTest::keyClick(m_app.window(), Qt::Key_Return);
    QCOMPARE(order().first(), QStringLiteral("100.1.1.1"));
    // The pointer over a title is its column's hover state.
    QVERIFY(m_app.hover(cell));
    QCOMPARE(model->hoveredColumn(), 1);
    m_app.moveTo(WindowFixture::emptyGround());
    QCOMPARE(model->hoveredColumn(), 0);
    c->proxyLineList()->reset({});
    c->todayIpList()->reset({});
    c->favoriteIpList()->reset({});
}

void TstWorkspace::gearExpandAndOfflineSwitch()
{
    QVERIFY(!shown(QStringLiteral("secondFilterRow")));
    QVERIFY(click(QStringLiteral("expandButton")));
    QVERIFY(c->filterExpanded());
    QTRY_VERIFY(shown(QStringLiteral("secondFilterRow")));
    QCOMPARE(text(QStringLiteral("expandButton")), QStringLiteral("Retract"));

    // The gear shows the automatic-refresh control in its slot; turning it
    // off also closes the period menu.
    QCOMPARE(item(QStringLiteral("autoRefreshSlot"))->width(), 0.0);
    QVERIFY(click(QStringLiteral("autoRefreshGear")));
    QTRY_COMPARE(item(QStringLiteral("autoRefreshSlot"))->width(), 195.0);
    // Laid out in the next frames: the slot at the block's right end.
    QTRY_COMPARE(sceneRect(QStringLiteral("autoRefreshSlot")).right(),
                 sceneRect(QStringLiteral("ispProxyFilterWidget")).right());
    QTRY_COMPARE(sceneRect(QStringLiteral("autoRefreshMinutes")).right(),
                 sceneRect(QStringLiteral("autoRefreshSlot")).right() - item(QStringLiteral("minutesUnit"))->width() - 6);
    QVERIFY(click(QStringLiteral("autoRefreshMinutes")));
    QVERIFY(c->showAutoRefreshMenu());
    // The period menu opens at its box.
    QTRY_VERIFY(item(QStringLiteral("autoRefreshMenu")));
    const QRectF minutes = sceneRect(QStringLiteral("autoRefreshMinutes"));
    const QRectF menu = sceneRect(QStringLiteral("autoRefreshMenu"));
    QCOMPARE(menu.right(), minutes.right());
    QVERIFY(menu.top() > minutes.bottom());
    QVERIFY(click(QStringLiteral("autoRefreshGear")));
    QVERIFY(!c->showAutoRefreshControl());
    QVERIFY(!c->showAutoRefreshMenu());

    // The offline switch of the today list.
    chooseTab(2);
    QTRY_VERIFY(shown(QStringLiteral("showOfflineCheck")));
    QVERIFY(c->showOfflineIPs());
    QVERIFY(click(QStringLiteral("showOfflineCheck")));
    QVERIFY(!c->showOfflineIPs());
    QVERIFY(click(QStringLiteral("showOfflineCheck")));
    QVERIFY(c->showOfflineIPs());
}

void TstWorkspace::tabBarButtonsCheckTheStoredLogin()
{
    // The controller's flag says signed in, the stored flag does not: the
    // buttons go by the stored one.
    m_app.showSignedIn(QStringLiteral("alice"), QStringLiteral("alice@qev.example"));
    config::saveIsLogin(false);
    for (const QString &button : {QStringLiteral("invalidButton"), QStringLiteral("portForwardListButton")}) {
        QVERIFY(click(button));
        QCOMPARE(DialogStack::instance().topName(), QStringLiteral("LoginPage"));
        DialogStack::instance().closeAll();
    }
    QVERIFY(!c->showInvalidList() && !c->showPortForwardList());

    config::saveIsLogin(true);
    QVERIFY(click(QStringLiteral("invalidButton")));
    QVERIFY(c->showInvalidList());
    c->setShowInvalidList(false);
    QVERIFY(click(QStringLiteral("portForwardListButton")));
    QVERIFY(c->showPortForwardList());
    c->setShowPortForwardList(false);
    QCOMPARE(DialogStack::instance().topName(), QString());

    // The badge of bound lines that went offline.
    QVERIFY(!shown(QStringLiteral("invalidBadge")));
    c->setInvalidCountText(QStringLiteral("3"));
    c->setHasInvalid(true);
    QTRY_VERIFY(shown(QStringLiteral("invalidBadge")));
    c->setHasInvalid(false);
}

// "Unfavorite All Offline IP" removes every favourite that is not online,
// then reloads the favourites once and shows one toast.
void TstWorkspace::unfavoriteAllOfflineReloadsOnce()
{
    signIn();
    FakeService &fake = m_app.service();
    const auto favourite = [](const char *ip, const char *status) {
        Json f{{"ip", ip}, {"sn", std::string("sn-") + ip}, {"server", "s"}, {"country", "US"}, {"state", "NY"},
               {"city", "New York"}, {"postal", "10001"}, {"isp", "AS7922"}, {"bind_time", "1"}, {"remark", ""}};
        if (status)
            f["status"] = status;
        return f;
    };
    fake.setReply(QStringLiteral("/api/fetch_collect_ips"),
                  FakeReply::ok(Json::array({favourite("192.0.2.1", "Online"), favourite("192.0.2.2", "Offline"),
                                             favourite("192.0.2.3", nullptr)})));
    c->loadFavorites();
    QTRY_COMPARE(c->favoriteIpList()->count(), 3);
    settle();
    chooseTab(3);
    fake.clearReceived();
    ToastRecorder toasts;
    QVERIFY(click(QStringLiteral("unfavoriteAllOfflineButton")));
    QTRY_COMPARE(fake.received(QStringLiteral("/api/fetch_collect_ips")).size(), 1);
    QTRY_COMPARE(toasts.shown().count(QStringLiteral("success:Unfavorite succeeded")), 1);
    const QList<qev::test::ReceivedRequest> removed = fake.received(QStringLiteral("/api/del_collect_ip"));
    QCOMPARE(removed.size(), 2);
    QCOMPARE(removed.at(0).field(QStringLiteral("ip")), QStringLiteral("192.0.2.2"));
    QCOMPARE(removed.at(1).field(QStringLiteral("ip")), QStringLiteral("192.0.2.3"));
    QCOMPARE(removed.at(1).field(QStringLiteral("sn")), QStringLiteral("sn-192.0.2.3"));
    // The reload comes after both removals.
    const QList<qev::test::ReceivedRequest> all = fake.received();
    QCOMPARE(all.constLast().path, QStringLiteral("/api/fetch_collect_ips"));
    QTest::qWait(200);
    QCOMPARE(fake.received(QStringLiteral("/api/fetch_collect_ips")).size(), 1);
    QCOMPARE(toasts.shown().count(QStringLiteral("success:Unfavorite succeeded")), 1);

    // Nothing offline: nothing is sent, nothing shown.
    fake.setReply(QStringLiteral("/api/fetch_collect_ips"), FakeReply::ok(Json::array({favourite("192.0.2.1", "Online")})));
    FeedbackOverlay::instance().dismiss();
    c->loadFavorites();
    QTest::qWait(100);
    QTRY_COMPARE(c->favoriteIpList()->count(), 1);
    fake.clearReceived();
    QVERIFY(click(QStringLiteral("unfavoriteAllOfflineButton")));
    QTest::qWait(200);
    QCOMPARE(fake.received().size(), 0);
    QCOMPARE(toasts.shown().count(QStringLiteral("success:Unfavorite succeeded")), 1);
    fake.resetReplies();
    c->favoriteIpList()->reset({});
}

void TstWorkspace::workspaceImages()
{
    QQuickWindow *window = m_app.window();
    const auto save = [&](const QString &name) {
        QTest::qWait(150);
        QVERIFY2(!qev::test::saveWindowImage(window, name).isEmpty(), qPrintable(name));
    };
    m_app.showSignedIn(QStringLiteral("alice@qev.example"), QStringLiteral("alice@qev.example"));
    c->setShownBalance(1500);
    c->setInvalidCountText(QStringLiteral("2"));
    c->setHasInvalid(true);
    c->setProxyListFilter(usOnly());
    c->proxyListSortViewModel()->clearSort();
    chooseTab(1);

    for (const bool dark : {false, true}) {
        const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
        c->setIsDark(dark);
        c->closeAllPopupView();
        m_app.moveTo(WindowFixture::emptyGround());
        save(QStringLiteral("workspace-%1.png").arg(theme));

        search->searchCountry(QString());
        c->showCountrySearchView();
        QTRY_VERIFY(shown(QStringLiteral("dropdown_country_row1")));
        m_app.hover(QStringLiteral("dropdown_country_row1"));
        save(QStringLiteral("workspace-dropdown-%1.png").arg(theme));
    }

    c->setIsDark(false);
    c->closeAllPopupView();
    c->setFilterExpanded(true);
    search->setStartIpController(QStringLiteral("88.88.0.0"));
    waitForSecondRow();
    QVERIFY(click(QStringLiteral("zipBox")));
    QTRY_VERIFY(shown(QStringLiteral("dropdown_postal")));
    m_app.moveTo(WindowFixture::emptyGround());
    save(QStringLiteral("workspace-postal-light.png"));
    c->setFilterExpanded(false);
    c->setHasInvalid(false);
    search->setStartIpController(QString());
}

QEV_TEST_MAIN(TstWorkspace)
#include "tst_workspace.moc"
