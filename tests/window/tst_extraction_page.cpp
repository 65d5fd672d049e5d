// The extraction-link page in the started window: every field and pick
// rebuilds the whole link at once, typed values stay inside their
// parameter, the resets of the numeric fields reach the link, the four
// dropdowns under their boxes, the buttons (copy, open, clear), the example
// links, and a copied link fetched with curl from the proxy core in process,
// which binds ports that carry traffic to a microsocks exit.
#include "../workspace/workspace_fixtures.h"
#include "test_env.h"
#include "toast_log.h"
#include "window_fixture.h"

#include "core_fixture.h"

#include "common/config.h"
#include "common/macro.h"
#include "lang/translation_mgr.h"
#include "pages/home/controller/home_controller.h"
#include "utils/dialog_stack.h"
#include "utils/public_methods.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QUrlQuery>


using qev::test::ToastLog;
using qev::test::WindowFixture;
using namespace workspace_test;

namespace {

const QString kDefaultQuery = QStringLiteral("num=1&country=random&state=random&city=random&isp=random&zip=random"
                                             "&t=txt&port=%1&startip=0.0.0.0&endip=255.255.255.255&auth=0");

// The query `base` with each "key=value" of `changes` in place of its key's.
QString withChanges(const QString &base, const QStringList &changes)
{
    QStringList pairs = base.split(u'&');
    for (const QString &change : changes) {
        const QString key = change.section(u'=', 0, 0) + u'=';
        for (QString &pair : pairs)
            if (pair.startsWith(key))
                pair = change;
    }
    return pairs.join(u'&');
}

} // namespace

class TstExtractionPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void editsRebuildTheWholeLink_data();
    void editsRebuildTheWholeLink();
    void dataTypeFollowsTheRadios();
    void picksFillTheBoxesAndTheLink();
    void dropdownsStandUnderTheirBoxes();
    void buttonsCopyOpenAndClear();
    void examplesUseTheLocalAddress();
    void copiedLinkBindsPortsInTheCore();
    void extractionImages();

private:
    QQuickItem *item(const QString &name) const { return m_app.item(name); }
    QString text(const QString &name) const { return m_app.textOf(name); }
    bool shown(const QString &name) const { return m_app.shows(name); }
    QString link() const { return c->searchViewModel()->apiLinkController(); }
    // The start of every extraction link: where the core is reached.
    QString prefix() const
    {
        return QStringLiteral("http://%1:%2/api/batch_get_ip?").arg(c->core().host()).arg(Macro::coreApiPort());
    }
    static QString defaultQuery() { return kDefaultQuery.arg(Macro::defaultBeginPort()); }
    bool click(const QString &name) { return m_app.clickWhenShown(name); }
    // Gives a field the keyboard and types as a person does, after emptying
    // it when `clear` is set (else at its end).
    void typeInto(const QString &field, const QString &typed, bool clear = false);
    QRectF sceneRect(const QString &name) const
    {
        QQuickItem *found = item(name);
        return found ? QRectF(found->mapToScene(QPointF(0, 0)), found->size()) : QRectF();
    }
    // Where the named item stands on the page.
    QPointF onPage(const QString &name) const
    {
        return sceneRect(name).topLeft() - sceneRect(QStringLiteral("apiProxyWidget")).topLeft();
    }

    WindowFixture m_app;
    HomePageController *c = nullptr;
    HomeSearchViewModel *search = nullptr;
};

void TstExtractionPage::initTestCase()
{
    QVERIFY(m_app.start());
    c = m_app.controller();
    search = c->searchViewModel();
    search->setAllCountryModels(locations());
    search->setAllIspCountries(isps());
    search->setAllPostalCountries(postals());
}

