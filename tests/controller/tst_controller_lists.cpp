// The controller's list loaders against the fake service: proxy lines, the
// today list with the API lines and the invalid list, favourites with their
// remarks, static IPs, and the stored today list put back at sign-in.
#include "controller_fixture.h"

#include "common/app_settings.h"
#include "common/config.h"
#include "common/json_fields.h"
#include "store/list_database.h"
#include "store/local_storage.h"

#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QRegularExpression>
#include <QSignalSpy>

#include <vector>

using namespace controller_test;

// loadOutcomes_data() passes whole replies as a table column, and QtTest carries column values
// through the meta-type system. The macro must stand at global scope, so it comes before the
// unnamed namespace opens.
Q_DECLARE_METATYPE(qev::test::FakeReply)

namespace {

// The four loaders, as table columns.
enum Loader { Lines, Today, Favorites, Static };

// The loader is an int because it comes from int columns of the data tables. Static is the default
// branch here and in the other switches below, so a fifth loader without its own case would
// silently be treated as the static IPs.
QString pathOf(int loader)
{
    switch (loader) {
    case Lines:
        return QStringLiteral("/i/get_line_list");
    case Today:
        return QStringLiteral("/api/get_today_info");
    case Favorites:
        return QStringLiteral("/api/fetch_collect_ips");
    default:
        return QStringLiteral("/api/get_static_line");
    }
}

// One record of that loader's reply for `ip`, bound a minute ago, with a
// ping the loader must replace.
Json recordOf(int loader, const QString &ip)
{
    // The JSON is built from std::string, so the QString is converted once here.
    const std::string s = ip.toStdString();
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    switch (loader) {
    case Lines:
        return {{"ip", s},   {"country", "US"}, {"state", "NY"}, {"city", "New York"},
                {"sn", "sn"}, {"server", "srv"}, {"ping", "5"}};
    case Today: {
        TodayListModel entry = todayEntry(ip, QStringLiteral("US"));
        entry.status = QStringLiteral("Online");
        // The ping of 5 lies below the 30 to 98 that pingInRange() accepts. A loader that passed
        // the service's value through would therefore fail the ping checks.
        entry.ping = QStringLiteral("5");
        return entry.toJson();
    }
    case Favorites:
        return {{"server", "srv"},   {"sn", "sn-" + s},          {"ip", s},          {"country", "US"},
                {"state", "NY"},     {"city", "New York"},       {"postal", "10001"}, {"bind_time", now - 60},
                {"status", "Online"}, {"remark", ""},            {"ping", "5"}};
    default:
        // A static IP record has no ping field; its measured value is read from `latency` in
        // staticIpsTakeTheirBoundPort(). Each record gets the id 1, so the tests tell entries
        // apart by IP. The expiry is a day (86400 s) ahead.
        return {{"id", 1}, {"ip", s}, {"region", "US"}, {"expire_time", now + 86400}};
    }
}

// Keeps the order of `ips`, so a test can predict the order of the reply. With no IPs the result
// is an empty JSON array, not null.
Json recordsOf(int loader, const QStringList &ips)
{
    Json records = Json::array();
    for (const QString &ip : ips)
        records.push_back(recordOf(loader, ip));
    return records;
}

// A static IP may have no address, and it then appears as an empty string. Overload resolution
// prefers this plain function to the template below, which lets ipsOf() serve the four entry types
// without a special case.
QString ipOf(const StaticIPModel &m) { return m.ip.value_or(QString()); }
template <typename T>
QString ipOf(const T &m)
{
    return m.ip;
}

template <typename T>
QStringList ipsOf(const QList<T> &items)
{
    QStringList ips;
    for (const T &item : items)
        ips.append(ipOf(item));
    return ips;
}

// Accepts the controller's list pointers directly and passes their items to the overload above, so
// rows come out in the order they are shown.
template <typename T>
QStringList ipsOf(const GadgetListModel<T> *list)
{
    return ipsOf(list->items());
}

// Rows are read from the same JSON records that the fake service would send, so a filled list
// looks like a loaded one except that no loader has touched it: the ping of 5, for example, stays
// where the record has one.
template <typename T>
void fillWith(GadgetListModel<T> *list, int loader, const QStringList &ips)
{
    list->reset(json_fields::readList<T>(recordsOf(loader, ips)));
}

// Puts those entries into the loader's list without a request.
void fill(HomePageController *c, int loader, const QStringList &ips)
{
    switch (loader) {
    case Lines:
        return fillWith(c->proxyLineList(), loader, ips);
    case Today:
        return fillWith(c->todayIpList(), loader, ips);
    case Favorites:
        return fillWith(c->favoriteIpList(), loader, ips);
    default:
        return fillWith(c->staticIPList(), loader, ips);
    }
}

QStringList shownIps(HomePageController *c, int loader)
{
    switch (loader) {
    case Lines:
        return ipsOf(c->proxyLineList());
    case Today:
        return ipsOf(c->todayIpList());
    case Favorites:
        return ipsOf(c->favoriteIpList());
    default:
        return ipsOf(c->staticIPList());
    }
}

// Starts the load as the window would: lines with the current filter, the today list in the mode
// of the billing in use. The static IPs are loaded by the controller itself, the others through
// loads(). `isLoading` asks for the loading indicator.
void startLoad(HomePageController *c, int loader, bool isLoading = false)
{
    switch (loader) {
    case Lines:
        return c->loads().MaingetLineListRequest(c->proxyListFilter(), isLoading);
    case Today:
        return c->loads().MgetTodayListRequest(c->balances().todayListMode(), isLoading);
    case Favorites:
        return c->loads().MiangetCollectListRequest(isLoading);
    default:
        return c->loadStaticProxyList(isLoading);
    }
}

// Sorts the loader's list by its first column; the sort marks of the list,
// none for the static IPs.
ListSortViewModel *sortFirstColumn(HomePageController *c, int loader)
{
    switch (loader) {
    case Lines:
        // Column 1 becomes the marked column, which loadOutcomes() later reads back through
        // sortedColumn(). The rows may change places, so an expected order has to be taken after
        // this call.
        c->proxyListSortViewModel()->proxyListSort(c->proxyLineList(), 1, true);
        return c->proxyListSortViewModel();
    case Today:
        c->todayListSortViewModel()->todayListSort(c->todayIpList(), 1, true);
        return c->todayListSortViewModel();
    case Favorites:
        c->favoriteListSortViewModel()->favoriteListSort(c->favoriteIpList(), 1, true);
        return c->favoriteListSortViewModel();
    default:
        // Callers must test for null before they look at the sort marks.
        return nullptr;
    }
}

// Both ends count: 30 and 98 pass, 29 and 99 do not. An empty or non-numeric text leaves `ok`
// false, so an entry whose ping was never set fails as well.
bool pingInRange(const QString &ping)
{
    bool ok = false;
    const int value = ping.toInt(&ok);
    return ok && value >= 30 && value <= 98;
}

// std::all_of is true for an empty list, so this proves something only after the caller has
// checked that the list holds the expected entries. An unset ping becomes an empty text and fails.
template <typename T>
bool allPingsInRange(const QList<T> &items)
{
    return std::all_of(items.cbegin(), items.cend(),
                       [](const T &item) { return pingInRange(item.ping.value_or(QString())); });
}

// A today-list entry of the service's reply, or of the stored API list.
TodayListModel todayOf(const QString &ip, const QString &status, qint64 ageSeconds)
{
    TodayListModel entry = todayEntry(ip, QStringLiteral("US"), ageSeconds);
    entry.status = status;
    return entry;
}

// The sn begins with "api-", while the service's entries in these tests have "sn-" followed by the
// IP. When one IP is in both lists, the sn shows which entry won. `ipBilling` is true for IP
// billing, false for traffic billing, and unset for a line that belongs to neither.
TodayListModel apiEntry(const QString &ip, std::optional<bool> ipBilling, qint64 ageSeconds)
{
    TodayListModel entry = todayOf(ip, QStringLiteral("Online"), ageSeconds);
    entry.sn = QStringLiteral("api-") + ip;
    entry.isIPBind = ipBilling;
    return entry;
}

// Entries go out in the order given. That matters for traffic billing, where the order shown is
// derived from the order of the reply and not from the bind times.
FakeReply todayReply(const QList<TodayListModel> &entries)
{
    Json records = Json::array();
    for (const TodayListModel &entry : entries)
        records.push_back(entry.toJson());
    return FakeReply::ok(records);
}

// Starts from a free port and sets only the type and the bound IP. The type matters to the static
// IPs, which take their port from bindings of type 4 only; a binding of type 1 to the same IP does
// not count.
PortForwardModel boundPort(const QString &port, int type, const QString &ip)
{
    PortForwardModel entry = PortForwardModel::freePort(port);
    entry.type = type;
    entry.bindIP = ip;
    return entry;
}

// The pointer leads into `list` itself, so it is good only while that list lives and is not
// changed. It is null when no entry has the IP; with duplicates the first one is returned.
const TodayListModel *findIp(const QList<TodayListModel> &list, const QString &ip)
{
    const auto it = std::find_if(list.cbegin(), list.cend(), [&](const TodayListModel &e) { return e.ip == ip; });
    return it == list.cend() ? nullptr : &*it;
}

// A service that holds every request until the test answers it, so that a
// reply can arrive after the reply to a newer request.
class HeldService
{
public:
    // No route is registered, so the missing handler receives each request whatever its path. The
    // handler moves the responder into m_held and returns without writing, which leaves the client
    // waiting. Responders are kept in order of arrival, so index 0 is the oldest request.
    HeldService()
    {
        m_server.setMissingHandler([this](const QHttpServerRequest &, QHttpServerResponder &&responder) {
            m_held.push_back(std::make_unique<QHttpServerResponder>(std::move(responder)));
        });
    }
    // Port 0 lets the system pick a free port, so parallel runs do not collide. A returned port of
    // 0 means that listening failed.
    bool listen()
    {
        m_port = m_server.listen(QHostAddress::LocalHost, 0);
        return m_port != 0;
    }
    // Both service addresses are overwritten in the settings, so requests started afterwards come
    // here while those already under way stay where they went. Call listen() first, as the address
    // contains its port. The fake service's own pointClientHere() switches the client back.
    void pointClientHere() const
    {
        const QString base = QStringLiteral("http://127.0.0.1:%1").arg(m_port);
        QSettings settings;
        settings.setValue(QLatin1String(Macro::kClientApiKey), base);
        settings.setValue(QLatin1String(Macro::kResourceApiKey), base);
    }
    int heldCount() const { return int(m_held.size()); }
    // The responder stays in m_held after the reply, so indexes do not shift and heldCount()
    // counts requests received, not requests still waiting. `index` must be below heldCount().
    void answer(int index, const FakeReply &reply)
    {
        m_held.at(index)->write(reply.body, reply.contentType, QHttpServerResponder::StatusCode(reply.status));
    }

private:
    QHttpServer m_server;
    quint16 m_port = 0;
    std::vector<std::unique_ptr<QHttpServerResponder>> m_held;
};

} // namespace

