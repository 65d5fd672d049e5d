// The small view models the controller owns: tab styles, the list-type
// filter restore, the filter block's and bottom bar's reloads, the automatic
// list refresh, the registration form and the feedback form.
#include "controller_fixture.h"

#include "pages/home/viewModel/qevProxy_type_switch_util.h"
#include "store/local_storage.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>

using namespace controller_test;

namespace {

// Builds a country whose names equal its codes, with one city per state, such as CA-city for CA.
// The tests compare codes only, so equal names do no harm.
CountryModel countryOf(const QString &code, const QStringList &states)
{
    CountryModel c;
    c.code = code;
    c.name = code;
    for (const QString &s : states) {
        StateModel state;
        state.code = s;
        state.name = s;
        CityModel city;
        city.code = s + QStringLiteral("-city");
        state.city_list = {city};
        c.state_list.append(state);
    }
    return c;
}

// Joins the codes in list order, so one comparison such as "CA,NY" checks content, order and count
// together.
QString codes(const GadgetListModel<StateModel> *states)
{
    QStringList out;
    for (const StateModel &s : states->items())
        out.append(s.code);
    return out.join(u',');
}

// An empty argument leaves its field unset instead of setting it to an empty string. The two are
// different values in FilterModel, and the tests tell them apart with std::nullopt.
FilterModel filter(const QString &country, const QString &state, const QString &ispName, const QString &zip,
                   const QString &port = {}, const QString &num = {})
{
    FilterModel f;
    if (!country.isEmpty())
        f.country = country;
    if (!state.isEmpty())
        f.state = state;
    if (!ispName.isEmpty())
        f.ispName = ispName;
    if (!zip.isEmpty())
        f.zip = zip;
    if (!port.isEmpty())
        f.port = port;
    if (!num.isEmpty())
        f.num = num;
    return f;
}

} // namespace

// The tests that need a controller get it from bare() or signedIn(), or build it by hand where a
// setting must be in place before onInit().
class TstControllerViewModels : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void tabStylesFollowTheThemeInForce();
    void extractionTabsReset();
    void typeSwitchRestoresTheSavedFilter_data();
    void typeSwitchRestoresTheSavedFilter();
    void searchCopiesTheBoxesAndReloads();
    void refreshShowsItsToasts();
    void automaticRefreshTimer_data();
    void automaticRefreshTimer();
    void captchaPictures_data();
    void captchaPictures();
    void registrationChecks();
    void automaticRefreshTicksByTab();
    void feedback();

private:

    // Set up afresh for each test and each table row by init(). It owns the controller that the
    // raw pointers in the tests refer to.
    World m_world;
};

void TstControllerViewModels::init() { QVERIFY(m_world.setUp()); }

void TstControllerViewModels::cleanup() { m_world.tearDown(); }