void TstExtractionPage::init()
{
    m_app.reset();
    config::saveIsLogin(false);
    config::saveLimitCountry(QString());
    // The filter as the start-up leaves it; the tab brings its port and
    // count into their fields.
    FilterModel api;
    api.port = QString::number(Macro::defaultBeginPort());
    api.num = QStringLiteral("1");
    api.format = QStringLiteral("txt");
    c->setApiFilter(api);
    search->setApiDataType(1);
    search->clearLocationTexts();
    c->ispProxyTopNavigationClick(1, false);
    QVERIFY(click(QStringLiteral("listTypeTab_5")));
    QTRY_VERIFY(shown(QStringLiteral("apiProxyWidget")));
    QTest::qWait(1); // the restore's deferred country search
    ApiProxyFilterViewModel::rebuildLink(c);
    QCOMPARE(link(), prefix() + defaultQuery());
    QCOMPARE(text(QStringLiteral("apiLinkField")), link());
}

void TstExtractionPage::typeInto(const QString &field, const QString &typed, bool clear)
{
    QVERIFY(item(field));
    item(field)->forceActiveFocus(Qt::TabFocusReason);
    QVERIFY(item(field)->hasActiveFocus());
    if (clear) {
        QTest::keyClick(m_app.window(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(m_app.window(), Qt::Key_Backspace);
    } else {
        QTest::keyClick(m_app.window(), Qt::Key_End);
    }
    m_app.typeText(typed);
}

void TstExtractionPage::editsRebuildTheWholeLink_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("clear");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shows");
    QTest::addColumn<QStringList>("changes");

    QTest::newRow("country") << "apiCountryBox" << false << "US" << "US" << QStringList{"country=US"};
    QTest::newRow("a query typed in the country box stays its value")
        << "apiCountryBox" << false << "US&num=1000" << "US&num=1000" << QStringList{"country=US%26num%3D1000"};
    QTest::newRow("ideographs vanish") << "apiCountryBox" << false << "U中S" << "US" << QStringList{"country=US"};
    QTest::newRow("state") << "apiStateBox" << false << "NY" << "NY" << QStringList{"state=NY"};
    QTest::newRow("city with a blank") << "apiCityBox" << false << "New York" << "New York"
                                       << QStringList{"city=New%20York"};
    QTest::newRow("typed ISP name has no code") << "apiIspBox" << false << "Com" << "Com" << QStringList{"isp="};
    QTest::newRow("zip") << "apiZipBox" << false << "10001" << "10001" << QStringList{"zip=10001"};

    QTest::newRow("start port") << "apiStartPortField" << true << "41000" << "41000" << QStringList{"port=41000"};
    QTest::newRow("start port above 65535 becomes 0")
        << "apiStartPortField" << true << "70000" << "0" << QStringList{"port=0"};
    QTest::newRow("a sixth digit gives 65535")
        << "apiStartPortField" << false << "1" << "65535" << QStringList{"port=65535"};
    QTest::newRow("a letter gives 65535") << "apiStartPortField" << true << "4a" << "65535" << QStringList{"port=65535"};
    QTest::newRow("emptied start port") << "apiStartPortField" << true << "" << "" << QStringList{};

    QTest::newRow("count 1000 stays") << "apiCountField" << true << "1000" << "1000" << QStringList{"num=1000"};
    QTest::newRow("count above 1000 becomes 1") << "apiCountField" << true << "1001" << "1" << QStringList{"num=1"};
    QTest::newRow("letters vanish from the count") << "apiCountField" << true << "1x2" << "12" << QStringList{"num=12"};
    QTest::newRow("count 0") << "apiCountField" << true << "0" << "0" << QStringList{"num=0"};
    QTest::newRow("emptied count") << "apiCountField" << true << "" << "" << QStringList{"num=100"};
}

void TstExtractionPage::editsRebuildTheWholeLink()
{
    QFETCH(QString, field);
    QFETCH(bool, clear);
    QFETCH(QString, typed);
    QFETCH(QString, shows);
    QFETCH(QStringList, changes);

    typeInto(field, typed, clear);
    QCOMPARE(text(field), shows);
    const QString expected = prefix() + withChanges(defaultQuery(), changes);
    // Rebuilt with the edit, before anything else runs.
    QCOMPARE(link(), expected);
    QCOMPARE(text(QStringLiteral("apiLinkField")), expected);
    // Typing opens no dropdown.
    QVERIFY(!search->showCountryList() && !search->showStateList() && !search->showCityList()
            && !search->showIspList() && !search->showPostalList());

    // Every value is one parameter of the query, and the filter holds what
    // the field shows.
    const QUrlQuery query(QUrl(link()).query());
    QCOMPARE(query.queryItems().size(), 11);
    if (field == QLatin1String("apiCountryBox"))
        QCOMPARE(query.queryItemValue(QStringLiteral("country"), QUrl::FullyDecoded), shows);
    if (field == QLatin1String("apiStartPortField"))
        QCOMPARE(c->apiFilter().port, std::optional<QString>(shows));
    if (field == QLatin1String("apiCountField"))
        QCOMPARE(c->apiFilter().num, std::optional<QString>(shows));
}

void TstExtractionPage::dataTypeFollowsTheRadios()
{
    const qev::test::ConsoleLines console;
    QVERIFY(click(QStringLiteral("apiJsonRadio")));
    QCOMPARE(search->apiDataType(), 2);
    QCOMPARE(link(), prefix() + withChanges(defaultQuery(), {"t=json"}));
    QVERIFY(item(QStringLiteral("apiJsonRadio"))->property("checked").toBool());
    QVERIFY(!item(QStringLiteral("apiTxtRadio"))->property("checked").toBool());
    QTRY_COMPARE(console.containing(QStringLiteral("Radio2.value == 2")).size(), 1);

    // The chosen one again changes nothing.
    QVERIFY(click(QStringLiteral("apiJsonRadio")));
    QTest::qWait(50);
    QCOMPARE(console.containing(QStringLiteral("Radio2.value == 2")).size(), 1);
    QVERIFY(item(QStringLiteral("apiJsonRadio"))->property("checked").toBool());

    // From the keyboard: Space on TXT.
    item(QStringLiteral("apiTxtRadio"))->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(m_app.window(), Qt::Key_Space);
    QCOMPARE(search->apiDataType(), 1);
    QCOMPARE(link(), prefix() + defaultQuery());
    QTRY_COMPARE(console.containing(QStringLiteral("Radio1.value == 1")).size(), 1);
}

void TstExtractionPage::picksFillTheBoxesAndTheLink()
{
    const auto choose = [&](const QString &box, const QString &row) {
        QVERIFY(click(box));
        QTRY_VERIFY(shown(row));
        QVERIFY(click(row));
    };
    // A country, then a state and a city of it, then an ISP.
    choose(QStringLiteral("apiCountryBox"), QStringLiteral("dropdown_country_row0"));
    QCOMPARE(text(QStringLiteral("apiCountryBox")), QStringLiteral("US"));
    QVERIFY(!search->showCountryList());
    QCOMPARE(link(), prefix() + withChanges(defaultQuery(), {"country=US"}));
    choose(QStringLiteral("apiStateBox"), QStringLiteral("dropdown_state_row1"));
    QCOMPARE(link(), prefix() + withChanges(defaultQuery(), {"country=US", "state=NY"}));
    choose(QStringLiteral("apiCityBox"), QStringLiteral("dropdown_city_row0"));
    QCOMPARE(link(), prefix() + withChanges(defaultQuery(), {"country=US", "state=NY", "city=NYC"}));
    choose(QStringLiteral("apiIspBox"), QStringLiteral("dropdown_isp_row0"));
    QCOMPARE(text(QStringLiteral("apiIspBox")), QStringLiteral("Comcast"));
    QCOMPARE(c->apiFilter().ispName, std::optional<QString>(QStringLiteral("Comcast")));
    QCOMPARE(link(), prefix() + withChanges(defaultQuery(), {"country=US", "state=NY", "city=NYC", "isp=c1"}));

    // A typed ISP carries no code; an emptied ISP box means any ISP.
    typeInto(QStringLiteral("apiIspBox"), QStringLiteral("x"));
    QCOMPARE(link(), prefix() + withChanges(defaultQuery(), {"country=US", "state=NY", "city=NYC", "isp="}));
    typeInto(QStringLiteral("apiIspBox"), QString(), true);
    QCOMPARE(link(), prefix() + withChanges(defaultQuery(), {"country=US", "state=NY", "city=NYC"}));

    // After an ISP pick and a typed zip, another country: the lower boxes
    // and the ISP go back to any, the zip stays in the link.
    choose(QStringLiteral("apiIspBox"), QStringLiteral("dropdown_isp_row1"));
    typeInto(QStringLiteral("apiZipBox"), QStringLiteral("90001"));
    choose(QStringLiteral("apiCountryBox"), QStringLiteral("dropdown_country_row1"));
    QCOMPARE(text(QStringLiteral("apiCountryBox")), QStringLiteral("DE"));
    QCOMPARE(text(QStringLiteral("apiZipBox")), QString());
    QCOMPARE(link(), prefix() + withChanges(defaultQuery(), {"country=DE", "zip=90001"}));

    // From the keyboard: Down opens the state dropdown and moves into it,
    // Return picks, the focus returns to the box.
    item(QStringLiteral("apiStateBox"))->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(m_app.window(), Qt::Key_Down);
    QTRY_VERIFY(item(QStringLiteral("dropdown_state_row0")) && item(QStringLiteral("dropdown_state_row0"))->hasActiveFocus());
    QTest::keyClick(m_app.window(), Qt::Key_Return);
    QTRY_VERIFY(!search->showStateList());
    QVERIFY(item(QStringLiteral("apiStateBox"))->hasActiveFocus());
    QCOMPARE(link(), prefix() + withChanges(defaultQuery(), {"country=DE", "state=BE", "zip=90001"}));
}

void TstExtractionPage::dropdownsStandUnderTheirBoxes()
{
    // The arrows open their dropdown without closing the others.
    // (The ISP's first: the country's dropdown lies over the ISP box.)
    for (const char *arrow : {"apiIspBox_arrow", "apiCountryBox_arrow", "apiStateBox_arrow", "apiCityBox_arrow"})
        QVERIFY(click(QString::fromLatin1(arrow)));
    QVERIFY(search->showCountryList() && search->showStateList() && search->showCityList() && search->showIspList());
    const QList<std::pair<QString, QPointF>> places = {{"country", {101, 59}},
                                                       {"state", {338, 59}},
                                                       {"city", {575, 59}},
                                                       {"isp", {101, 105}}};
    for (const auto &[kind, at] : places) {
        QTRY_VERIFY2(shown("dropdown_" + kind), qPrintable(kind));
        QTRY_COMPARE(onPage("dropdown_" + kind), at);
        QCOMPARE(sceneRect("dropdown_" + kind).size(), QSizeF(227, 180));
    }
    // Later kinds lie over earlier ones: the ISP's over the country's.
    const QPointF overlap = sceneRect(QStringLiteral("dropdown_isp")).topLeft() + QPointF(10, 10);
    QQuickItem *page = item(QStringLiteral("apiProxyWidget"));
    QQuickItem *top = page;
    for (QQuickItem *under = page; under;) {
        const QPointF local = under->mapFromScene(overlap);
        QQuickItem *child = under->childAt(local.x(), local.y());
        if (child)
            top = child;
        under = child;
    }
    bool inIsp = false;
    for (QQuickItem *up = top; up; up = up->parentItem())
        inIsp = inIsp || up->objectName() == QLatin1String("dropdown_isp");
    QVERIFY2(inIsp, qPrintable(top->objectName()));

    // A tap on an open box leaves it open; its arrow closes it alone.
    QVERIFY(click(QStringLiteral("apiCountryBox")));
    QVERIFY(search->showCountryList() && search->showIspList());
    QVERIFY(click(QStringLiteral("apiCityBox_arrow")));
    QVERIFY(!search->showCityList() && search->showCountryList() && search->showIspList());
    // A tap on a closed box opens it and closes the others.
    QVERIFY(click(QStringLiteral("apiCityBox")));
    QVERIFY(search->showCityList() && !search->showCountryList() && !search->showStateList()
            && !search->showIspList());

    // The pointer over an arrow turns it blue.
    QVERIFY(m_app.hover(QStringLiteral("apiCityBox_arrow")));
    QVERIFY(search->cityArrowHover());
    QCOMPARE(item(QStringLiteral("apiCityBox_arrow"))->property("iconName").toString(),
             QStringLiteral("images/up_blue.png"));
    m_app.moveTo(WindowFixture::emptyGround());
    QVERIFY(!search->cityArrowHover());
    QCOMPARE(item(QStringLiteral("apiCityBox_arrow"))->property("iconName").toString(),
             QStringLiteral("images/up_gray.png"));

    // The Zip box has no dropdown; a tap elsewhere closes them all.
    QVERIFY(!item(QStringLiteral("apiZipBox_arrow"))->isVisible());
    QVERIFY(click(QStringLiteral("apiZipBox")));
    QVERIFY(!search->showPostalList());
    QVERIFY(!item(QStringLiteral("dropdown_postal")));
    QVERIFY(click(QStringLiteral("parameterTitle")));
    QVERIFY(!search->showIspList());
    QTRY_VERIFY(!shown(QStringLiteral("dropdown_isp")));
}

void TstExtractionPage::buttonsCopyOpenAndClear()
{
    typeInto(QStringLiteral("apiCountryBox"), QStringLiteral("GB"));
    const QString built = link();
    ToastLog toasts;

    QVERIFY(click(QStringLiteral("apiCopyLinkButton")));
    QCOMPARE(QGuiApplication::clipboard()->text(), built);
    QCOMPARE(toasts.count(FeedbackOverlay::Success, QStringLiteral("Copy success!")), 1);
    // (A toast holds the window's input while it shows.)
    FeedbackOverlay::instance().dismiss();

    QVERIFY(click(QStringLiteral("apiGenerateLinkButton")));
    QCOMPARE(toasts.count(FeedbackOverlay::Success, QStringLiteral("Successfully generated")), 1);
    QCOMPARE(link(), built);
    FeedbackOverlay::instance().dismiss();

    // Open goes by the stored login flag, not by the controller's.
    qev::test::UrlCatcher urls;
    config::saveLoginModel(m_app.service().accountLogin());
    config::saveIsLogin(true);
    QVERIFY(!c->isLogin());
    QVERIFY(click(QStringLiteral("apiOpenLinkButton")));
    QCOMPARE(urls.opened, QList<QUrl>{QUrl(built)});
    QCOMPARE(DialogStack::instance().topName(), QString());
    config::saveIsLogin(false);
    m_app.showSignedIn(QStringLiteral("alice"), QStringLiteral("alice@qev.example"));
    QVERIFY(click(QStringLiteral("apiOpenLinkButton")));
    QCOMPARE(DialogStack::instance().topName(), QLatin1String(dialogs::kLogin));
    QCOMPARE(urls.opened.size(), 1);
    DialogStack::instance().closeAll();

    // Clearfilters empties the boxes; the link stays until the next edit.
    QVERIFY(click(QStringLiteral("apiClearFiltersButton")));
    QCOMPARE(text(QStringLiteral("apiCountryBox")), QString());
    QCOMPARE(search->countryController(), QString());
    QCOMPARE(link(), built);
    QCOMPARE(c->apiFilter().country, std::optional<QString>(QStringLiteral("GB")));

    // The copy works by keyboard too: Return on the focused button.
    search->setApiLinkController(QString());
    item(QStringLiteral("apiCopyLinkButton"))->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(m_app.window(), Qt::Key_Return);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString());
    QCOMPARE(toasts.count(FeedbackOverlay::Success, QStringLiteral("Copy success!")), 2);
}