// Each test, and each row of a data table, runs in a World of its own, built by init() and taken
// down by cleanup(). A typical test signs in, sets the fake service's reply, starts a load, waits
// for a visible sign that the reply was handled, and only then compares lists, requests, toasts
// and stored data. The wait matters because loads finish asynchronously.
class TstControllerLists : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void signedOutLoadsNothing();
    void loadOutcomes_data();
    void loadOutcomes();
    void timedOutLoadsRepeatThreeTimes();
    void onlyTheNewestLoadIsShown_data();
    void onlyTheNewestLoadIsShown();

    void lineListForm_data();
    void lineListForm();
    void lineListReply_data();
    void lineListReply();

    void usableRule_data();
    void usableRule();
    void ipBillingSortsByBindTimeAsNumbers();
    void trafficBillingPutsBoundEntriesFirst();
    void apiLinesOfTheBillingInUseJoin_data();
    void apiLinesOfTheBillingInUseJoin();
    void invalidList();
    void todayListStoredAndRecentEntriesReported();
    void sameTodayListPressedAgainWritesNothing();
    void storedListsPutBack();

    void favouritesAddAndRemove();
    void remarkChangesTheRemarkOnly();
    void staticIpsTakeTheirBoundPort();
    void payloadOfAnotherKindIsAFailedLoad_data();
    void payloadOfAnotherKindIsAFailedLoad();

private:
    World m_world;
};

void TstControllerLists::init() { QVERIFY(m_world.setUp()); }

void TstControllerLists::cleanup() { m_world.tearDown(); }

void TstControllerLists::signedOutLoadsNothing()
{
    // A login is stored, but nobody is signed in at the moment.
    storeLogin(*m_world.fake);
    // bare() gives a controller without signing in, in contrast to signedIn(). The stored login
    // alone must not be enough for the loaders to send anything.
    HomePageController *c = m_world.bare();
    for (int loader : {Lines, Today, Favorites, Static})
        fill(c, loader, {QStringLiteral("192.0.2.1"), QStringLiteral("192.0.2.2")});
    // Starting a line load sets this flag to false at once, as lineListReply() shows. Set to true
    // here, it reveals a load that began even if its request never went out.
    c->setLineListComplete(true);
    ToastLog toasts;

    for (int loader : {Lines, Today, Favorites, Static})
        startLoad(c, loader, true);
    // A request sent after them has its answer once theirs would be in.
    c->checkIp();
    // This wait is the barrier for the negative checks below: without it they could pass simply
    // because a request had not arrived yet.
    QTRY_COMPARE(c->publicIp(), QStringLiteral("203.0.113.7"));

    // The single request is the one from checkIp(); the four loaders added none.
    QCOMPARE(m_world.fake->received().size(), 1);
    for (int loader : {Lines, Today, Favorites, Static})
        QCOMPARE(shownIps(c, loader), QStringList({QStringLiteral("192.0.2.1"), QStringLiteral("192.0.2.2")}));
    QVERIFY(c->lineListComplete());
    QCOMPARE(toasts.count(FeedbackOverlay::Loading), 0);
}