void TstControllerViewModels::tabStylesFollowTheThemeInForce()
{
    IspProxyTopNavigationViewModel tabs;
    // Returns the types of the tabs that carry the selected underline, light label and dark label,
    // in that order. As lists they also show a mark that sits on two tabs or on none.
    const auto selectedTabs = [&] {
        QList<int> under, light, dark;
        for (const IspTabStyle &tab : tabs.tabs()->items()) {
            if (tab.indicatorColor == tab_colors::selectedIndicator())
                under.append(tab.type);
            if (tab.labelStyle == IspProxyTopNavigationViewModel::lightStyle(true))
                light.append(tab.type);
            if (tab.darkLabelStyle == IspProxyTopNavigationViewModel::darkStyle(true))
                dark.append(tab.type);
        }
        return QList<QList<int>>{under, light, dark};
    };
    QCOMPARE(tabs.tabs()->count(), 5);
    // Types count from 1 and list positions from 0: the first tab, type 1, starts with all three
    // marks, and at(1) below is the idle tab of type 2.
    QCOMPARE(selectedTabs(), (QList<QList<int>>{{1}, {1}, {1}}));
    const IspTabStyle idle = tabs.tabs()->at(1);
    // An idle tab keeps its underline but fully transparent, so only the alpha is compared.
    QCOMPARE(idle.indicatorColor.alpha(), 0);
    QCOMPARE(idle.labelStyle.color, QColor::fromRgba(0xFF999999));
    QCOMPARE(idle.labelStyle.weight, 400);
    QCOMPARE(idle.darkLabelStyle.color.alphaF(), 0.6f);
    QCOMPARE(tabs.tabs()->at(0).labelStyle.weight, 500);

    // A click in the light theme writes the light labels; the dark labels
    // keep the tab last chosen in the dark theme.
    tabs.ispProxyTopNavigationClick(3);
    // The underline is shared by both themes and moves with each click, while each theme has its
    // own label mark.
    QCOMPARE(selectedTabs(), (QList<QList<int>>{{3}, {3}, {1}}));
    tabs.DarkispProxyTopNavigationClick(5);
    QCOMPARE(selectedTabs(), (QList<QList<int>>{{5}, {3}, {5}}));
    // Types run from 1 to 5. 0 and 6 lie just outside, and neither click may move a mark or clear
    // the one that is set.
    tabs.ispProxyTopNavigationClick(0);
    tabs.DarkispProxyTopNavigationClick(6);
    QCOMPARE(selectedTabs(), (QList<QList<int>>{{5}, {3}, {5}}));

    // A tab bar reads the styles by name and follows a click.
    QQmlEngine engine;
    // Set before the component is created, as its bindings look the name up at that moment.
    engine.rootContext()->setContextProperty(QStringLiteral("tabStyles"), &tabs);
    QQmlComponent component(&engine);
    component.setData("import QtQuick\n"
                      "Row {\n"
                      "  Repeater {\n"
                      "    objectName: \"tabs\"\n"
                      "    model: tabStyles.tabs\n"
                      "    Text { required property var model\n"
                      "           color: model.labelStyle.color; font.weight: model.labelStyle.weight\n"
                      "           property color underline: model.indicatorColor }\n"
                      "  }\n"
                      "}",
                      QUrl());
    // Declared after the engine and the view model it reads, so it is destroyed before them.
    std::unique_ptr<QObject> bar(component.create());
    QVERIFY2(bar, qPrintable(component.errorString()));
    auto *repeater = bar->findChild<QQuickItem *>(QStringLiteral("tabs"));
    QVERIFY(repeater);
    QQuickItem *tab3 = nullptr;
    // The Repeater's class has no public C++ header, so itemAt is called through the meta-object.
    // Index 2 is the tab of type 3; a failed call leaves the pointer null for the next check.
    QMetaObject::invokeMethod(repeater, "itemAt", Q_RETURN_ARG(QQuickItem *, tab3), Q_ARG(int, 2));
    QVERIFY(tab3);
    // Tab 3 still has the selected light label from the click in the light theme, but its
    // underline is transparent, since the dark click on 5 took it away.
    QCOMPARE(tab3->property("color").value<QColor>(), QColor::fromRgba(0xFF363636));
    QCOMPARE(tab3->property("underline").value<QColor>(), QColor::fromRgba(0x00FFFFFF));
    QCOMPARE(tab3->property("font").value<QFont>().weight(), QFont::Medium);
    // The same item is read again without being rebuilt, so the change has to reach it through the
    // list model's signals.
    tabs.ispProxyTopNavigationClick(1);
    QCOMPARE(tab3->property("color").value<QColor>(), QColor::fromRgba(0xFF999999));
    QCOMPARE(tab3->property("font").value<QFont>().weight(), QFont::Normal);
}