void TstExtractionPage::examplesUseTheLocalAddress()
{
    const QString port = QString::number(Macro::coreApiPort());
    const auto lineOf = [&](int i) {
        return text(QStringLiteral("example_%1_link").arg(i)) + text(QStringLiteral("example_%1_parameters").arg(i));
    };
    // Built with the page: the address of that moment.
    c->setLocalAddress(QStringLiteral("127.0.0.1"));
    c->ispProxyTopNavigationClick(1, false);
    c->ispProxyTopNavigationClick(5, false);
    QTRY_VERIFY(item(QStringLiteral("example_8_link")));
    QCOMPARE(lineOf(0), "- http://127.0.0.1:" + port + "/api/batch_get_ip?num=1&port=40000&country=random");
    QCOMPARE(text(QStringLiteral("example_0_parameters")), QStringLiteral("country=random"));
    QCOMPARE(lineOf(3), "- http://127.0.0.1:" + port + "/api/batch_get_ip?num=1&country=US&state=NewYork&city=NewYork");
    QCOMPARE(lineOf(7), "- http://127.0.0.1:" + port + "/api/free_port?port=40000,40001");
    QCOMPARE(lineOf(8), "- http://127.0.0.1:" + port + "/api/free_all_port");
    QVERIFY(!shown(QStringLiteral("example_8_parameters")));
    QCOMPARE(text(QStringLiteral("example_4_description")),
             QStringLiteral("Use the proxy of the specified isp operator, such as 000"));
    for (int i = 0; i < 9; ++i)
        QVERIFY2(lineOf(i).startsWith("- http://127.0.0.1:" + port + "/api/"), qPrintable(lineOf(i)));

    // Before the address is known the host is empty.
    c->setLocalAddress(QString());
    c->ispProxyTopNavigationClick(1, false);
    c->ispProxyTopNavigationClick(5, false);
    QTRY_VERIFY(item(QStringLiteral("example_0_link")));
    QCOMPARE(text(QStringLiteral("example_0_link")), "- http://:" + port + "/api/batch_get_ip?num=1&port=40000&");

    // The box scrolls from the keyboard; the panels above it stay.
    QQuickItem *list = item(QStringLiteral("exampleList"));
    m_app.nextFrame();
    const QPointF title = sceneRect(QStringLiteral("exampleTitle")).topLeft();
    QVERIFY(list->property("contentHeight").toReal() > list->height());
    list->forceActiveFocus(Qt::TabFocusReason);
    for (int i = 0; i < 8; ++i)
        QTest::keyClick(m_app.window(), Qt::Key_Down);
    QCOMPARE(list->property("currentIndex").toInt(), 8);
    QTRY_VERIFY(list->property("contentY").toReal() > 0);
    QVERIFY(shown(QStringLiteral("example_8_focusRing")));
    QCOMPARE(sceneRect(QStringLiteral("exampleTitle")).topLeft(), title);
    c->setLocalAddress(c->startupLocalAddress);
}