// Six replies for each of four loaders make 24 rows. Two of the replies, an empty list and a null
// payload, count as a successful load of nothing. The other four fail: the refusal shows the
// service's own message, the rest the general network message.
void TstControllerLists::loadOutcomes_data()
{
    QTest::addColumn<int>("loader");
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<bool>("emptied"); // false: the list stays as it was
    QTest::addColumn<QString>("toast"); // the error toast, empty when none

    const FakeReply empty = FakeReply::ok(Json::array());
    const FakeReply refused = FakeReply::envelope(1, QStringLiteral("Please log in"));
    const FakeReply notJson = FakeReply::raw("<html>busy</html>", 502, "text/html");
    const FakeReply none = FakeReply::ok(nullptr);
    // A success whose payload is not a list: a failed load, as the service
    // never sends one for a list that has entries.
    const FakeReply object = FakeReply::ok(Json::object({{"list", Json::array()}}));
    const FakeReply text = FakeReply::ok("none");
    const QString refusedToast = QStringLiteral("Please log in");
    const QString badToast = QStringLiteral("Network exception, please check your network!");
    const std::pair<int, const char *> loaders[] = {
        {Lines, "lines"}, {Today, "today"}, {Favorites, "favourites"}, {Static, "static"}};
    for (const auto &[loader, name] : loaders) {
        QTest::addRow("%s: empty", name) << loader << empty << true << QString();
        QTest::addRow("%s: refused", name) << loader << refused << false << refusedToast;
        QTest::addRow("%s: not JSON", name) << loader << notJson << false << badToast;
        QTest::addRow("%s: no payload", name) << loader << none << true << QString();
        QTest::addRow("%s: object payload", name) << loader << object << false << badToast;
        QTest::addRow("%s: text payload", name) << loader << text << false << badToast;
    }
}

void TstControllerLists::loadOutcomes()
{
    QFETCH(int, loader);
    QFETCH(FakeReply, reply);
    QFETCH(bool, emptied);
    QFETCH(QString, toast);
    HomePageController *c = m_world.signedIn();
    // Two entries, so that the check for an unchanged list covers their order as well as their
    // presence.
    fill(c, loader, {QStringLiteral("192.0.2.9"), QStringLiteral("192.0.2.1")});
    ListSortViewModel *sort = sortFirstColumn(c, loader);
    // Taken after the sort, because sorting may have reordered the rows and a failed load has to
    // leave the sorted order in place.
    const QStringList before = shownIps(c, loader);
    m_world.fake->setReply(pathOf(loader), reply);
    ToastLog toasts;

    startLoad(c, loader);
    // Each branch waits for the sign its outcome produces. An emptied list can be seen directly,
    // but a failed load changes no row, so there the error toast is what tells that the reply was
    // handled.
    if (emptied) {
        QTRY_VERIFY(shownIps(c, loader).isEmpty());
        QCOMPARE(toasts.count(FeedbackOverlay::Error), 0);
    } else {
        QTRY_COMPARE(toasts.count(FeedbackOverlay::Error), 1);
        QCOMPARE(toasts.lastText(), toast);
        QCOMPARE(shownIps(c, loader), before);
    }
    // None of these failures is repeated; only a timeout is, as timedOutLoadsRepeatThreeTimes()
    // shows.
    QCOMPARE(m_world.fake->received(pathOf(loader)).size(), 1);
    // A reload clears the list's sort marks; a failed one leaves them.
    if (sort)
        QCOMPARE(sort->sortedColumn(), emptied ? 0 : 1);
    // An empty reply is shorter than a full page, so it marks the end of the lines. A failed load
    // must not claim the end, or the list would look finished when it is not.
    if (loader == Lines)
        QCOMPARE(c->lineListComplete(), emptied);
    // An empty today list is stored too, so has_value() is true although the list has no entries.
    // After a failed load nothing has been stored.
    if (loader == Today)
        QCOMPARE(local_storage::getTodayList().has_value(), emptied);
}

void TstControllerLists::timedOutLoadsRepeatThreeTimes()
{
    // init() has already built a world with the default argument, so that one must be torn down
    // before the one with 300 takes its place.
    m_world.tearDown();
    QVERIFY(m_world.setUp(300));
    HomePageController *c = m_world.signedIn();
    const QStringList shown{QStringLiteral("192.0.2.1")};
    // The one entry in each list is there to show that giving up after a timeout does not clear
    // the list.
    for (int loader : {Lines, Today, Favorites, Static}) {
        m_world.fake->setReply(pathOf(loader), FakeReply::hang());
        fill(c, loader, shown);
    }
    QList<int> lineFailures;
    ToastLog toasts;

    // Called directly and not through startLoad(), which passes no callbacks. The failure callback
    // collects every code it is given, so that a call per attempt would show up as several
    // entries.
    c->loads().MaingetLineListRequest(c->proxyListFilter(), false, {},
                              [&](int code, const QString &) { lineFailures.append(code); });
    for (int loader : {Today, Favorites, Static})
        startLoad(c, loader);

    // Each gives up after its last attempt with one toast.
    QTRY_COMPARE_WITH_TIMEOUT(toasts.count(FeedbackOverlay::Error, QStringLiteral("Connection timed out!")), 4, 30000);
    // Four requests are the first attempt and its three repeats. The same holds for the today list
    // and the favourites.
    QCOMPARE(m_world.fake->received(pathOf(Lines)).size(), 4);
    QCOMPARE(m_world.fake->received(pathOf(Today)).size(), 4);
    QCOMPARE(m_world.fake->received(pathOf(Favorites)).size(), 4);
    // The static IP load is not repeated after a timeout, so its one request is also its last.
    QCOMPARE(m_world.fake->received(pathOf(Static)).size(), 1);
    // The caller hears of the failure once, after the last attempt; the attempts before it are not
    // reported.
    QCOMPARE(lineFailures, QList<int>({NetCode::kTimedOut}));
    for (int loader : {Lines, Today, Favorites, Static})
        QCOMPARE(shownIps(c, loader), shown);
}

void TstControllerLists::onlyTheNewestLoadIsShown_data()
{
    QTest::addColumn<int>("loader");
    QTest::newRow("lines") << int(Lines);
    QTest::newRow("today") << int(Today);
    QTest::newRow("favourites") << int(Favorites);
    QTest::newRow("static") << int(Static);
}

// Forces replies to arrive in the wrong order: the older request is parked at a held service while
// the newer one is answered by the fake. The late reply must then change neither the shown list
// nor, for the today list, the stored one.
void TstControllerLists::onlyTheNewestLoadIsShown()
{
    QFETCH(int, loader);
    HomePageController *c = m_world.signedIn();
    HeldService held;
    QVERIFY(held.listen());
    const QStringList older{QStringLiteral("192.0.2.1")};
    const QStringList newer{QStringLiteral("192.0.2.2")};

    // The first load waits at the held service (with the indicator, which
    // goes once its reply is handled); the second is answered at once.
    held.pointClientHere();
    startLoad(c, loader, true);
    // The address may be switched only once the first request has reached the held service;
    // switched earlier, that request could go to the fake and the late reply would never happen.
    QTRY_COMPARE(held.heldCount(), 1);
    m_world.fake->pointClientHere();
    m_world.fake->setReply(pathOf(loader), FakeReply::ok(recordsOf(loader, newer)));
    startLoad(c, loader);
    QTRY_COMPARE(shownIps(c, loader), newer);

    // The indicator belongs to the first load, so its being up proves that the older request is
    // still open at this point.
    QVERIFY(FeedbackOverlay::instance().loading());
    held.answer(0, FakeReply::ok(recordsOf(loader, older)));
    // The indicator goes away only when the late reply has been handled. Comparing the list before
    // that would pass without testing anything.
    QTRY_VERIFY(!FeedbackOverlay::instance().loading());
    QCOMPARE(shownIps(c, loader), newer);
    if (loader == Today)
        QCOMPARE(ipsOf(local_storage::getTodayList().value_or(QList<TodayListModel>())), newer);
}