void TstControllerViewModels::extractionTabsReset()
{
    ApiProxyTopNavigationViewModel api;
    // Flags, colour and label are first moved away from the reset state; on a fresh object the
    // checks below could pass with a click that does nothing.
    api.setFirstTabSelected(false);
    api.setSecondTabSelected(true);
    api.setFirstTabIndicatorColor(Qt::red);
    api.setSecondTabLabelStyle(ApiProxyTopNavigationViewModel::labelStyle(true));
    api.apiProxyTopNavigationClick();
    QVERIFY(api.firstTabSelected() && !api.secondTabSelected());
    QCOMPARE(api.firstTabIndicatorColor(), QColor::fromRgba(0xFF4D79FA));
    QCOMPARE(api.secondTabIndicatorColor().alpha(), 0);
    QCOMPARE(api.firstTabLabelStyle().weight, 600);
    QCOMPARE(api.firstTabLabelStyle().size, 12);
    QCOMPARE(api.secondTabLabelStyle().color, QColor::fromRgba(0xFF999999));

    // This page has a single tab, which needs no click: it is styled as selected from
    // construction.
    StaticIPsTopNavigationViewModel page;
    QCOMPARE(page.tabIndicatorColor(), QColor::fromRgba(0xFF4D79FA));
    QCOMPARE(page.tabLabelStyle().color, QColor::fromRgba(0xFF363636));
    QCOMPARE(page.darkTabLabelStyle().color, QColor(Qt::white));
    QCOMPARE(page.darkTabLabelStyle().weight, 600);
}

void TstControllerViewModels::typeSwitchRestoresTheSavedFilter_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("country");
    QTest::addColumn<QString>("visibleStates");
    QTest::addColumn<QString>("zip");
    QTest::addColumn<QString>("apiPort");
    // The columns hold what the boxes show after the switch. "kept" in the port column is the text
    // typed beforehand, which only the extraction link's row replaces.
    QTest::newRow("proxy list: US") << 1 << "US" << "CA,NY" << "90001" << "kept";
    // No today filter is set in the test, so the country box is emptied and the states of all
    // countries are offered, in the order of the countries.
    QTest::newRow("today list: no country") << 2 << "" << "CA,NY,ENG" << "" << "kept";
    QTest::newRow("favourites: GB") << 3 << "GB" << "ENG" << "" << "kept";
    // The automatic filter has a port of its own, 40000, which must not end up in the extraction
    // link's port box.
    QTest::newRow("automatic switching: GB") << 4 << "GB" << "ENG" << "" << "kept";
    QTest::newRow("extraction link, with its ports") << 5 << "US" << "CA,NY" << "" << "41000";
    // An unknown type leaves each box as typed, and the state list unrestricted.
    QTest::newRow("no such type") << 7 << "typed" << "CA,NY,ENG" << "typed" << "kept";
}

void TstControllerViewModels::typeSwitchRestoresTheSavedFilter()
{
    QFETCH(int, type);
    QFETCH(QString, country);
    QFETCH(QString, visibleStates);
    QFETCH(QString, zip);
    QFETCH(QString, apiPort);
    HomePageController *c = m_world.bare();
    HomeSearchViewModel *search = c->searchViewModel();
    // Needed before the switch, because the states offered are looked up among these countries by
    // the restored country code.
    search->setAllCountryModels({countryOf(QStringLiteral("US"), {"CA", "NY"}), countryOf(QStringLiteral("GB"), {"ENG"})});
    c->setProxyListFilter(filter(QStringLiteral("US"), {}, QStringLiteral("Comcast"), QStringLiteral("90001")));
    c->setFavoriteListFilter(filter(QStringLiteral("GB"), {}, {}, {}));
    c->setAutoProxyFilter(filter(QStringLiteral("GB"), {}, {}, {}, QStringLiteral("40000"), QStringLiteral("10")));
    c->setApiFilter(filter(QStringLiteral("US"), {}, {}, {}, QStringLiteral("41000"), QStringLiteral("5")));
    // What the user typed before switching.
    search->setCountryController(QStringLiteral("typed"));
    search->setStateController(QStringLiteral("typed"));
    search->setZipController(QStringLiteral("typed"));
    search->setApiStartPortController(QStringLiteral("kept"));

    QEVProxyTypeSwitchUtil::qevProxyTypeClick(c, type);
    QCOMPARE(search->countryController(), country);
    QCOMPARE(search->zipController(), zip);
    QCOMPARE(codes(search->stateModels()), visibleStates);
    QCOMPARE(search->apiStartPortController(), apiPort);
    // The filters set above have no state and only the proxy list's names an ISP, so the other
    // boxes must lose the typed text instead of keeping it.
    if (type != 7) {
        QCOMPARE(search->stateController(), QString());
        QCOMPARE(search->ispController(), type == 1 ? QStringLiteral("Comcast") : QString());
    }
    if (type == 5)
        QCOMPARE(search->apiCountController(), QStringLiteral("5"));
    // Nothing is written into a filter.
    QCOMPARE(c->proxyListFilter().ispCode, std::nullopt);
    QCOMPARE(c->todayListFilter(), FilterModel());
}