void TstExtractionPage::copiedLinkBindsPortsInTheCore()
{
    constexpr int kPorts = 4;
    qev::test::FakeService &fake = m_app.service();
    coretest::Microsocks exit(fake.username(), fake.password());
    QVERIFY(coretest::accepts(exit.port()));
    coretest::HttpTarget target;
    QVERIFY(target.port() != 0);
    fake.setExit(QStringLiteral("127.0.0.1"), exit.port());

    // Signed in with a port range of this run; the core serves on loopback.
    const quint16 begin = qev::test::freePorts(kPorts);
    QVERIFY(begin != 0);
    QVERIFY(m_app.startCore(begin, kPorts));

    // The link of this page, as a user copies it.
    typeInto(QStringLiteral("apiCountryBox"), QStringLiteral("US"));
    typeInto(QStringLiteral("apiStartPortField"), QString::number(begin), true);
    typeInto(QStringLiteral("apiCountField"), QStringLiteral("2"), true);
    const auto copied = [&] {
        FeedbackOverlay::instance().dismiss();
        const bool clicked = click(QStringLiteral("apiCopyLinkButton"));
        FeedbackOverlay::instance().dismiss();
        return clicked ? QGuiApplication::clipboard()->text() : QString();
    };
    // Fetched as another program on this machine would: the link names
    // the core where it listens.
    const auto fetch = [](const QString &url) { return coretest::curl({url}); };

    const QString txtLink = copied();
    QVERIFY2(txtLink.startsWith(prefix()), qPrintable(txtLink));
    QVERIFY(txtLink.contains(QStringLiteral("&t=txt&port=%1&").arg(begin)));
    const coretest::HttpResult txt = fetch(txtLink);
    QCOMPARE(txt.status, 200);
    const QStringList lines = QString::fromUtf8(txt.body).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines, (QStringList{QStringLiteral("127.0.0.1:%1").arg(begin), QStringLiteral("127.0.0.1:%1").arg(begin + 1)}));
    // The bound ports carry traffic to the exit.
    for (const quint16 port : {begin, quint16(begin + 1)}) {
        const coretest::ProcessResult through = coretest::curlThrough(port, target.url(QStringLiteral("/hello")));
        QCOMPARE(through.exitCode, 0);
        QCOMPARE(through.out, QByteArray("hello from target"));
    }

    // JSON from the next two ports.
    fake.clearReceived();
    QVERIFY(click(QStringLiteral("apiJsonRadio")));
    typeInto(QStringLiteral("apiStartPortField"), QString::number(begin + 2), true);
    const QString jsonLink = copied();
    QVERIFY(jsonLink.contains(QStringLiteral("&t=json&port=%1&").arg(begin + 2)));
    const coretest::HttpResult json = fetch(jsonLink);
    QCOMPARE(json.status, 200);
    const nlohmann::json list = nlohmann::json::parse(json.body.toStdString(), nullptr, false);
    QVERIFY2(list.is_array() && list.size() == 2, json.body.constData());
    QCOMPARE(QString::fromStdString(list[1].get<std::string>()), QStringLiteral("127.0.0.1:%1").arg(begin + 3));
    QVERIFY(coretest::accepts(quint16(begin + 3)));
    // The core reported the lines to the client, which asks for the
    // balances again.
    QTRY_VERIFY_WITH_TIMEOUT(!fake.received(QStringLiteral("/api/get_ip_balance")).isEmpty(), 10000);

    QVERIFY(m_app.stopCore());
}