void TstControllerLists::lineListForm_data()
{
    QTest::addColumn<QVariant>("startIp"); // invalid: not set
    QTest::addColumn<QVariant>("endIp");
    QTest::addColumn<QString>("sentStart");
    QTest::addColumn<QString>("sentEnd");
    QTest::addColumn<int>("exNum"); // 0: not stored
    QTest::addColumn<QString>("sentNum");
    QTest::newRow("start only") << QVariant("1.2.3.4") << QVariant() << "1.2.3.4" << "255.255.255.255" << 0 << "100";
    QTest::newRow("end only") << QVariant() << QVariant("5.6.7.8") << "0.0.0.0" << "5.6.7.8" << 200 << "200";
    QTest::newRow("both") << QVariant("1.2.3.4") << QVariant("5.6.7.8") << "1.2.3.4" << "5.6.7.8" << 50 << "50";
    QTest::newRow("neither") << QVariant() << QVariant() << "" << "" << 0 << "100";
    QTest::newRow("both empty texts") << QVariant("") << QVariant("") << "" << "" << 0 << "100";
    QTest::newRow("start and an empty end") << QVariant("1.2.3.4") << QVariant("") << "1.2.3.4" << "255.255.255.255"
                                            << 0 << "100";
}

void TstControllerLists::lineListForm()
{
    QFETCH(QVariant, startIp);
    QFETCH(QVariant, endIp);
    QFETCH(QString, sentStart);
    QFETCH(QString, sentEnd);
    QFETCH(int, exNum);
    QFETCH(QString, sentNum);
    // The 0 of the table means that nothing is stored, so that the rows with 0 test the default of
    // 100.
    if (exNum > 0)
        config::saveEXNum(exNum);
    HomePageController *c = m_world.signedIn();
    FilterModel filter;
    filter.country = QStringLiteral("US");
    filter.state = QStringLiteral("NY");
    filter.city = QStringLiteral("Buffalo");
    filter.ispCode = QStringLiteral("AS7018");
    filter.ispName = QStringLiteral("Example Telecom");
    filter.zip = QStringLiteral("14201");
    // An invalid QVariant leaves the filter field untouched, while a valid empty text is assigned.
    // The two cases are kept apart because both must lead to the same form.
    if (startIp.isValid())
        filter.startIp = startIp.toString();
    if (endIp.isValid())
        filter.endIp = endIp.toString();

    c->loads().MaingetLineListRequest(filter);
    QTRY_COMPARE(m_world.fake->received(pathOf(Lines)).size(), 1);
    const ReceivedRequest sent = m_world.fake->received(pathOf(Lines)).constFirst();
    // Compares names and order together, so a field added, dropped or moved fails here.
    QCOMPARE(sent.formNames(), QStringList({"user", "pwd", "country", "state", "city", "isp", "postal", "startip",
                                            "endip", "num"}));
    // The user name travels encrypted, so it is decrypted before the comparison.
    QCOMPARE(CryptoUtils::tavrinDecrypto(sent.field("user")), m_world.fake->username());
    // The password goes in the scrambled form in which it is stored.
    QCOMPARE(sent.field("pwd"), config::getLoginModel()->info->pwd);
    QCOMPARE(sent.field("country"), QStringLiteral("US"));
    QCOMPARE(sent.field("state"), QStringLiteral("NY"));
    QCOMPARE(sent.field("city"), QStringLiteral("Buffalo"));
    // The provider's code is sent, not its name; the form has no field for "Example Telecom".
    QCOMPARE(sent.field("isp"), QStringLiteral("AS7018"));
    QCOMPARE(sent.field("postal"), QStringLiteral("14201"));
    QCOMPARE(sent.field("startip"), sentStart);
    QCOMPARE(sent.field("endip"), sentEnd);
    QCOMPARE(sent.field("num"), sentNum);
}

// 200 lines are asked for in both rows, yet the list counts as complete only below 100. A reply of
// 100 is half of what was asked and still leaves more to fetch, so the test is against 100 and not
// against the number requested.
void TstControllerLists::lineListReply_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("complete");
    QTest::newRow("99 lines: the end") << 99 << true;
    QTest::newRow("100 lines of 200 asked: more may follow") << 100 << false;
}

void TstControllerLists::lineListReply()
{
    QFETCH(int, lines);
    QFETCH(bool, complete);
    config::saveEXNum(200);
    HomePageController *c = m_world.signedIn();
    m_world.fake->setHandler(pathOf(Lines), [lines](const ReceivedRequest &) {
        QStringList ips;
        for (int i = 0; i < lines; ++i)
            ips.append(QStringLiteral("198.51.%1.%2").arg(i / 200).arg(i % 200));
        return FakeReply::ok(recordsOf(Lines, ips));
    });
    // Set to true so that the false seen right after the call must come from the start of the
    // load.
    c->setLineListComplete(true);
    std::optional<QList<LineModel>> delivered;

    c->loads().MaingetLineListRequest(c->proxyListFilter(), false, [&](const QList<LineModel> &l) { delivered = l; });
    // Not complete while the request runs.
    QVERIFY(!c->lineListComplete());
    // The callback's list is the sign that the reply was handled; the shown list is compared with
    // it afterwards, including the new pings.
    QTRY_VERIFY(delivered.has_value());
    QCOMPARE(c->proxyLineList()->count(), lines);
    QCOMPARE(*delivered, c->proxyLineList()->items());
    QVERIFY(allPingsInRange(c->proxyLineList()->items()));
    QCOMPARE(c->lineListComplete(), complete);
    QCOMPARE(m_world.fake->received(pathOf(Lines)).constFirst().field("num"), QStringLiteral("200"));
}

// The limit is 21600 s, six hours, and it is exclusive: 21599 s is still usable and 21600 s is
// not. The offline row is only a minute old, so there the status alone decides.
void TstControllerLists::usableRule_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<qint64>("age");
    QTest::addColumn<bool>("usable");
    QTest::newRow("online, bound 21599 s ago") << "Online" << qint64(21599) << true;
    QTest::newRow("online, bound 21600 s ago") << "Online" << qint64(21600) << false;
    QTest::newRow("offline, bound a minute ago") << "Offline" << qint64(60) << false;
}

void TstControllerLists::usableRule()
{
    QFETCH(QString, status);
    QFETCH(qint64, age);
    QFETCH(bool, usable);
    HomePageController *c = m_world.signedIn();
    // The reply is made when asked for; early in a second, so that the
    // reply is read within that second.
    m_world.fake->setHandler(pathOf(Today), [=](const ReceivedRequest &) {
        // Built inside the handler so that the bind time is counted from the moment of the
        // request. A reply prepared earlier would have aged by the wait below.
        return todayReply({todayOf(QStringLiteral("198.51.100.1"), status, age)});
    });
    // Times are whole seconds. If the clock ticked between making and reading the reply, an age of
    // 21599 would be read as 21600 and the first row would fail. Waiting for the first 200 ms of a
    // second leaves about 800 ms for the exchange; 2000 ms is enough to meet such a moment.
    QVERIFY(QTest::qWaitFor([] { return QDateTime::currentMSecsSinceEpoch() % 1000 < 200; }, 2000));

    c->loads().MgetTodayListRequest(0);
    QTRY_COMPARE(c->todayIpList()->count(), 1);
    QCOMPARE(c->todayIpList()->at(0).usable, std::optional<bool>(usable));
    QVERIFY(pingInRange(c->todayIpList()->at(0).ping.value_or(QString())));
}