void TstControllerViewModels::searchCopiesTheBoxesAndReloads()
{
    HomePageController *c = m_world.signedIn();
    HomeSearchViewModel *search = c->searchViewModel();
    IspProxyFilterViewModel *block = c->ispFilterViewModel();
    const QString lines = QStringLiteral("/i/get_line_list");

    // Proxy list: the ISP code picked from the dropdown is sent while the
    // ISP box holds text; an emptied box sends none.
    FilterModel picked = c->proxyListFilter();
    picked.ispCode = QStringLiteral("AS7922");
    c->setProxyListFilter(picked);
    search->setCountryController(QStringLiteral("US"));
    search->setIspController(QStringLiteral("AS7922 name"));
    search->setStartIpController(QStringLiteral("1.2.3.4"));
    ToastLog toasts;
    block->reloadLineList(c);
    QTRY_COMPARE(m_world.fake->received(lines).size(), 1);
    ReceivedRequest sent = m_world.fake->received(lines).constLast();
    QCOMPARE(sent.field(QStringLiteral("country")), QStringLiteral("US"));
    QCOMPARE(sent.field(QStringLiteral("isp")), QStringLiteral("AS7922"));
    QCOMPARE(sent.field(QStringLiteral("startip")), QStringLiteral("1.2.3.4"));
    // Only the start address was typed; the request closes the open range with the highest
    // address.
    QCOMPARE(sent.field(QStringLiteral("endip")), QStringLiteral("255.255.255.255"));
    QTRY_COMPARE(toasts.count(FeedbackOverlay::Success, QStringLiteral("ProxyList search success")), 1);
    QVERIFY(c->proxyLineList()->count() > 0);
    QVERIFY(c->lineListComplete());
    QCOMPARE(c->proxyListFilter().ispName, std::optional<QString>(QStringLiteral("AS7922 name")));

    search->setIspController(QString());
    search->setCountryController(QStringLiteral("FR"));
    block->reloadLineList(c);
    QTRY_COMPARE(m_world.fake->received(lines).size(), 2);
    QCOMPARE(m_world.fake->received(lines).constLast().field(QStringLiteral("isp")), QString());
    // No line matches FR, which is reported as information, not as a success or an error.
    QTRY_COMPARE(toasts.count(FeedbackOverlay::Info), 1);
    // After a search with an empty box the code is present but empty; the old AS7922 must not stay
    // behind and narrow later requests.
    QCOMPARE(c->proxyListFilter().ispCode, std::optional<QString>(QString()));

    // Today list: the stored list, narrowed only by a criterion that some
    // entry meets.
    local_storage::updateTodayList({todayEntry(QStringLiteral("198.51.100.30"), QStringLiteral("US")),
                                    todayEntry(QStringLiteral("198.51.100.31"), QStringLiteral("GB"))});
    search->setCountryController(QStringLiteral("GB"));
    block->reloadTodayList(c);
    // Compared without polling, since the stored list is filtered within the call.
    QCOMPARE(c->todayIpList()->count(), 1);
    QCOMPARE(c->todayListFilter().country, std::optional<QString>(QStringLiteral("GB")));
    search->setCountryController(QStringLiteral("ZZ"));
    block->reloadTodayList(c);
    // No entry is in ZZ, so that criterion is dropped and both entries are shown instead of an
    // empty list.
    QCOMPARE(c->todayIpList()->count(), 2);

    // Favourites: fetched, then narrowed the same way.
    for (const char *ip : {"198.51.100.10", "198.51.100.15"})
        QVERIFY(finished(c->request->addCollectRequest(QString::fromLatin1(ip), QStringLiteral("sn"), {})));
    search->setCountryController(QStringLiteral("GB"));
    block->reloadFavoriteList(c);
    // Unlike the today list this one comes from the service, so both the request and the narrowed
    // result are polled.
    QTRY_COMPARE(m_world.fake->received(QStringLiteral("/api/fetch_collect_ips")).size(), 1);
    QTRY_COMPARE(c->favoriteIpList()->count(), 1);
    QCOMPARE(c->favoriteIpList()->at(0).ip, QStringLiteral("198.51.100.15"));
}