void TstExtractionPage::extractionImages()
{
    QQuickWindow *window = m_app.window();
    const auto save = [&](const QString &name) {
        c->closeAllPopupView();
        m_app.moveTo(WindowFixture::emptyGround());
        QTest::qWait(150);
        QVERIFY2(!qev::test::saveWindowImage(window, name).isEmpty(), qPrintable(name));
    };
    m_app.showSignedIn(QStringLiteral("alice@qev.example"), QStringLiteral("alice@qev.example"));
    c->setShownBalance(1500);
    typeInto(QStringLiteral("apiCountryBox"), QStringLiteral("US"));
    typeInto(QStringLiteral("apiCountField"), QStringLiteral("10"), true);
    // The page as it is built anew, with the address of this machine.
    c->ispProxyTopNavigationClick(1, false);
    c->ispProxyTopNavigationClick(5, false);
    QTRY_VERIFY(shown(QStringLiteral("apiProxyWidget")));
    for (const bool dark : {false, true}) {
        c->setIsDark(dark);
        c->ispProxyTopNavigationClick(5, dark);
        save(dark ? QStringLiteral("extraction-dark.png") : QStringLiteral("extraction-light.png"));
    }
    c->setIsDark(false);

    // Traditional Chinese: the labels in their translation; the parameter
    // keys without one and "Successfully generated" as written.
    c->chooseLanguage(1);
    QTRY_COMPARE(c->languageCode(), QStringLiteral("zh"));
    ToastLog toasts;
    QVERIFY(click(QStringLiteral("apiGenerateLinkButton")));
    QCOMPARE(toasts.count(FeedbackOverlay::Success, QStringLiteral("Successfully generated")), 1);
    FeedbackOverlay::instance().dismiss();
    QCOMPARE(text(QStringLiteral("apiCopyLinkButton")), TranslationMgr::instance().text("Copy Link"));
    QVERIFY(text(QStringLiteral("apiCopyLinkButton")) != QLatin1String("Copy Link"));
    save(QStringLiteral("extraction-zh.png"));
    c->chooseLanguage(0);
    QTRY_COMPARE(c->languageCode(), QStringLiteral("en"));
}

QEV_TEST_MAIN(TstExtractionPage)
#include "tst_extraction_page.moc"