void TstControllerLists::ipBillingSortsByBindTimeAsNumbers()
{
    HomePageController *c = m_world.signedIn();
    local_storage::updateAPITodayList({apiEntry(QStringLiteral("10.0.0.1"), true, 300)});
    TodayListModel year2001 = todayOf(QStringLiteral("10.0.0.9"), QStringLiteral("Online"), 0);
    // Nine digits against the ten of a present time. Compared as text, "999999999" would sort
    // after anything that begins with 1 and come out as the latest; compared as numbers it is the
    // oldest.
    year2001.bind_time = QStringLiteral("999999999");
    m_world.fake->setReply(pathOf(Today),
                           todayReply({todayOf(QStringLiteral("10.0.0.3"), QStringLiteral("Online"), 3600),
                                       todayOf(QStringLiteral("10.0.0.4"), QStringLiteral("Online"), 60), year2001,
                                       todayOf(QStringLiteral("10.0.0.5"), QStringLiteral("Offline"), 600)}));

    c->loads().MgetTodayListRequest(0);
    // By age the order is 60 s (.4), 300 s (.1, the API line), 600 s (.5), 3600 s (.3) and then
    // the entry from 2001. The API line is sorted in among the service's, and the offline entry
    // gets no place of its own.
    QTRY_VERIFY(!c->todayIpList()->isEmpty());
    // Latest first; a nine-digit bind time is the oldest.
    QCOMPARE(ipsOf(c->todayIpList()),
             QStringList({"10.0.0.4", "10.0.0.1", "10.0.0.5", "10.0.0.3", "10.0.0.9"}));
    const ReceivedRequest sent = m_world.fake->received(pathOf(Today)).constFirst();
    QCOMPARE(sent.field("type"), QStringLiteral("0"));
    QCOMPARE(CryptoUtils::tavrinDecrypto(sent.field("username")), m_world.fake->username());
}

void TstControllerLists::trafficBillingPutsBoundEntriesFirst()
{
    HomePageController *c = m_world.signedIn();
    // Must come before the load, since the billing in use decides both the order and which API
    // lines join.
    c->balances().applyBillingMode(false);
    // Two ports are bound, to .3 and .2, with different types, and one is free. Both types have to
    // count as bound in the today list.
    c->portForwardList()->reset({PortForwardModel::freePort(QStringLiteral("40001")),
                                 boundPort(QStringLiteral("40002"), 2, QStringLiteral("10.0.0.3")),
                                 boundPort(QStringLiteral("40003"), 1, QStringLiteral("10.0.0.2"))});
    local_storage::updateAPITodayList({apiEntry(QStringLiteral("10.0.0.7"), false, 30)});
    // The reply runs .2, .1, .3, .4, which reversed is .4, .3, .1, .2. Moving the bound .3 and .2
    // to the front leaves .4 and .1, and the API line .7 goes before those: .3, .2, .7, .4, .1.
    m_world.fake->setReply(pathOf(Today),
                           todayReply({todayOf(QStringLiteral("10.0.0.2"), QStringLiteral("Online"), 60),
                                       todayOf(QStringLiteral("10.0.0.1"), QStringLiteral("Online"), 120),
                                       todayOf(QStringLiteral("10.0.0.3"), QStringLiteral("Online"), 180),
                                       todayOf(QStringLiteral("10.0.0.4"), QStringLiteral("Online"), 240)}));

    c->loads().MgetTodayListRequest(3);
    QTRY_VERIFY(!c->todayIpList()->isEmpty());
    QCOMPARE(m_world.fake->received(pathOf(Today)).constFirst().field("type"), QStringLiteral("3"));
    // Bound first; otherwise the API line, then the service's lines from
    // last to first.
    const QList<TodayListModel> &list = c->todayIpList()->items();
    QCOMPARE(ipsOf(list), QStringList({"10.0.0.3", "10.0.0.2", "10.0.0.7", "10.0.0.4", "10.0.0.1"}));
    QCOMPARE(list.at(0).BindPort, std::optional<QString>("40002"));
    QCOMPARE(list.at(1).BindPort, std::optional<QString>("40003"));
    for (int row = 0; row < list.size(); ++row) {
        // `sotr` holds the group an entry is sorted into: 1 for bound entries, 2 for the others,
        // the API line included.
        QCOMPARE(list.at(row).sotr, std::optional<int>(row < 2 ? 1 : 2));
        QCOMPARE(list.at(row).isBind.value_or(false), row < 2);
    }
    // Type 1 marks the entry as one that came from the stored API list.
    QCOMPARE(list.at(2).type, std::optional<int>(1));
}

void TstControllerLists::apiLinesOfTheBillingInUseJoin_data()
{
    QTest::addColumn<bool>("ipBilling");
    QTest::addColumn<QStringList>("shown");
    // The API lines: .1 of IP billing (also in the service's reply), .2 of
    // traffic billing, .3 of neither.  The service's: .1 and .4.
    QTest::newRow("IP billing") << true << QStringList({"10.0.0.1", "10.0.0.4"});
    // The API line .2 comes first and the service's lines follow from last to first. The API line
    // .1 belongs to IP billing and stays out, so the .1 shown here is the service's entry.
    QTest::newRow("traffic billing") << false << QStringList({"10.0.0.2", "10.0.0.4", "10.0.0.1"});
}

void TstControllerLists::apiLinesOfTheBillingInUseJoin()
{
    QFETCH(bool, ipBilling);
    QFETCH(QStringList, shown);
    HomePageController *c = m_world.signedIn();
    c->balances().applyBillingMode(ipBilling);
    const QList<TodayListModel> api{apiEntry(QStringLiteral("10.0.0.1"), true, 100),
                                    apiEntry(QStringLiteral("10.0.0.2"), false, 200),
                                    apiEntry(QStringLiteral("10.0.0.3"), std::nullopt, 300)};
    local_storage::updateAPITodayList(api);
    m_world.fake->setReply(pathOf(Today),
                           todayReply({todayOf(QStringLiteral("10.0.0.1"), QStringLiteral("Online"), 50),
                                       todayOf(QStringLiteral("10.0.0.4"), QStringLiteral("Online"), 400)}));

    // The mode is taken from the billing set above, as the window does, rather than given as a
    // number.
    c->loads().MgetTodayListRequest(c->balances().todayListMode());
    QTRY_VERIFY(!c->todayIpList()->isEmpty());
    const QList<TodayListModel> &list = c->todayIpList()->items();
    QCOMPARE(ipsOf(list), shown);
    // The IP in both lists shows as the API line under IP billing.
    const TodayListModel *shared = findIp(list, QStringLiteral("10.0.0.1"));
    QVERIFY(shared);
    // Under IP billing the API line replaces the service's entry of the same IP. Under traffic
    // billing that API line does not join, so the service's entry stays, with its own sn and
    // without the type 1.
    QCOMPARE(shared->sn, ipBilling ? QStringLiteral("api-10.0.0.1") : QStringLiteral("sn-10.0.0.1"));
    QCOMPARE(shared->type == std::optional<int>(1), ipBilling);
    // The stored API list keeps every line.
    QCOMPARE(ipsOf(local_storage::getAPITodayList().value_or(QList<TodayListModel>())), ipsOf(api));
}