void TstControllerViewModels::refreshShowsItsToasts()
{
    HomePageController *c = m_world.signedIn();
    IspProxyBottomViewModel *bar = c->ispBottomViewModel();
    ToastLog toasts;
    bar->refreshLineList(c);
    QTRY_COMPARE(toasts.count(FeedbackOverlay::Success, QStringLiteral("refresh successful")), 1);
    // With false the refresh runs without its indicator and its success stays silent: the success
    // count below remains 1 from the line list.
    bar->refreshTodayList(c, false);
    QTRY_COMPARE(m_world.fake->received(QStringLiteral("/api/get_today_info")).size(), 1);
    // Waiting for the entries makes sure the reply has been handled before the toasts are counted.
    QTRY_VERIFY(c->todayIpList()->count() > 0);
    QCOMPARE(toasts.count(FeedbackOverlay::Success), 1);

    // A failure shows "refresh failed", also without the indicator.
    m_world.fake->setReply(QStringLiteral("/api/get_today_info"), FakeReply::envelope(5, QStringLiteral("Busy")));
    bar->refreshTodayList(c, false);
    QTRY_COMPARE(toasts.count(FeedbackOverlay::Error, QStringLiteral("refresh failed")), 1);
    m_world.fake->setReply(QStringLiteral("/i/get_line_list"), FakeReply::envelope(5, QStringLiteral("Busy")));
    bar->refreshLineList(c);
    QTRY_COMPARE(toasts.count(FeedbackOverlay::Error, QStringLiteral("refresh failed")), 2);

    // Signed out: nothing is asked and nothing shown.
    c->setIsLogin(false);
    // Cleared after the sign-out, so that only requests made by the two calls below are counted.
    m_world.fake->clearReceived();
    bar->refreshLineList(c);
    bar->refreshTodayList(c);
    // There is no event to wait for when nothing should happen, so a fixed time gives a wrongly
    // sent request the chance to arrive.
    QTest::qWait(200);
    QVERIFY(m_world.fake->received().isEmpty());
    QCOMPARE(toasts.count(FeedbackOverlay::Error, QStringLiteral("refresh failed")), 2);
}

void TstControllerViewModels::automaticRefreshTimer_data()
{
    QTest::addColumn<QVariant>("minutes");
    QTest::addColumn<int>("interval"); // 0: no timer
    QTest::newRow("10 minutes") << QVariant(10) << 600000;
    QTest::newRow("no refresh time") << QVariant() << 0;
    QTest::newRow("0 minutes") << QVariant(0) << 0;
    // 35791 * 60000 = 2147460000 ms still fits an int, whose largest value is 2147483647. One
    // minute more gives 2147520000, which does not, and then no timer is made instead of one with
    // an overflowed period.
    QTest::newRow("longest period") << QVariant(35791) << 35791 * 60000;
    QTest::newRow("period past a timer") << QVariant(35792) << 0;
}