void TstControllerLists::invalidList()
{
    HomePageController *c = m_world.signedIn();
    // Three of the four addresses in the reply are bound. The unbound .3 is offline in every
    // reply, to show that being offline is not enough to make an entry invalid.
    c->portForwardList()->reset({boundPort(QStringLiteral("40001"), 1, QStringLiteral("10.0.0.1")),
                                 boundPort(QStringLiteral("40002"), 1, QStringLiteral("10.0.0.2")),
                                 boundPort(QStringLiteral("40003"), 1, QStringLiteral("10.0.0.4"))});
    // Only the status of .1 varies between replies. The bind times are made anew by each call, but
    // their distances stay the same, so .4 (50 s) keeps its place before .1 (100 s).
    const auto reply = [](const QString &firstStatus) {
        return todayReply({todayOf(QStringLiteral("10.0.0.1"), firstStatus, 100),
                           todayOf(QStringLiteral("10.0.0.2"), QStringLiteral("Online"), 200),
                           todayOf(QStringLiteral("10.0.0.3"), QStringLiteral("Offline"), 300),
                           todayOf(QStringLiteral("10.0.0.4"), QStringLiteral("Offline"), 50)});
    };
    // The stamp has whole seconds as its finest unit. Two stamps can therefore differ only if more
    // than a second lies between them, which is why the test waits 1100 ms before each step that
    // compares them.
    const QRegularExpression stampForm(QStringLiteral("^\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"));
    m_world.fake->setReply(pathOf(Today), reply(QStringLiteral("Offline")));

    // The bound offline entries, in the today list's order; the unbound
    // offline one is not invalid.
    c->loads().MgetTodayListRequest(0);
    QTRY_COMPARE(ipsOf(c->invalidIpList()), QStringList({"10.0.0.4", "10.0.0.1"}));
    QVERIFY(c->hasInvalid());
    QCOMPARE(c->invalidCountText(), QStringLiteral("2"));
    const QString firstStamp = c->invalidIpList()->at(1).invalidTime;
    QVERIFY2(stampForm.match(firstStamp).hasMatch(), qPrintable(firstStamp));
    QVERIFY(c->invalidIpList()->at(1).invalidStamped);

    // A rebuild over the same today list (as after a batch binding) keeps
    // the time each entry was found invalid.
    QTest::qWait(1100);
    // The rebuild is synchronous and sends no request, so its result can be compared at once.
    c->lists().rebuildInvalidList();
    QCOMPARE(ipsOf(c->invalidIpList()), QStringList({"10.0.0.4", "10.0.0.1"}));
    QCOMPARE(c->invalidIpList()->at(1).invalidTime, firstStamp);

    // A later load stamps the entry anew.
    QTest::qWait(1100);
    c->loads().MgetTodayListRequest(0);
    // The rows are the same before and after this load, so only a changed stamp shows that it has
    // been handled.
    QTRY_VERIFY(c->invalidIpList()->at(1).invalidTime != firstStamp);
    QVERIFY(stampForm.match(c->invalidIpList()->at(1).invalidTime).hasMatch());

    // Back online: no longer invalid.
    m_world.fake->setReply(pathOf(Today), reply(QStringLiteral("Online")));
    c->loads().MgetTodayListRequest(0);
    // .1 is online again and .2 always was, so the offline and bound .4 is the only one left.
    QTRY_COMPARE(c->invalidIpList()->count(), 1);
    QCOMPARE(c->invalidCountText(), QStringLiteral("1"));
    m_world.fake->setReply(pathOf(Today), FakeReply::ok(Json::array()));
    c->loads().MgetTodayListRequest(0);
    QTRY_COMPARE(c->invalidIpList()->count(), 0);
    QVERIFY(!c->hasInvalid());
    QCOMPARE(c->invalidCountText(), QStringLiteral("0"));
}

void TstControllerLists::todayListStoredAndRecentEntriesReported()
{
    HomePageController *c = m_world.signedIn();
    // The binding of .3 is needed to see that the port mark reaches three places: the entries
    // reported to the caller, the shown list and the stored list.
    c->portForwardList()->reset({boundPort(QStringLiteral("40007"), 2, QStringLiteral("10.0.0.3"))});
    // 90000 s is more than a day (86400 s), so .2 is left out of the report and of what the store
    // gives back, yet it is still shown, as the last and oldest entry.
    m_world.fake->setReply(pathOf(Today),
                           todayReply({todayOf(QStringLiteral("10.0.0.1"), QStringLiteral("Online"), 60),
                                       todayOf(QStringLiteral("10.0.0.2"), QStringLiteral("Online"), 90000),
                                       todayOf(QStringLiteral("10.0.0.3"), QStringLiteral("Online"), 120)}));
    std::optional<QList<TodayListModel>> reported;

    c->loads().MgetTodayListRequest(0, false, [&](const QList<TodayListModel> &r) { reported = r; });
    QTRY_VERIFY(reported.has_value());
    // The caller learns the reply's entries of the last day, in reply order.
    QCOMPARE(ipsOf(*reported), QStringList({"10.0.0.1", "10.0.0.3"}));
    // The reported entries already have their bound ports, so a caller need not look them up.
    QCOMPARE(reported->at(1).BindPort, std::optional<QString>("40007"));
    QCOMPARE(ipsOf(c->todayIpList()), QStringList({"10.0.0.1", "10.0.0.3", "10.0.0.2"}));
    QVERIFY(allPingsInRange(c->todayIpList()->items()));

    // The shown list is stored with its marks (the reader keeps a day).
    const QList<TodayListModel> stored = local_storage::getTodayList().value_or(QList<TodayListModel>());
    QCOMPARE(ipsOf(stored), QStringList({"10.0.0.1", "10.0.0.3"}));
    QCOMPARE(stored.at(1).BindPort, std::optional<QString>("40007"));
    QCOMPARE(stored.at(1).isBind, std::optional<bool>(true));
}

void TstControllerLists::sameTodayListPressedAgainWritesNothing()
{
    HomePageController *c = m_world.signedIn();
    local_storage::updateAPITodayList({apiEntry(QStringLiteral("10.0.0.7"), true, 10)});
    m_world.fake->setReply(pathOf(Today),
                           todayReply({todayOf(QStringLiteral("10.0.0.1"), QStringLiteral("Online"), 60),
                                       todayOf(QStringLiteral("10.0.0.2"), QStringLiteral("Online"), 120)}));
    // A press of the tab: the tab is chosen, and its page loads the list.
    const auto press = [&](int times) {
        c->ispProxyTopNavigationClick(1, false);
        c->ispProxyTopNavigationClick(2, false);
        // Created after the tab clicks and just before the load, so that only a reset from here on
        // ends the wait. A list that shows the same IPs again could not be noticed by its
        // contents.
        QSignalSpy shown(c->todayIpList(), &QAbstractItemModel::modelReset);
        startLoad(c, Today);
        QTRY_VERIFY(!shown.isEmpty());
        // `times` is the total number of requests so far, not the number for this press.
        QCOMPARE(m_world.fake->received(pathOf(Today)).size(), times);
        QCOMPARE(ipsOf(c->todayIpList()).size(), 3);
    };
    press(1);
    // Both stores write with a delay. What the first press left pending has to be written out
    // before the counter is read, or it would be counted against the second press.
    QVERIFY(local_storage::writeListsNow());
    config::writeSettingsNow();
    auto &settings = static_cast<AppSettings &>(config::settings());
    // The count of commits so far serves as the baseline for the second press.
    const quint64 written = ListDatabase::instance().committed();

    // The same reply again: the list shows anew (with fresh pings), and
    // nothing is written, neither the lists nor the preference file.
    press(2);
    // Asked before anything forces a write, so a pending change to the preferences would still be
    // visible.
    QVERIFY(!settings.writePending());
    // Forces out any list change that might be waiting. If the commit count is still the same
    // afterwards, the second press left nothing to write.
    QVERIFY(local_storage::writeListsNow());
    QCOMPARE(ListDatabase::instance().committed(), written);
    QCOMPARE(ipsOf(local_storage::getTodayList().value_or(QList<TodayListModel>())), ipsOf(c->todayIpList()));
}