void TstControllerViewModels::automaticRefreshTimer()
{
    QFETCH(QVariant, minutes);
    QFETCH(int, interval);
    // Saved before the controller exists, because onInit() reads it; hence the controller is built
    // by hand here.
    config::saveAutoRefreshModel(
        AutoRefreshModel(true, minutes.isValid() ? std::optional<int>(minutes.toInt()) : std::nullopt));
    m_world.controller = std::make_unique<HomePageController>();
    m_world.controller->onInit();
    // Looked up by object name among the controller's children, so a missing timer is a null
    // pointer and not an inactive timer.
    const auto *timer = m_world.controller->findChild<QTimer *>(QLatin1String(IspProxyBottomViewModel::kTimerName));
    QCOMPARE(timer != nullptr, interval != 0);
    if (timer) {
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), interval);
    }
    // The menus' period text is not taken from the stored setting.
    QCOMPARE(m_world.controller->autoRefreshMinutesText(), QStringLiteral("5"));
}

void TstControllerViewModels::captchaPictures_data()
{
    QTest::addColumn<QByteArray>("img");
    QTest::addColumn<bool>("shown");
    const QByteArray png = FakeService::captchaPicture(QStringLiteral("4711")).toBase64();
    QTest::newRow("data address") << QByteArray("data:image/png;base64," + png) << true;
    QTest::newRow("no comma: the whole text") << png << true;
    // Three ways to have no picture: bytes that decode but are no image, text that is not base64,
    // and nothing at all.
    QTest::newRow("base64 of no picture") << QByteArray("data:image/png;base64,bm9jb21tYQ==") << false;
    QTest::newRow("not base64") << QByteArray("data:image/png;base64,%%not base64%%") << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void TstControllerViewModels::captchaPictures()
{
    QFETCH(QByteArray, img);
    QFETCH(bool, shown);
    HomePageController *c = m_world.bare();
    LoginViewModel *form = c->loginViewModel();
    // A good picture first: a broken one that follows it empties the box.
    form->getPicCode();
    QTRY_COMPARE(form->captchaId(), QStringLiteral("captcha-1"));
    // The picture is decoded already when the id shows, so it can be read without a further wait.
    QCOMPARE(form->captchaPicture().size(), QSize(101, 35));
    const QString first = form->captchaSource();
    QVERIFY(first.startsWith(QStringLiteral("image://captcha/")));

    m_world.fake->setReply(QStringLiteral("/api/getCaptcha"),
                           FakeReply::ok({{"img", img.toStdString()}, {"captchaId", "captcha-x"}}));
    form->getPicCode();
    // The id is taken over even when the picture is broken, so it serves as the sign that this
    // reply was handled, in the rows without a picture too.
    QTRY_COMPARE(form->captchaId(), QStringLiteral("captcha-x"));
    // Everything after the last comma is kept. Without a comma lastIndexOf gives -1, so mid(0) is
    // the whole text.
    QCOMPARE(form->captchaImage(), QString::fromLatin1(img.mid(img.lastIndexOf(',') + 1)));
    QCOMPARE(!form->captchaPicture().isNull(), shown);
    QCOMPARE(form->captchaSource().isEmpty(), !shown);
    // Each picture needs a new address: a QML Image loads again only when its source changes, and
    // would otherwise go on showing the old one.
    if (shown)
        QVERIFY(form->captchaSource() != first);

    // A failed captcha request keeps what is shown.
    const QString source = form->captchaSource();
    m_world.fake->setReply(QStringLiteral("/api/getCaptcha"), FakeReply::envelope(500, QStringLiteral("busy")));
    ToastLog toasts;
    form->getPicCode();
    // The error toast shows that the failed reply was handled, so the unchanged id and address
    // below are not merely read too early.
    QTRY_COMPARE(toasts.count(FeedbackOverlay::Error, QStringLiteral("busy")), 1);
    QCOMPARE(form->captchaId(), QStringLiteral("captcha-x"));
    QCOMPARE(form->captchaSource(), source);
}

// {true, 10}: each tick reloads the list of the tab shown then, the proxy
// list with its indicator and toast, and nothing on the other tabs.
void TstControllerViewModels::automaticRefreshTicksByTab()
{
    // A "minute" of 20 ms turns the stored 10 minutes into a period of 200 ms.
    constexpr int kMinuteMs = 20;
    config::saveAutoRefreshModel(AutoRefreshModel(true, 10));
    m_world.controller = std::make_unique<HomePageController>();
    HomePageController *c = m_world.controller.get();
    // Has to be set before onInit(), which starts the timer with it; this is also why the
    // controller is built by hand.
    c->ispBottomViewModel()->minuteMs = kMinuteMs;
    c->onInit();
    storeLogin(*m_world.fake);
    c->setIsLogin(true);
    // Gives the number of requests for a path since the last clearReceived().
    const auto asked = [this](const char *path) { return m_world.fake->received(QLatin1String(path)).size(); };

    ToastLog toasts;
    m_world.fake->clearReceived();
    // Only requests after the clearing count, so this one is asked for with no call from the test.
    QTRY_VERIFY(asked("/i/get_line_list") >= 1);
    QTRY_VERIFY(toasts.count(FeedbackOverlay::Success, QStringLiteral("refresh successful")) >= 1);
    QVERIFY(toasts.count(FeedbackOverlay::Loading) >= 1);

    c->ispProxyTopNavigationClick(2, false);
    // Lets requests already under way arrive before the clearing, so that they are not taken for
    // ticks on the new tab.
    QTest::qWait(50);
    m_world.fake->clearReceived();
    QTRY_VERIFY(asked("/api/get_today_info") >= 1);
    QCOMPARE(asked("/i/get_line_list"), 0);

    for (const int tab : {3, 4, 5}) {
        c->ispProxyTopNavigationClick(tab, false);
        QTest::qWait(50);
        m_world.fake->clearReceived();
        // 10 * 20 * 3 = 600 ms, three full periods, in which a tick that still reloaded a list
        // would be seen.
        QTest::qWait(10 * kMinuteMs * 3);
        QCOMPARE(asked("/i/get_line_list") + asked("/api/get_today_info"), 0);
    }
}

void TstControllerViewModels::registrationChecks()
{
    HomePageController *c = m_world.bare();
    LoginViewModel *form = c->loginViewModel();
    // Each opening: a fresh captcha and three empty fields.
    form->setRegisterEmailController(QStringLiteral("left@over.example"));
    form->setRegisterPasswordController(QStringLiteral("left"));
    form->setCaptchaController(QStringLiteral("0000"));
    form->resetForm();
    QVERIFY(form->registerEmailController().isEmpty());
    QVERIFY(form->registerPasswordController().isEmpty());
    QVERIFY(form->captchaController().isEmpty());
    // The id has to be the one the service gave out last, or the code typed for the picture would
    // not match it.
    QTRY_COMPARE(form->captchaId(), m_world.fake->lastCaptchaId());

    // The first empty field, in order, stops the registration.
    ToastLog toasts;
    bool closed = false;
    const auto close = [&] { closed = true; };
    form->registerUser(c, close);
    QCOMPARE(toasts.lastText(), QStringLiteral("Please enter email address"));
    form->setRegisterEmailController(QStringLiteral("new@qev.example"));
    form->registerUser(c, close);
    QCOMPARE(toasts.lastText(), QStringLiteral("Please enter password"));
    form->setRegisterPasswordController(QStringLiteral("p"));
    // The third field in order is the captcha. Its message is looked up by key, so the comparison
    // holds whatever text the translation gives.
    form->registerUser(c, close);
    QCOMPARE(toasts.lastText(), TranslationMgr::instance().text("Please enter confirmPassword"));
    // Gives a request sent in spite of the empty fields the time to arrive before its absence is
    // checked.
    QTest::qWait(100);
    QVERIFY(m_world.fake->received(QStringLiteral("/api/register")).isEmpty());
    QVERIFY(!form->registerPending());

    // Sent as typed, with the captcha's id; a second press while it is under
    // way sends nothing.
    form->setCaptchaController(m_world.fake->captchaCode(form->captchaId()));
    // Remembered before sending, as the form may hold another captcha by the time the request is
    // compared.
    const QString id = form->captchaId();
    form->registerUser(c, close);
    // Checked without running the event loop: the flag must be up before registerUser returns, or
    // a quick second press would get through.
    QVERIFY(form->registerPending());
    form->registerUser(c, close);
    QTRY_VERIFY(closed);
    QTRY_VERIFY(!form->registerPending());
    // Counted after the first registration has ended, so a second request would have shown by now.
    QCOMPARE(m_world.fake->received(QStringLiteral("/api/register")).size(), 1);
    const ReceivedRequest sent = m_world.fake->received(QStringLiteral("/api/register")).constFirst();
    QCOMPARE(sent.field(QStringLiteral("email")), QStringLiteral("new@qev.example"));
    QCOMPARE(sent.field(QStringLiteral("password")), QStringLiteral("p"));
    QCOMPARE(sent.field(QStringLiteral("captchaId")), id);
    QVERIFY(c->isLogin());
    // A registration also signs the user in, and the controller's login must equal the stored one
    // that the next start reads.
    QCOMPARE(c->loginModel(), *config::getLoginModel());
    QCOMPARE(c->loginModel().userName(), QStringLiteral("new@qev.example"));
}

void TstControllerViewModels::feedback()
{
    // Called for its effect: it creates m_world.controller, which the next line uses.
    m_world.bare();
    FeedbackViewModel *form = m_world.controller->feedbackViewModel();
    form->setNameController(QStringLiteral("Ann"));
    ToastLog toasts;
    form->feedback();
    // A given name is not enough. The empty description stops the sending before a request is
    // made.
    QCOMPARE(toasts.lastText(), TranslationMgr::instance().text("\"Detailed description\" Can not be empty!"));
    QVERIFY(m_world.fake->received(QStringLiteral("/api/feedback")).isEmpty());

    // The name it shows is sent with the description and the (empty)
    // e-mail; the texts stay after the sending.
    QVERIFY(DialogStack::instance().open(QLatin1String(FeedbackViewModel::kDialogName), 340, 479));
    form->setDescriptionController(QStringLiteral("Works well"));
    form->feedback();
    QTRY_COMPARE(toasts.count(FeedbackOverlay::Info, QStringLiteral("Feedback success")), 1);
    // The form closes its dialog by name after a successful sending, which is why the test opened
    // one first.
    QCOMPARE(openDialogs(QLatin1String(FeedbackViewModel::kDialogName)), 0);
    const ReceivedRequest sent = m_world.fake->received(QStringLiteral("/api/feedback")).constFirst();
    QCOMPARE(sent.field(QStringLiteral("name")), QStringLiteral("Ann"));
    QCOMPARE(sent.field(QStringLiteral("content")), QStringLiteral("Works well"));
    QCOMPARE(sent.field(QStringLiteral("email")), QString());
    QCOMPARE(form->descriptionController(), QStringLiteral("Works well"));
    QCOMPARE(form->nameController(), QStringLiteral("Ann"));

    // A failed sending keeps the dialog open.
    m_world.fake->setReply(QStringLiteral("/api/feedback"), FakeReply::envelope(3, QStringLiteral("Try later")));
    QVERIFY(DialogStack::instance().open(QLatin1String(FeedbackViewModel::kDialogName), 340, 479));
    // The description kept from the first sending lets this one pass the check for an empty text
    // and reach the service.
    form->feedback();
    QTRY_COMPARE(toasts.count(FeedbackOverlay::Error, QStringLiteral("Try later")), 1);
    QCOMPARE(openDialogs(QLatin1String(FeedbackViewModel::kDialogName)), 1);
}

QEV_TEST_MAIN(TstControllerViewModels)
#include "tst_controller_view_models.moc"