void TstControllerLists::storedListsPutBack()
{
    HomePageController *c = m_world.signedIn();
    local_storage::updateTodayList({todayOf(QStringLiteral("10.0.0.9"), QStringLiteral("Online"), 60)});
    // Lines of both billings are stored, and all three are expected back: unlike a load, putting
    // the lists back does not choose by the billing in use.
    local_storage::updateAPITodayList({apiEntry(QStringLiteral("10.0.0.1"), true, 10),
                                       apiEntry(QStringLiteral("10.0.0.2"), false, 20),
                                       apiEntry(QStringLiteral("10.0.0.3"), true, 30)});
    c->todayIpList()->reset({todayOf(QStringLiteral("10.0.0.5"), QStringLiteral("Online"), 60)});

    // The stored today list replaces the shown one; the API lines stand in
    // front, last stored first.
    const QStringList expected{"10.0.0.3", "10.0.0.2", "10.0.0.1", "10.0.0.9"};
    c->loads().AddLoclTodayList();
    QCOMPARE(ipsOf(c->todayIpList()), expected);
    for (int row = 0; row < 4; ++row)
        QCOMPARE(c->todayIpList()->at(row).type == std::optional<int>(1), row < 3);
    // A second run must not put the API lines in front twice.
    c->loads().AddLoclTodayList();
    QCOMPARE(ipsOf(c->todayIpList()), expected);

    // Without a stored today list the API lines join what is shown, an IP
    // already there is not listed again, and a second run adds nothing.
    const QList<TodayListModel> apiToday = local_storage::getAPITodayList().value_or(QList<TodayListModel>());
    // Clearing takes the API list away as well, so it was copied beforehand and is stored again by
    // the next statement. The result is a store with API lines but no today list.
    local_storage::clearStoredLists();
    local_storage::updateAPITodayList(apiToday);
    QVERIFY(!local_storage::getTodayList());
    // This IP is also among the API lines, which makes it the duplicate that must not be listed
    // twice.
    c->todayIpList()->reset({todayOf(QStringLiteral("10.0.0.2"), QStringLiteral("Online"), 60)});
    c->loads().AddLoclTodayList();
    QCOMPARE(ipsOf(c->todayIpList()), QStringList({"10.0.0.3", "10.0.0.1", "10.0.0.2"}));
    // For the shared IP the entry already shown stays; its sn is the service's and not the "api-"
    // one.
    QCOMPARE(c->todayIpList()->at(2).sn, QStringLiteral("sn-10.0.0.2"));
    c->loads().AddLoclTodayList();
    QCOMPARE(ipsOf(c->todayIpList()), QStringList({"10.0.0.3", "10.0.0.1", "10.0.0.2"}));
}

void TstControllerLists::favouritesAddAndRemove()
{
    HomePageController *c = m_world.signedIn();
    const QString ip = QStringLiteral("198.51.100.10");
    ToastLog toasts;

    // One call does two requests in turn: the add, and after its success a reload of the
    // favourites. The new row therefore comes from the service's list and is not inserted locally.
    c->NewFavoerite(ip, QStringLiteral("sn-0"));
    QTRY_COMPARE(ipsOf(c->favoriteIpList()), QStringList({ip}));
    QCOMPARE(toasts.count(FeedbackOverlay::Success, QStringLiteral("IP collection succeeded")), 1);
    const ReceivedRequest added = m_world.fake->received(QStringLiteral("/api/add_collect_ip")).constFirst();
    QCOMPARE(added.field("ip"), ip);
    QCOMPARE(added.field("sn"), QStringLiteral("sn-0"));
    QCOMPARE(CryptoUtils::tavrinDecrypto(m_world.fake->received(pathOf(Favorites)).constFirst().field("username")),
             m_world.fake->username());
    QVERIFY(allPingsInRange(c->favoriteIpList()->items()));

    c->NewCancelFavorite(ip, QStringLiteral("sn-0"));
    // As with the add, the list changes through a reload after the service has agreed.
    QTRY_VERIFY(c->favoriteIpList()->isEmpty());
    QCOMPARE(toasts.count(FeedbackOverlay::Success, QStringLiteral("Unfavorite succeeded")), 1);
    QCOMPARE(m_world.fake->received(QStringLiteral("/api/del_collect_ip")).constFirst().field("ip"), ip);

    // Refused: the service's message, no success toast and no reload.
    m_world.fake->clearReceived();
    m_world.fake->setReply(QStringLiteral("/api/add_collect_ip"),
                           FakeReply::envelope(1, QStringLiteral("Already in favourites")));
    m_world.fake->setReply(QStringLiteral("/api/del_collect_ip"),
                           FakeReply::envelope(1, QStringLiteral("Not a favourite")));
    c->NewFavoerite(ip, QStringLiteral("sn-0"));
    QTRY_COMPARE(toasts.count(FeedbackOverlay::Error, QStringLiteral("Already in favourites")), 1);
    c->NewCancelFavorite(ip, QStringLiteral("sn-0"));
    QTRY_COMPARE(toasts.count(FeedbackOverlay::Error, QStringLiteral("Not a favourite")), 1);
    // The two are the successful add and remove from before; the refusals added none.
    QCOMPARE(toasts.count(FeedbackOverlay::Success), 2);
    QVERIFY(m_world.fake->received(pathOf(Favorites)).isEmpty());
}

void TstControllerLists::remarkChangesTheRemarkOnly()
{
    HomePageController *c = m_world.signedIn();
    // The entry to be edited is second, so an update that hit the first row by mistake would be
    // noticed.
    Json favourites = recordsOf(Favorites, {QStringLiteral("10.0.0.2"), QStringLiteral("10.0.0.1")});
    favourites[1]["status"] = "Offline";
    favourites[1]["remark"] = "old";
    m_world.fake->setReply(pathOf(Favorites), FakeReply::ok(favourites));
    c->loads().MiangetCollectListRequest();
    QTRY_COMPARE(c->favoriteIpList()->count(), 2);
    // A copy of the rows as loaded, pings included. A full reload would replace the pings, so
    // comparing with this copy also tells an update in place from a reload.
    const QList<FavoriteListModel> before = c->favoriteIpList()->items();
    ToastLog toasts;

    // The editor passes the row as it was shown; only the remark changes.
    c->MianaddCollectRemarkRequest(QStringLiteral("10.0.0.1"), QStringLiteral("office"), QStringLiteral("sn-x"),
                                   QStringLiteral("other-srv"), QStringLiteral("ZZ"), QStringLiteral("ZS"),
                                   QStringLiteral("Elsewhere"), QStringLiteral("99999"), QStringLiteral("123"));
    QTRY_COMPARE(c->favoriteIpList()->at(1).remark, std::optional<QString>("office"));
    // The expected row differs from the loaded one in its remark alone. The server, country, city
    // and other values passed in the call were deliberately different and must not reach the list.
    FavoriteListModel expected = before.at(1);
    expected.remark = QStringLiteral("office");
    QCOMPARE(c->favoriteIpList()->items(), QList<FavoriteListModel>({before.at(0), expected}));
    const ReceivedRequest sent = m_world.fake->received(QStringLiteral("/api/update_collect_ip")).constFirst();
    QCOMPARE(sent.field("ip"), QStringLiteral("10.0.0.1"));
    QCOMPARE(sent.field("remark"), QStringLiteral("office"));
    QCOMPARE(sent.field("sn"), QStringLiteral("sn-x"));
    QCOMPARE(toasts.count(FeedbackOverlay::Loading), 1);

    // A refusal changes nothing and says why in the error toast.
    m_world.fake->setReply(QStringLiteral("/api/update_collect_ip"), FakeReply::envelope(1, QStringLiteral("No")));
    c->MianaddCollectRemarkRequest(QStringLiteral("10.0.0.1"), QStringLiteral("home"), QStringLiteral("sn-x"), {}, {},
                                   {}, {}, {}, {});
    // The request arrives before its answer is handled, so this wait is followed by one for the
    // indicator and one for the toast before the remark is checked.
    QTRY_COMPARE(m_world.fake->received(QStringLiteral("/api/update_collect_ip")).size(), 2);
    QTRY_VERIFY(!FeedbackOverlay::instance().loading());
    QTRY_COMPARE(toasts.count(FeedbackOverlay::Error, QStringLiteral("No")), 1);
    QCOMPARE(c->favoriteIpList()->at(1).remark, std::optional<QString>("office"));
}

void TstControllerLists::staticIpsTakeTheirBoundPort()
{
    HomePageController *c = m_world.signedIn();
    const auto staticBinding = [](const QString &port, std::optional<QString> ip) {
        PortForwardModel entry = boundPort(port, 4, ip.value_or(QStringLiteral("198.51.100.99")));
        StaticIPModel model;
        model.ip = ip;
        entry.staticIPModel = model;
        return entry;
    };
    // Port 40001 is bound to a static IP's address but as type 1, 40002 has no IP in its static
    // model, and 40003 and 40004 share one address, so that the first must win.
    c->portForwardList()->reset({boundPort(QStringLiteral("40001"), 1, QStringLiteral("203.0.113.40")),
                                 staticBinding(QStringLiteral("40002"), std::nullopt),
                                 staticBinding(QStringLiteral("40003"), QStringLiteral("198.51.100.7")),
                                 staticBinding(QStringLiteral("40004"), QStringLiteral("198.51.100.7"))});
    Json ips = recordsOf(Static, {QStringLiteral("198.51.100.7"), QStringLiteral("203.0.113.40")});
    // A static IP without an address. Two unset optionals compare equal in C++, so a plain
    // comparison would pair this entry with port 40002; the test expects no port.
    ips.push_back({{"id", 3}, {"region", "US"}, {"expire_time", QDateTime::currentSecsSinceEpoch() + 86400}});
    m_world.fake->setReply(pathOf(Static), FakeReply::ok(ips));

    c->loadStaticProxyList();
    QTRY_COMPARE(c->staticIPList()->count(), 3);
    // The first static binding of the IP; a line binding of the same IP
    // and a binding without an IP give none.
    QStringList ports;
    for (const StaticIPModel &ip : c->staticIPList()->items()) {
        ports.append(ip.bindPort);
        QVERIFY2(pingInRange(ip.latency), qPrintable(ip.latency));
    }
    QCOMPARE(ports, QStringList({"40003", "", ""}));
}

// The loads whose payload is a plain list: static IPs, messages, partners.
void TstControllerLists::payloadOfAnotherKindIsAFailedLoad_data()
{
    // Seven payloads for each of three loads. Only null and the empty list clear the list. An
    // object is refused even when it contains a list, and so are 0 and true, although the reply
    // itself reports success.
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("payload"); // JSON
    QTest::addColumn<bool>("emptied"); // false: a failed load
    const std::pair<const char *, const char *> loads[] = {{"static", "/api/get_static_line"},
                                                           {"messages", "/api/bulletin"},
                                                           {"partners", "/api/get_partner_info"}};
    for (const auto &[name, path] : loads) {
        const QString where = QString::fromLatin1(path);
        QTest::addRow("%s: object", name) << where << QByteArray("{}") << false;
        QTest::addRow("%s: object with a list", name) << where << QByteArray("{\"list\": []}") << false;
        QTest::addRow("%s: text", name) << where << QByteArray("\"none\"") << false;
        QTest::addRow("%s: number", name) << where << QByteArray("0") << false;
        QTest::addRow("%s: true", name) << where << QByteArray("true") << false;
        QTest::addRow("%s: null", name) << where << QByteArray("null") << true;
        QTest::addRow("%s: empty list", name) << where << QByteArray("[]") << true;
    }
}

void TstControllerLists::payloadOfAnotherKindIsAFailedLoad()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, payload);
    QFETCH(bool, emptied);
    HomePageController *c = m_world.signedIn();
    // The three lists hold different types, so they are handled through their common base, and the
    // load is kept as a function. The rest of the test is then the same for all of them.
    ListModelBase *list = nullptr;
    std::function<void()> load;
    if (path == u"/api/get_static_line") {
        list = c->staticIPList();
        load = [c] { c->loadStaticProxyList(false); };
    } else if (path == u"/api/bulletin") {
        list = c->messageList();
        load = [c] { c->GetHomeMeeage(); };
    } else {
        list = c->partnerList();
        load = [c] { c->startup().GetHomepatren(); };
    }
    // First the fake's own list.
    load();
    // The fake's default reply has two entries for each of these paths. Starting from a loaded
    // list is what makes both outcomes visible: emptied or kept.
    QTRY_COMPARE(list->count(), 2);
    // Each row is copied as a QVariant, so the later comparison covers whole entries and not just
    // their number.
    QList<QVariant> before;
    for (int row = 0; row < list->count(); ++row)
        before.append(list->get(row));

    // The payload is kept as JSON text in the table and parsed only here; value() relies on each
    // row's text being valid JSON.
    m_world.fake->setReply(path, FakeReply::ok(json_fields::parse(QString::fromLatin1(payload)).value()));
    ToastLog toasts;
    load();
    if (emptied) {
        QTRY_COMPARE(list->count(), 0);
        QCOMPARE(toasts.count(FeedbackOverlay::Error), 0);
        return;
    }
    QTRY_COMPARE(toasts.count(FeedbackOverlay::Error), 1);
    QCOMPARE(toasts.lastText(), QStringLiteral("Network exception, please check your network!"));
    // One request from the first load and one from the failed one: a payload of the wrong kind is
    // not asked for again.
    QCOMPARE(m_world.fake->received(path).size(), 2);
    // Leaves time for a late second toast, since the count of 1 was reached the moment the first
    // appeared.
    QTest::qWait(200);
    QCOMPARE(toasts.count(FeedbackOverlay::Error), 1);
    QCOMPARE(list->count(), int(before.size()));
    for (int row = 0; row < list->count(); ++row)
        QCOMPARE(list->get(row), before.at(row));
}

// The class with Q_OBJECT is defined in a .cpp file, so its moc output has to be included here,
// after the definition.
QEV_TEST_MAIN(TstControllerLists)
#include "tst_controller_lists.moc"
