// The controller's port bindings end to end: the port context menu, single,
// static and batch bindings in the proxy core started in process, releases,
// the copied addresses and the port test, proven with curl through a
// microsocks exit to an HTTP target.  A few tests put the fake service in
// the core's place to read what the controller sends it, or to refuse.
#include "controller_fixture.h"
#include "core_fixture.h"

#include "common/app_settings.h"
#include "plugin/s5_proxy_plugin.h"
#include "store/local_storage.h"
#include "lang/translation_mgr.h"
#include "store/list_database.h"
#include "utils/public_methods.h"

#include <QClipboard>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QDir>
#include <QSqlQuery>
#include <QSqlDatabase>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTcpSocket>

using namespace controller_test;

// Drives a signed-in HomePageController the way the window does and compares what it shows, what
// it stores, what it sends and what its toasts say. startCore() runs the real proxy core, so a
// port can be proved to relay; fakeAsCore() aims the control calls at the fake service, so a form
// can be read or an answer held back. Some tests begin with the real core and switch to the fake
// midway. Both helpers go through prepared(), which picks the port range and must run before
// port() gives a usable number. Replies arrive through the event loop, so checks wait with the
// QTRY macros before they compare.
Q_DECLARE_METATYPE(qev::test::FakeReply)

namespace {

// Length of the port range of these tests. batchLines() must deliver as many lines, since the
// batch tests read element i for port i up to kPorts - 1. The expected menu texts and the toast "1
// of 5 ports could not be bound" spell the number out too, so they change along with it.
constexpr int kPorts = 5;
// The whole body that the HTTP target gives for /hello. carries() compares it exactly, so an error
// page or an empty reply from some other listener does not pass for a relayed request.
const QString kHello = QStringLiteral("hello from target");

// Gives 32 lower-case hex digits of the hash over the UTF-8 bytes. The tests build the expected
// session ids with it, so that they do not take the value from the request they are checking.
QString md5Hex(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

// The core's answer to a single binding: {code, msg} scrambled.
FakeReply scrambledAnswer(int code, const char *msg)
{
    // The JSON text is scrambled as a whole and sent raw, without the plain envelope that the
    // other control paths get in these tests. Only /api/set_port_session is answered this way
    // here; an envelope for that path would not have the form the single binding is given
    // elsewhere.
    const Json body{{"code", code}, {"msg", msg}};
    return FakeReply::raw(CryptoUtils::tavrinEncrypto(QString::fromStdString(body.dump())).toLatin1());
}

// A proxy line as the service delivers it, its server the scrambled exit.
Json serviceLine(int i, const QString &exit, const char *country, const char *city, const char *state,
                 const char *region)
{
    // The index goes into both the address and the serial: i = 3 ends the address in 63 and gives
    // "sn-batch-3" before scrambling. No two lines of a batch are alike, so a line recorded under
    // the wrong port shows up in the comparison.
    Json line{{"ip", QStringLiteral("198.51.100.%1").arg(60 + i).toStdString()},
              {"country", country},
              {"state", state},
              {"city", city},
              {"sn", CryptoUtils::tavrinEncrypto(QStringLiteral("sn-batch-%1").arg(i)).toStdString()},
              {"server", CryptoUtils::tavrinEncrypto(exit).toStdString()},
              {"postal", "00000"}};
    // A null region leaves the key out altogether instead of writing a JSON null. The batch record
    // for such a line is expected to carry "region" as null, which
    // batchRecordsUnderTrafficBilling() checks with the third line.
    if (region)
        line["server_region"] = region;
    return line;
}

// Five lines for a batch: a city with blanks, one with hyphens, one line
// without a region.
Json batchLines(const QString &exit)
{
    // The order counts: element i is expected on port m_begin + i, and the tests compare by that
    // index. Lines may be swapped only if the third stays the one without a region or the
    // expectations do not depend on its place.
    return Json::array({serviceLine(0, exit, "GB", "Greater London", "England", "eu-west"),
                        serviceLine(1, exit, "GB", "Stratford-upon-Avon", "England", "eu-west"),
                        serviceLine(2, exit, "US", "New York", "NY", nullptr),
                        serviceLine(3, exit, "DE", "Berlin", "BE", "eu-central"),
                        serviceLine(4, exit, "JP", "Tokyo", "13", "ap-east")});
}

// The serial is scrambled here, but the server is taken as passed, so the caller decides whether
// it is scrambled already. The plain serial "sn-london" comes back in the traffic report, and the
// blank in the city shows how the area text is built.
LineModel londonLine(const QString &server)
{
    LineModel line;
    line.ip = QStringLiteral("198.51.100.77");
    line.country = QStringLiteral("GB");
    line.state = QStringLiteral("England");
    line.city = QStringLiteral("Greater London");
    line.sn = CryptoUtils::tavrinEncrypto(QStringLiteral("sn-london"));
    line.server = server;
    line.postal = QStringLiteral("EC1A");
    line.server_region = QStringLiteral("eu-west");
    return line;
}

// A today entry has no place here for the region of the line, so server_region is lost on the way;
// that is why a binding from the today list is expected to send "0" as its region. The bind time
// lies a minute back, and a missing postal code becomes an empty text.
TodayListModel todayOf(const LineModel &line)
{
    TodayListModel today(line.sn, line.server, line.ip, QString::number(QDateTime::currentSecsSinceEpoch() - 60),
                         line.country, line.state, line.city, line.postal.value_or(QString()));
    today.status = QStringLiteral("Online");
    return today;
}

// The status has to be "Online" for the favourite to get a menu entry: contextMenu() sets it to
// "Offline" on the same model and expects a menu without one.
FavoriteListModel favoriteOf(const LineModel &line)
{
    FavoriteListModel favorite;
    favorite.server = line.server;
    favorite.sn = line.sn;
    favorite.ip = line.ip;
    favorite.country = line.country;
    favorite.state = line.state;
    favorite.city = line.city;
    favorite.postal = line.postal.value_or(QString());
    favorite.status = QStringLiteral("Online");
    return favorite;
}

// Sets at most one of the fields, since the menu takes its kind from the one that is filled. A
// kind it does not know, such as "static" or "offline favourite", gives an empty source, which
// contextMenu() then completes itself.
IpMenuSource sourceOf(const QString &kind, const LineModel &line)
{
    IpMenuSource source;
    if (kind == u"line")
        source.line = line;
    else if (kind == u"today")
        source.today = todayOf(line);
    else if (kind == u"favourite")
        source.favorite = favoriteOf(line);
    return source;
}

// A model in its stored form: what is shown against what a restart reads
// back.
template <typename Model>
QString storedForm(const Model &model)
{
    // Two models count as the same when their toJson() output is the same text, so a field that
    // toJson() does not write makes no difference to the comparison.
    return QString::fromStdString(model.toJson().dump());
}

// Returns a copy of the first entry with this port, or nothing when the table has no such port.
// That differs from an entry that exists and is free, so look at the result before reading through
// it where the port may be missing.
std::optional<PortForwardModel> entryOf(const QList<PortForwardModel> &table, const QString &port)
{
    for (const PortForwardModel &entry : table)
        if (entry.port == port)
            return entry;
    return std::nullopt;
}

// A port on 127.0.0.1 that refuses connections for as long as it lives.
// The port table as the list database holds it once everything pending is
// written.
QList<PortForwardModel> tableInTheFile()
{
    // Each stored row is one JSON object, so joining rows a and b gives "[a,b]", and no rows give
    // "[]", an empty table. Text that cannot be parsed, or is not an array, also ends as an empty
    // list instead of an exception.
    const std::optional<Json> table =
        json_fields::parse(u'[' + qev::test::storedRows(QStringLiteral("port_forward")).join(u',') + u']');
    return table && table->is_array() ? json_fields::readList<PortForwardModel>(*table) : QList<PortForwardModel>();
}

bool boundInTheFile(const QString &port)
{
    // Reads the file and not the lists in memory, which is what tells a saved binding from one
    // that is only held. It is false both for a port listed as free and for a port missing from
    // the table.
    const std::optional<PortForwardModel> entry = entryOf(tableInTheFile(), port);
    return entry && entry->isBound();
}

// A small file system of its own over the settings folder, which a test can
// make read-only or fill; mounting needs root.
struct SettingsMount
{
    // The list database opens anew on the file system it is on.
    bool closed = (local_storage::closeDatabase(), true);
    // Members are initialised in the order they are declared: the database is closed, then the
    // folder is found, then the mount covers it. Moving the mount up would hide the folder while
    // the database still had its file there open.
    QString folder = QFileInfo(QSettings().fileName()).absolutePath();
    // True only when mount ran and exited with 0; a missing program or missing rights leave it
    // false, and the tests then skip. The new file system starts empty and hides what the folder
    // held, and one megabyte keeps fill() quick.
    bool mounted = QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"),
                                                               QStringLiteral("-o"), QStringLiteral("size=1m"),
                                                               QStringLiteral("qev-settings"), folder})
                   == 0;
    ~SettingsMount()
    {
        // The database must let go of its file first, because a file system with an open file on
        // it refuses to be unmounted. After the unmount the former content of the folder is
        // visible again.
        local_storage::closeDatabase();
        if (mounted)
            QProcess::execute(QStringLiteral("umount"), {folder});
    }
    // The mode is appended to the option, so "ro" gives "remount,ro". A remount keeps the files on
    // the file system, so what was saved before can still be read while it is read-only and is
    // still there when it becomes writable.
    bool remount(const QString &mode) const
    {
        return QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("remount,") + mode,
                                                           folder})
               == 0;
    }
    QString fillerPath() const { return folder + QStringLiteral("/filler"); }
    // Fills the file system to the last byte.
    bool fill() const
    {
        // Opened unbuffered, so that each write reaches the file system and its return value tells
        // whether there was room. With a buffer the writes would seem to succeed after the space
        // had run out.
        QFile filler(fillerPath());
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        const QByteArray block(4096, 'x');
        // Whole blocks go first for speed, until one does not fit completely; the loop below then
        // uses up what is left byte by byte, which can be less than 4096 bytes.
        while (filler.write(block) == block.size()) {
        }
        while (filler.write("x", 1) == 1) {
        }
        // The free space is measured instead of inferred from the failed write, so a write that
        // failed for another reason does not count as a full disk.
        return QStorageInfo(folder).bytesAvailable() == 0;
    }
};

// The socket is bound but never listens, so a connection to its port is refused at once. Holding
// the binding keeps the number from being handed to another program, so the object has to live as
// long as the port is in use by the test.
struct ClosedPort
{
    QTcpSocket socket;
    ClosedPort() { socket.bind(QHostAddress::LocalHost, 0); }
    quint16 port() const { return socket.localPort(); }
};

} // namespace

// Qt calls init() and cleanup() around each data row, not once per test function, so every row
// gets a new world, exit, target and port range. The private helpers return false or nothing on
// failure instead of asserting, because a QVERIFY inside them would only leave the helper and let
// the test run on.
class TstControllerPorts : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void contextMenu_data();
    void contextMenu();
    void proxyListLineBindsFromTheMenu();
    void choiceStopsWithoutIpBalance_data();
    void choiceStopsWithoutIpBalance();
    void singleBindingForm_data();
    void singleBindingForm();
    void todayAndFavouriteLinesBind_data();
    void todayAndFavouriteLinesBind();
    void staticIpBindsFromTheMenu();
    void staticBindingResult_data();
    void staticBindingResult();
    void batchBindsTheRange();
    void batchRecordsUnderTrafficBilling();
    void batchConfirmationBindsTheShownRange();
    void batchWithAPortHeldElsewhereRecordsTheOthers();
    void releasesCloseThePorts();
    void failedReleaseKeepsTheBinding_data();
    void failedReleaseKeepsTheBinding();
    void writesDuringTheRebindingReachTheFile();
    void unsavableSettingsAreSaidOnceAndSavedLater_data();
    void unsavableSettingsAreSaidOnceAndSavedLater();
    void unwritableStoreAtStartKeepsAndRebindsThePorts_data();
    void unwritableStoreAtStartKeepsAndRebindsThePorts();
    void portCheck_data();
    void portCheck();
    void onlyTheNewestPortCheckCounts_data();
    void onlyTheNewestPortCheckCounts();
    void repliesAfterTheControllerIsGoneChangeNothing_data();
    void repliesAfterTheControllerIsGoneChangeNothing();

private:
    // A signed-in controller with a free port range of this test and its
    // port table; the core's control API at `apiPort` when given.
    HomePageController *prepared(std::optional<int> apiPort = std::nullopt);
    // Starts the proxy core through a signed-in controller (`c`), with a
    // microsocks exit for the fake's lines and an HTTP target behind it.
    bool startCore();
    // A signed-in controller whose "core" is the fake service.
    HomePageController *fakeAsCore();
    // The tests change this setting in the middle of a run and expect the next control call to go
    // to the new port. The running core is not told, so the ports it has opened keep relaying
    // while the commands go elsewhere.
    void pointCoreApiAt(int port) { QSettings().setValue(QLatin1String(Macro::kCoreApiPortKey), port); }
    // Counts from the start of the range: with m_begin at 41000, port(2) is "41002". Before
    // prepared() has run, m_begin is 0 and the result is no port of the range.
    QString port(int i) const { return QString::number(m_begin + i); }
    // Proves the whole way from the local port through the core and the exit to the target, and
    // needs both curl's exit code 0 and the exact body. It reads m_target, so it can be used only
    // after startCore().
    bool carries(const QString &port) const
    {
        const coretest::ProcessResult curl = coretest::curlThrough(port.toUShort(), m_target->url("/hello"));
        return curl.exitCode == 0 && curl.out == kHello.toUtf8();
    }
    // The first line of the fake's proxy list, loaded into the controller.
    std::optional<LineModel> loadedLine();
    // Binds `lines` (the service's reply) to the whole range.
    bool bindBatch(const Json &lines);

    World m_world;
    // Points into m_world.controller and owns nothing. A test that destroys the controller must
    // set it to null at the same time, and assign it again if it starts a new one.
    HomePageController *c = nullptr;
    // Set by startCore() only, like the target below; tests that use the fake service as the core
    // leave both empty and must not call carries().
    std::unique_ptr<coretest::Microsocks> m_exit;
    std::unique_ptr<coretest::HttpTarget> m_target;
    // First port of the range, 0 when no free range was found; startCore() treats that as a
    // failure.
    quint16 m_begin = 0;
};

void TstControllerPorts::init() { QVERIFY(m_world.setUp()); }

void TstControllerPorts::cleanup()
{
    // The core runs in this process, so its closing is awaited while the controller still exists,
    // before the world goes. Tests that have destroyed the controller skip this. The exit and the
    // target are dropped last, when no port relays to them any more.
    if (m_world.controller)
        QVERIFY(finished(m_world.controller->core().close()));
    m_world.tearDown();
    m_exit.reset();
    m_target.reset();
    c = nullptr;
}

// The order matters: the controller has to exist before its table can be reset, and the range is
// saved before the stored table is read, since the tests count on an entry for each port of that
// range. Without an argument the control port stays as the world set it up.
HomePageController *TstControllerPorts::prepared(std::optional<int> apiPort)
{
    c = m_world.signedIn();
    if (apiPort)
        pointCoreApiAt(*apiPort);
    m_begin = qev::test::freePorts(kPorts);
    config::saveBeginPort(QString::number(m_begin));
    config::savePortNum(QString::number(kPorts));
    c->portForwardList()->reset(local_storage::getPortForwardList());
    return c;
}

bool TstControllerPorts::startCore()
{
    FakeService &fake = *m_world.fake;
    m_exit = std::make_unique<coretest::Microsocks>(fake.username(), fake.password());
    m_target = std::make_unique<coretest::HttpTarget>();
    // Stops here when the exit or the target did not come up, so that the test fails at its first
    // line and not later at a curl call that would look like a fault of the binding.
    if (!coretest::accepts(m_exit->port()) || m_target->port() == 0)
        return false;
    // Set before lines are loaded, so that the lines which the fake delivers name this exit. The
    // port test's address is likewise turned to the local target, which keeps the check off the
    // outside network.
    fake.setExit(QStringLiteral("127.0.0.1"), m_exit->port());
    QSettings().setValue(QLatin1String(Macro::kPortCheckUrlKey), m_target->url("/ip"));
    prepared();
    if (m_begin == 0 || !finished(c->core().start()) || !c->core().started())
        return false;
    // Past the re-binding of the saved ports, which follows the start.
    QTest::qWait(CoreBindings::kRebindDelayMs + 300);
    return S5ProxyPlugin::instance().isRunning();
}

HomePageController *TstControllerPorts::fakeAsCore()
{
    // Only single bindings are accepted by default. A test that sends a static, batch, release or
    // check command has to give the fake a reply for that path itself.
    m_world.fake->setReply(QStringLiteral("/api/set_port_session"), scrambledAnswer(0, "success"));
    return prepared(m_world.fake->port());
}

std::optional<LineModel> TstControllerPorts::loadedLine()
{
    c->loadLineList();
    // Loading returns before the list is there, so this runs the event loop until a line shows,
    // for at most ten seconds before scaling. A time-out gives nothing, which callers check with
    // QVERIFY before they use the line.
    if (!QTest::qWaitFor([this] { return c->proxyLineList()->count() > 0; }, qev::test::scaled(10000)))
        return std::nullopt;
    return c->proxyLineList()->at(0);
}

bool TstControllerPorts::bindBatch(const Json &lines)
{
    m_world.fake->setReply(QStringLiteral("/i/get_line_list"), FakeReply::ok(lines));
    // The log is made just before the call, so the toast waited for belongs to this batch. The
    // success toast is the only sign looked at: a batch that binds some of its ports ends in the
    // time-out and returns false.
    ToastLog toasts;
    c->BatchStarBind(m_begin, kPorts);
    return QTest::qWaitFor(
        [&] { return toasts.count(FeedbackOverlay::Success, QStringLiteral("Batch allocation successful")) == 1; },
        qev::test::scaled(15000));
}

// --- The context menu ----------------------------------------------------------

void TstControllerPorts::contextMenu_data()
{
    QTest::addColumn<int>("buttons");
    QTest::addColumn<bool>("fromMouse");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<bool>("hasEntry");
    QTest::addColumn<bool>("showRange");
    const int right = Qt::RightButton;
    QTest::newRow("right click on a proxy line") << right << true << "line" << true << true << true;
    QTest::newRow("left click") << int(Qt::LeftButton) << true << "line" << false << false << false;
    // The pressed buttons are taken as a whole: right together with left is not a right click,
    // although the right button is among them.
    QTest::newRow("right click with left held") << int(Qt::RightButton | Qt::LeftButton) << true << "line" << false
                                                << false << false;
    QTest::newRow("touch") << right << false << "line" << false << false << false;
    QTest::newRow("today line: no range") << right << true << "today" << true << true << false;
    QTest::newRow("online favourite") << right << true << "favourite" << true << true << false;
    QTest::newRow("offline favourite: empty menu") << right << true << "offline favourite" << true << false << false;
    QTest::newRow("static row: no range") << right << true << "static" << true << true << false;
}

void TstControllerPorts::contextMenu()
{
    QFETCH(int, buttons);
    QFETCH(bool, fromMouse);
    QFETCH(QString, kind);
    QFETCH(bool, opens);
    QFETCH(bool, hasEntry);
    QFETCH(bool, showRange);
    prepared();
    // One port of the range is bound already.
    c->portForwardList()->reset(local_storage::updatePortForwardList(1, port(1), QStringLiteral("198.51.100.9"),
                                                                     QStringLiteral("City"), QStringLiteral("US")));
    // The server text is never connected to here, because the menu is only opened and no port is
    // chosen, so it need not be a scrambled address.
    IpMenuSource source = sourceOf(kind, londonLine(QStringLiteral("server")));
    if (kind == u"offline favourite") {
        source.favorite = favoriteOf(londonLine(QStringLiteral("server")));
        source.favorite->status = QStringLiteral("Offline");
    } else if (kind == u"static") {
        StaticIPModel staticIp;
        staticIp.ip = QStringLiteral("203.0.113.5");
        source.staticIp = staticIp;
    }

    // The fourth argument is the kind of menu: 2 for a static row, 1 for the other sources. The
    // range row shows only for a proxy line, as the expected columns say.
    c->popups().showIpMenu(Qt::MouseButtons::fromInt(buttons), fromMouse, QPointF(120, 80), kind == u"static" ? 2 : 1,
                  source);

    QCOMPARE(c->ipMenuOpen(), opens);
    if (!opens)
        return;
    QCOMPARE(c->ipMenuHasEntry(), hasEntry);
    QCOMPARE(c->ipMenuEntry().showRange, showRange);
    // Without a range row both ends are expected to be empty texts, not the ends of the stored
    // range, so that no leftover range can be confirmed by mistake.
    QCOMPARE(c->ipMenuEntry().firstPort, showRange ? port(0) : QString());
    QCOMPARE(c->ipMenuEntry().lastPort, showRange ? port(kPorts - 1) : QString());
    QCOMPARE(c->ipMenuX(), 120.0);
    QCOMPARE(c->ipMenuY(), 80.0);
    QStringList texts;
    for (const PortMenuItem &item : c->portMenuItems()->items())
        texts << item.text;
    // The ports are listed for each menu that opens, even for the offline favourite that has no
    // entry. With m_begin at 41000 the list starts "41000(free)", "41001(used)", the second being
    // the port stored as bound above.
    QCOMPARE(texts, QStringList({port(0) + "(free)", port(1) + "(used)", port(2) + "(free)", port(3) + "(free)",
                                 port(4) + "(free)"}));
}

// --- Single bindings -------------------------------------------------------------

void TstControllerPorts::proxyListLineBindsFromTheMenu()
{
    // Set before the sign-in inside startCore(), so that the first balances the controller fetches
    // are these, and a drop by one to 36 and 2499 can be told from any fetched value.
    m_world.fake->setBalances(37, 2500);
    QVERIFY(startCore());
    QCOMPARE(c->ipBalance(), 37);
    QCOMPARE(c->trafficBalance(), 2500);
    const std::optional<LineModel> line = loadedLine();
    QVERIFY(line);
    QVERIFY(!carries(port(2)));
    // Each change is recorded as it comes, because the lowered balance may stand for only a moment
    // before the fetched one replaces it; a check made afterwards would miss it.
    QList<int> ipSeen, trafficSeen, shownSeen;
    connect(c, &HomePageController::ipBalanceChanged, c, [&] { ipSeen << c->ipBalance(); });
    connect(c, &HomePageController::trafficBalanceChanged, c, [&] { trafficSeen << c->trafficBalance(); });
    connect(c, &HomePageController::shownBalanceChanged, c, [&] { shownSeen << c->shownBalance(); });
    // Drops the requests of the start, so that those found below were caused by the binding.
    m_world.fake->clearReceived();
    ToastLog toasts;

    IpMenuSource source;
    source.line = *line;
    c->popups().showIpMenu(Qt::RightButton, true, QPointF(10, 10), 1, source);
    QVERIFY(c->ipMenuOpen());
    c->choosePort(port(2));
    QVERIFY(!c->ipMenuOpen());
    QTRY_COMPARE_WITH_TIMEOUT(toasts.count(FeedbackOverlay::Success, QStringLiteral("Extract Ip Success")), 1, 10000);
    // The proxy list is loaded again after the binding.
    QTRY_VERIFY(!m_world.fake->received(QStringLiteral("/i/get_line_list")).isEmpty());

    QVERIFY(carries(port(2)));
    // The today list, shown and stored, starts with the bound line.
    const TodayListModel front = c->todayIpList()->at(0);
    QCOMPARE(front.ip, line->ip);
    QCOMPARE(front.sn, line->sn);
    QCOMPARE(front.server, line->server);
    QCOMPARE(std::tuple(front.country, front.state, front.city), std::tuple(line->country, line->state, line->city));
    QCOMPARE(front.BindPort, port(2));
    QCOMPARE(front.status, QStringLiteral("Online"));
    QCOMPARE(front.isBind, true);
    QCOMPARE(front.isIPBind, true);
    // Compared with a margin of 30 seconds, since the entry is stamped during the binding and the
    // clock has moved on by the time it is read.
    QVERIFY(qAbs(front.bind_time.toLongLong() - QDateTime::currentSecsSinceEpoch()) < 30);
    const std::optional<QList<TodayListModel>> storedToday = local_storage::getTodayList();
    QVERIFY(storedToday && !storedToday->isEmpty());
    QCOMPARE(storedToday->first().ip, line->ip);
    QCOMPARE(storedToday->first().BindPort, port(2));
    // The port table, shown, stored and in the next menu.
    const std::optional<PortForwardModel> shown = entryOf(c->portForwardList()->items(), port(2));
    QVERIFY(shown);
    QCOMPARE(shown->type, 1);
    QCOMPARE(shown->bindIP, line->ip);
    QCOMPARE(shown->city, line->city);
    QCOMPARE(shown->Country, line->country);
    QCOMPARE(shown->lineModel, line);
    const QList<PortForwardModel> stored = local_storage::getPortForwardList();
    QVERIFY(entryOf(stored, port(2)));
    QCOMPARE(storedForm(*entryOf(stored, port(2))), storedForm(*shown));
    c->popups().showIpMenu(Qt::RightButton, true, QPointF(10, 10), 1, source);
    QCOMPARE(c->portMenuItems()->at(2).text, port(2) + "(used)");
    // Both balances drop by one at once, then the fetched ones come back;
    // the top bar shows only fetched values.
    QTRY_VERIFY(ipSeen.contains(36) && ipSeen.endsWith(37));
    QTRY_VERIFY(trafficSeen.contains(2499) && trafficSeen.endsWith(2500));
    QVERIFY(!shownSeen.contains(36));
    // Under IP billing nothing is reported to the service.
    QTest::qWait(1200);
    // That something was not sent can be checked only after it had time to arrive, hence the wait
    // before this line. The report for the same kind of line does come under traffic billing, as
    // singleBindingForm() shows.
    QVERIFY(m_world.fake->received(QStringLiteral("/api/add_today_list")).isEmpty());
}

void TstControllerPorts::choiceStopsWithoutIpBalance_data()
{
    QTest::addColumn<FakeReply>("balanceReply");
    QTest::addColumn<int>("toastKind");
    QTest::addColumn<QString>("toast");
    QTest::newRow("no IP left") << FakeReply::ok(Json{{"ip_num", 0}}) << int(FeedbackOverlay::Info)
                                << "Your IP number has been used up, please renew.";
    QTest::newRow("balance refused") << FakeReply::envelope(3, QStringLiteral("account frozen"))
                                     << int(FeedbackOverlay::Error) << "account frozen";
}

void TstControllerPorts::choiceStopsWithoutIpBalance()
{
    QFETCH(FakeReply, balanceReply);
    QFETCH(int, toastKind);
    QFETCH(QString, toast);
    fakeAsCore();
    // Set after the sign-in, so the start still gets a normal balance and it is the fetch made for
    // the chosen port that meets the empty or refused one.
    m_world.fake->setReply(QStringLiteral("/api/get_ip_balance"), balanceReply);
    const QList<PortForwardModel> table = c->portForwardList()->items();
    ToastLog toasts;

    IpMenuSource source;
    source.line = londonLine(CryptoUtils::tavrinEncrypto(QStringLiteral("127.0.0.1:1")));
    c->popups().showIpMenu(Qt::RightButton, true, QPointF(10, 10), 1, source);
    c->choosePort(port(0));

    QTRY_COMPARE(toasts.count(FeedbackOverlay::Kind(toastKind), toast), 1);
    QTest::qWait(300);
    // The choice has to stop before the core is asked: no binding command goes out, the port table
    // and the today list stay as they were, and the menu closes all the same.
    QVERIFY(m_world.fake->received(QStringLiteral("/api/set_port_session")).isEmpty());
    QCOMPARE(c->portForwardList()->items(), table);
    QCOMPARE(c->todayIpList()->count(), 0);
    QVERIFY(!c->ipMenuOpen());
}

void TstControllerPorts::singleBindingForm_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("ipBilling");
    QTest::newRow("proxy line, IP billing") << "line" << true;
    QTest::newRow("proxy line, traffic billing") << "line" << false;
    QTest::newRow("today line without region") << "today" << true;
}

void TstControllerPorts::singleBindingForm()
{
    QFETCH(QString, kind);
    QFETCH(bool, ipBilling);
    fakeAsCore();
    c->balances().applyBillingMode(ipBilling);
    const LineModel line = londonLine(CryptoUtils::tavrinEncrypto(QStringLiteral("127.0.0.1:1080")));
    IpMenuSource source = sourceOf(kind, line);
    ToastLog toasts;

    c->popups().showIpMenu(Qt::RightButton, true, QPointF(10, 10), 1, source);
    c->choosePort(port(3));
    QTRY_COMPARE(toasts.count(FeedbackOverlay::Success, QStringLiteral("Extract Ip Success")), 1);

    const QList<ReceivedRequest> sent = m_world.fake->received(QStringLiteral("/api/set_port_session"));
    QCOMPARE(sent.size(), 1);
    const ReceivedRequest &form = sent.first();
    // Compares the names as a list, so the order of the fields counts as well as their presence. A
    // field added to the form or moved in it has to be changed here too.
    QCOMPARE(form.formNames(), QStringList({"user_session", "area", "sn", "server", "client_ip", "port", "session_id",
                                            "region", "check_type"}));
    QCOMPARE(CryptoUtils::tavrinDecrypto(form.field("user_session")), m_world.fake->username());
    // The parts are joined with hyphens and the blank inside the city is dropped. The batch record
    // keeps it and sends "GB-Greater London-England" for a line from the same city.
    QCOMPARE(form.field("area"), QStringLiteral("GB-GreaterLondon-England"));
    QCOMPARE(form.field("sn"), line.sn);
    // A proxy line's server is scrambled already and is sent as it is. From the today list it is
    // scrambled a second time, so undoing it once gives line.server, which is still the scrambled
    // form.
    if (kind == u"line")
        QCOMPARE(form.field("server"), line.server);
    else // scrambled once more
        QCOMPARE(CryptoUtils::tavrinDecrypto(form.field("server")), line.server);
    QCOMPARE(form.field("client_ip"), line.ip);
    QCOMPARE(form.field("port"), port(3));
    // Hashes the scrambled serial followed by the UUID. The comparison holds only because
    // getUUID() gives the same text here as it gave while the form was built.
    QCOMPARE(form.field("session_id"), md5Hex(line.sn + public_methods::getUUID()));
    QCOMPARE(form.field("region"), kind == u"line" ? QStringLiteral("eu-west") : QStringLiteral("0"));
    QCOMPARE(form.field("check_type"), ipBilling ? QStringLiteral("0") : QStringLiteral("1"));

    // A proxy-list line bound under traffic billing is reported.
    QTest::qWait(300);
    const QList<ReceivedRequest> reports = m_world.fake->received(QStringLiteral("/api/add_today_list"));
    // One report is expected only where both conditions meet: the line comes from the proxy list
    // and traffic billing is on. Its serial is sent in plain form, while its server stays
    // scrambled.
    QCOMPARE(reports.size(), kind == u"line" && !ipBilling ? 1 : 0);
    if (!reports.isEmpty()) {
        QCOMPARE(reports.first().field("ip"), line.ip);
        QCOMPARE(reports.first().field("sn"), QStringLiteral("sn-london"));
        QCOMPARE(reports.first().field("server"), line.server);
        QCOMPARE(reports.first().field("ttype"), QStringLiteral("3"));
    }
}

void TstControllerPorts::todayAndFavouriteLinesBind_data()
{
    QTest::addColumn<QString>("kind");
    // The stored type tells where a binding came from: 1 for a proxy line, 2 for the today list, 3
    // for a favourite and 4 for a static IP. The rows here cover the two in the middle.
    QTest::addColumn<int>("type");
    QTest::newRow("today line") << "today" << 2;
    QTest::newRow("favourite") << "favourite" << 3;
}

void TstControllerPorts::todayAndFavouriteLinesBind()
{
    QFETCH(QString, kind);
    QFETCH(int, type);
    QVERIFY(startCore());
    // The line as the service delivered it: its server scrambled once; the
    // binding scrambles it again.
    const LineModel line = londonLine(CryptoUtils::tavrinEncrypto(m_exit->server()));
    const IpMenuSource source = sourceOf(kind, line);
    m_world.fake->clearReceived();
    ToastLog toasts;

    c->popups().showIpMenu(Qt::RightButton, true, QPointF(10, 10), 1, source);
    QVERIFY(c->ipMenuHasEntry());
    c->choosePort(port(1));
    QTRY_COMPARE_WITH_TIMEOUT(toasts.count(FeedbackOverlay::Success, QStringLiteral("Extract Ip Success")), 1, 10000);

    QVERIFY(carries(port(1)));
    const std::optional<PortForwardModel> entry = entryOf(c->portForwardList()->items(), port(1));
    QVERIFY(entry);
    QCOMPARE(entry->type, type);
    QCOMPARE(entry->bindIP, line.ip);
    // Just one of the two source models is set, so these lines check both that the entry keeps the
    // model it was bound from and that it leaves the other one empty.
    QCOMPARE(entry->todayListModel, source.today);
    QCOMPARE(entry->favoriteListModel, source.favorite);
    QVERIFY(!entry->lineModel);
    QCOMPARE(storedForm(*entryOf(local_storage::getPortForwardList(), port(1))), storedForm(*entry));
    // The today list is reloaded from the service.
    QTRY_VERIFY(!m_world.fake->received(QStringLiteral("/api/get_today_info")).isEmpty());
}

// --- Static bindings -----------------------------------------------------------

void TstControllerPorts::staticIpBindsFromTheMenu()
{
    QVERIFY(startCore());
    StaticIPModel staticIp;
    staticIp.id = 7;
    staticIp.ip = m_exit->server(); // the exit's own port, not the default one
    staticIp.region = QStringLiteral("GB-London");
    staticIp.expire_time = QDateTime::currentSecsSinceEpoch() + 86400;
    IpMenuSource source;
    source.staticIp = staticIp;
    m_world.fake->clearReceived();
    ToastLog toasts;

    c->popups().showIpMenu(Qt::RightButton, true, QPointF(10, 10), 2, source);
    QVERIFY(!c->ipMenuEntry().showRange);
    c->choosePort(port(4));
    QTRY_COMPARE_WITH_TIMEOUT(toasts.count(FeedbackOverlay::Success, QStringLiteral("Extract Ip Success")), 1, 10000);

    QVERIFY(carries(port(4)));
    const std::optional<PortForwardModel> entry = entryOf(c->portForwardList()->items(), port(4));
    QVERIFY(entry);
    QCOMPARE(entry->type, 4);
    QCOMPARE(entry->bindIP, staticIp.ip);
    // The country is the part of the region before the hyphen, "GB" out of "GB-London". The rest
    // is not stored as a city.
    QCOMPARE(entry->Country, QStringLiteral("GB"));
    QVERIFY(!entry->city);
    QCOMPARE(entry->staticIPModel, staticIp);
    QCOMPARE(storedForm(*entryOf(local_storage::getPortForwardList(), port(4))), storedForm(*entry));
    // The static IPs are reloaded; the IP balance is never asked for.
    QTRY_VERIFY(!m_world.fake->received(QStringLiteral("/api/get_static_line")).isEmpty());
    // Means something only because the received requests were cleared before the menu opened; the
    // sign-in has asked for the balance by itself.
    QVERIFY(m_world.fake->received(QStringLiteral("/api/get_ip_balance")).isEmpty());
}

void TstControllerPorts::staticBindingResult_data()
{
    QTest::addColumn<QString>("case_");
    QTest::addColumn<int>("result"); // 1 true, 0 false, -1 none
    QTest::newRow("core accepts") << "accepts" << 1;
    QTest::newRow("local port taken") << "taken" << 0;
    QTest::newRow("no IP") << "no ip" << -1;
}

void TstControllerPorts::staticBindingResult()
{
    QFETCH(QString, case_);
    QFETCH(int, result);
    QVERIFY(startCore());
    // Listens on the first port of the range before the binding, so that the core cannot open it
    // and has to refuse. It lives to the end of the test and keeps the port taken throughout.
    QTcpServer occupant;
    if (case_ == u"taken")
        QVERIFY(occupant.listen(QHostAddress::LocalHost, m_begin));
    StaticIPModel staticIp;
    if (case_ != u"no ip")
        staticIp.ip = m_exit->server();
    const QList<PortForwardModel> before = c->portForwardList()->items();
    ToastLog toasts;
    const qev::test::ConsoleLines console;

    // Two answers are nested: the outer one tells whether the task gave a result at all, the inner
    // one is the binding's own, which is empty when there was no IP to bind. The empty one is
    // mapped to -1 to compare it with the data column.
    const std::optional<std::optional<bool>> bound = resultOf(c->setStaticPortSession(port(0), staticIp, true));
    QVERIFY(bound);
    QCOMPARE(bound->has_value() ? int(**bound) : -1, result);
    if (result == 1) {
        QVERIFY(carries(port(0)));
        QCOMPARE(entryOf(c->portForwardList()->items(), port(0))->type, 4);
    } else {
        // Neither a refusal nor a missing IP may leave a trace in the table. A missing IP is also
        // silent, so the toast expected below belongs to the refusal alone.
        QCOMPARE(c->portForwardList()->items(), before);
        // A refusal shows the core's reason, and says it on the console.
        QCOMPARE(toasts.count(FeedbackOverlay::Info), result == 0 ? 1 : 0);
        if (result == 0)
            QTRY_COMPARE(console.containing(QStringLiteral("/api/set_static_port_session, code 1")).size(), 1);
    }
}

// --- Batch binding -------------------------------------------------------------

void TstControllerPorts::batchBindsTheRange()
{
    QVERIFY(startCore());
    const Json lines = batchLines(m_exit->server());
    m_world.fake->clearReceived();
    QVERIFY(bindBatch(lines));

    // Every port is tried with curl, because the success toast says only that the core accepted
    // the batch. QVERIFY2 names the port that does not relay.
    for (int i = 0; i < kPorts; ++i)
        QVERIFY2(carries(port(i)), qPrintable(port(i)));
    const QList<PortForwardModel> stored = local_storage::getPortForwardList();
    for (int i = 0; i < kPorts; ++i) {
        const std::optional<LineModel> line = LineModel::fromJson(lines[i]);
        const std::optional<PortForwardModel> entry = entryOf(c->portForwardList()->items(), port(i));
        QVERIFY(entry);
        QCOMPARE(entry->type, 1);
        QCOMPARE(entry->bindIP, line->ip);
        QCOMPARE(entry->city, line->city);
        QCOMPARE(entry->Country, line->country);
        QVERIFY(entry->lineModel);
        QCOMPARE(storedForm(*entry->lineModel), storedForm(*line));
        QCOMPARE(storedForm(*entryOf(stored, port(i))), storedForm(*entry));
        // Each record went to the front of the today list: the last line
        // stands first.  Its place comes from the line, hyphens and all.
        const TodayListModel today = c->todayIpList()->at(kPorts - 1 - i);
        QCOMPARE(today.ip, line->ip);
        QCOMPARE(today.BindPort, port(i));
        QCOMPARE(std::tuple(today.country, today.city, today.state), std::tuple(line->country, line->city, line->state));
        QCOMPARE(today.status, QStringLiteral("Online"));
        QCOMPARE(today.isBind, true);
    }
    QCOMPARE(local_storage::getTodayList()->size(), kPorts);
    // The balances are fetched once, a second later.
    QTRY_COMPARE(m_world.fake->received(QStringLiteral("/api/get_ip_balance")).size(), 1);
    QTRY_COMPARE(m_world.fake->received(QStringLiteral("/api/get_flow_balance")).size(), 1);
    // Waits on after the first request has come, so that a second fetch, one per bound port for
    // instance, would be caught by the two counts below.
    QTest::qWait(500);
    QCOMPARE(m_world.fake->received(QStringLiteral("/api/get_ip_balance")).size(), 1);
    QCOMPARE(m_world.fake->received(QStringLiteral("/api/get_flow_balance")).size(), 1);

    ToastLog toasts;
    c->copyAll();
    QString expected;
    for (int i = 0; i < kPorts; ++i)
        expected += QStringLiteral("127.0.0.1:") + port(i) + u'\n';
    // Each address ends with a line feed, the last one too, in the order of the table.
    QCOMPARE(QGuiApplication::clipboard()->text(), expected);
    QCOMPARE(toasts.count(FeedbackOverlay::Success, QStringLiteral("Copy success!")), 1);
}

void TstControllerPorts::batchConfirmationBindsTheShownRange()
{
    QVERIFY(startCore());
    const Json lines = batchLines(m_exit->server());
    m_world.fake->setReply(QStringLiteral("/i/get_line_list"), FakeReply::ok(lines));
    // The range row of a proxy-list line's menu opens the confirmation with
    // the range it shows.
    IpMenuSource source;
    source.line = LineModel::fromJson(lines[0]);
    c->popups().showIpMenu(Qt::RightButton, true, QPointF(10, 10), 1, source);
    QVERIFY(c->ipMenuEntry().showRange);
    QCOMPARE(c->ipMenuEntry().firstPort, port(0));
    QCOMPARE(c->ipMenuEntry().lastPort, port(kPorts - 1));
    c->forwardRange();
    QVERIFY(c->showBatchForwardTip());
    QCOMPARE(c->batchPortCountText(), QString::number(kPorts));

    // The stored range changes while the confirmation shows: "Confirm"
    // binds the range it showed.
    config::saveBeginPort(QString::number(m_begin + 2));
    config::savePortNum(QStringLiteral("2"));
    m_world.fake->clearReceived();
    ToastLog toasts;
    c->confirmBatchForward();
    QVERIFY(!c->showBatchForwardTip());
    QTRY_COMPARE_WITH_TIMEOUT(toasts.count(FeedbackOverlay::Success, QStringLiteral("Batch allocation successful")),
                              1, 15000);
    const QList<ReceivedRequest> fetched = m_world.fake->received(QStringLiteral("/i/get_line_list"));
    QCOMPARE(fetched.size(), 1);
    QCOMPARE(fetched.first().field(QStringLiteral("num")), QString::number(kPorts));
    for (int i = 0; i < kPorts; ++i) {
        QVERIFY2(carries(port(i)), qPrintable(port(i)));
        QCOMPARE(c->todayIpList()->at(kPorts - 1 - i).BindPort, port(i));
    }
}

void TstControllerPorts::batchWithAPortHeldElsewhereRecordsTheOthers()
{
    QVERIFY(startCore());
    // Another program listens on the third port of the range.
    QTcpServer other;
    // The core is already running but has not opened this port yet, so the conflict shows when the
    // batch is bound and not at the start.
    QVERIFY(other.listen(QHostAddress::LocalHost, port(2).toUShort()));
    const Json lines = batchLines(m_exit->server());
    m_world.fake->setReply(QStringLiteral("/i/get_line_list"), FakeReply::ok(lines));
    m_world.fake->clearReceived();
    ToastLog toasts;
    c->BatchStarBind(m_begin, kPorts);
    QTRY_VERIFY_WITH_TIMEOUT(toasts.count(FeedbackOverlay::Error) > 0, 15000);

    // The four bound ports relay and are recorded as a whole batch is; the
    // held one stays free.
    const QList<PortForwardModel> stored = local_storage::getPortForwardList();
    // Filled from the front to match the today list, where the newest record stands first: ports
    // 0, 1, 3 and 4 give the order 4, 3, 1, 0.
    QStringList listed;
    for (int i = 0; i < kPorts; ++i) {
        const std::optional<PortForwardModel> entry = entryOf(c->portForwardList()->items(), port(i));
        QVERIFY(entry);
        QCOMPARE(storedForm(*entryOf(stored, port(i))), storedForm(*entry));
        // The held port keeps its row in the table, shown and stored alike, but must not be marked
        // as bound. The remaining checks are for ports that relay.
        if (i == 2) {
            QVERIFY(!entry->isBound());
            continue;
        }
        QVERIFY2(carries(port(i)), qPrintable(port(i)));
        QCOMPARE(entry->bindIP, LineModel::fromJson(lines[i])->ip);
        QVERIFY(entry->lineModel);
        listed.prepend(port(i));
    }
    QStringList shown;
    for (const TodayListModel &today : c->todayIpList()->items()) {
        QCOMPARE(today.isBind, true);
        shown.append(today.BindPort.value_or(QString()));
    }
    QCOMPARE(shown, listed);
    QCOMPARE(local_storage::getTodayList()->size(), kPorts - 1);
    QTRY_COMPARE(m_world.fake->received(QStringLiteral("/api/get_ip_balance")).size(), 1);
    // One error says how many were not bound; no success is claimed.
    QCOMPARE(toasts.count(FeedbackOverlay::Error), 1);
    QCOMPARE(toasts.count(FeedbackOverlay::Error, QStringLiteral("1 of 5 ports could not be bound")), 1);
    QCOMPARE(toasts.count(FeedbackOverlay::Success), 0);

    // The port menu offers the held port as free, and Copy All leaves it out.
    for (const PortMenuItem &item : c->popups().getPopupMenuItems())
        QCOMPARE(item.used, item.port != port(2));
    c->copyAll();
    QVERIFY(!QGuiApplication::clipboard()->text().contains(QStringLiteral(":") + port(2)));
    QCOMPARE(QGuiApplication::clipboard()->text().count(u'\n'), kPorts - 1);
}

void TstControllerPorts::batchRecordsUnderTrafficBilling()
{
    fakeAsCore();
    // Switched after the sign-in, directly on the balances, so that the batch runs under traffic
    // billing whatever the account said. The effect shows in "check_type" 1, in the reports and in
    // the today entries.
    c->balances().applyBillingMode(false);
    const QString exit = QStringLiteral("127.0.0.1:1080");
    const Json lines = batchLines(exit);
    m_world.fake->setReply(QStringLiteral("/i/get_line_list"), FakeReply::ok(lines));
    m_world.fake->setReply(QStringLiteral("/api/batch_set_port_session"), FakeReply::ok(nullptr));
    ToastLog toasts;
    c->BatchStarBind(m_begin, kPorts);
    QTRY_COMPARE(toasts.count(FeedbackOverlay::Success, QStringLiteral("Batch allocation successful")), 1);

    const QList<ReceivedRequest> sent = m_world.fake->received(QStringLiteral("/api/batch_set_port_session"));
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().formNames(), QStringList{"data"});
    // Parses without exceptions: text that is not JSON gives a discarded value, which is no array,
    // so the next check fails in the ordinary way.
    const Json records = Json::parse(sent.first().field("data").toStdString(), nullptr, false);
    QVERIFY(records.is_array());
    QCOMPARE(int(records.size()), kPorts);
    // Taken from the first record, proved by unscrambling it to the user name, and then required
    // unchanged in each record. The expected value is not scrambled anew here.
    const std::string userSession = records[0]["user_session"].get<std::string>();
    QCOMPARE(CryptoUtils::tavrinDecrypto(QString::fromStdString(userSession)), m_world.fake->username());
    // In a batch the session id is the hash of the UUID alone, so all records share it. A single
    // binding puts the serial of the line in front and so gets an id of its own for each line.
    const std::string sessionId = md5Hex(public_methods::getUUID()).toStdString();
    for (int i = 0; i < kPorts; ++i) {
        const Json &line = lines[i];
        // Written out in full and compared as text, so a key that is missing, added or of another
        // type fails. The port is a number here, while the single form sends it as text.
        const Json expected{
            {"area", line["country"].get<std::string>() + "-" + line["city"].get<std::string>() + "-"
                         + line["state"].get<std::string>()},
            {"check_type", 1},
            {"client_ip", line["ip"]},
            {"expired_time", 1667690228},
            {"flow_limit", 1024000},
            {"port", m_begin + i},
            {"region", line.contains("server_region") ? line["server_region"] : Json(nullptr)},
            {"server", line["server"]},
            {"session_id", sessionId},
            {"sn", line["sn"]},
            {"user_session", userSession},
            {"user_type", 1}};
        QCOMPARE(QString::fromStdString(records[i].dump()), QString::fromStdString(expected.dump()));
    }
    QCOMPARE(QString::fromStdString(records[0]["area"].get<std::string>()), QStringLiteral("GB-Greater London-England"));
    // Every bound line is reported; the today entries are traffic ones.
    QTRY_COMPARE(m_world.fake->received(QStringLiteral("/api/add_today_list")).size(), kPorts);
    // Tells the billing under which the entry was bound: false for traffic, true for IP billing,
    // as proxyListLineBindsFromTheMenu() checks.
    QCOMPARE(c->todayIpList()->at(0).isIPBind, false);
}

// --- Releases ----------------------------------------------------------------

void TstControllerPorts::releasesCloseThePorts()
{
    QVERIFY(startCore());
    QVERIFY(bindBatch(batchLines(m_exit->server())));
    const QString account = config::accountName();
    // Two invalid entries of the first port, one of the second.
    QList<TodayListModel> today = c->todayIpList()->items();
    // Three invalid entries over two ports make the counts tell the steps apart: 3 before, 1 after
    // the first port is released, since both of its entries go, and 0 after all are released.
    for (const auto &[ip, bindPort] : {std::pair{"198.51.100.201", port(0)}, std::pair{"198.51.100.202", port(0)},
                                       std::pair{"198.51.100.203", port(1)}}) {
        TodayListModel offline = todayEntry(QString::fromLatin1(ip), QStringLiteral("US"));
        offline.status = QStringLiteral("Offline");
        offline.isBind = true;
        offline.BindPort = bindPort;
        today.append(offline);
    }
    c->todayIpList()->reset(today);
    // The invalid list is derived from the today list, so it has to be rebuilt by hand after the
    // today list was replaced directly.
    c->lists().rebuildInvalidList();
    QCOMPARE(c->invalidCountText(), QStringLiteral("3"));
    // API lines bound to the first two ports.
    QList<TodayListModel> api;
    for (int i : {0, 1}) {
        TodayListModel entry = todayEntry(QStringLiteral("198.51.100.%1").arg(210 + i), QStringLiteral("US"));
        entry.type = 4;
        entry.isBind = true;
        entry.BindPort = port(i);
        entry.port = m_begin + i;
        api.append(entry);
    }
    local_storage::updateAPITodayList(api);

    const std::optional<bool> freed = resultOf(c->coreBindings()->release(port(0)));
    QCOMPARE(freed, true);
    // The port must be closed for real and not just marked free in the table, while its neighbour
    // goes on relaying.
    QVERIFY(!coretest::accepts(m_begin));
    QVERIFY(carries(port(1)));
    QVERIFY(!entryOf(c->portForwardList()->items(), port(0))->isBound());
    QVERIFY(!entryOf(local_storage::getPortForwardList(), port(0))->isBound());
    QVERIFY(entryOf(c->portForwardList()->items(), port(1))->isBound());
    QCOMPARE(c->invalidIpList()->count(), 1);
    QCOMPARE(c->invalidCountText(), QStringLiteral("1"));
    QVERIFY(c->hasInvalid());
    QList<TodayListModel> storedApi = *local_storage::getAPITodayList();
    // A release resets the entry instead of removing it: not bound, an empty text as its port and
    // not a missing value, port number 0, and type 1 in place of 4. The second entry keeps its
    // port until everything is released.
    QCOMPARE(std::tuple(storedApi[0].isBind, storedApi[0].BindPort, storedApi[0].port, storedApi[0].type),
             std::tuple(std::optional(false), std::optional(QString("")), std::optional(0), std::optional(1)));
    QCOMPARE(storedApi[1].BindPort, port(1));

    QCOMPARE(resultOf(c->coreBindings()->releaseAll(account)), true);
    for (int i = 0; i < kPorts; ++i)
        QVERIFY2(!coretest::accepts(m_begin + i), qPrintable(port(i)));
    // Releasing everything frees the entries but keeps them: the table still has one for each port
    // of the range.
    QCOMPARE(c->portForwardList()->count(), kPorts);
    for (const QList<PortForwardModel> &table : {c->portForwardList()->items(), local_storage::getPortForwardList()})
        for (const PortForwardModel &entry : table)
            QVERIFY2(!entry.isBound(), qPrintable(entry.port));
    QCOMPARE(c->invalidIpList()->count(), 0);
    QVERIFY(!c->hasInvalid());
    QCOMPARE(c->invalidCountText(), QStringLiteral("0"));
    storedApi = *local_storage::getAPITodayList();
    QCOMPARE(std::tuple(storedApi[1].isBind, storedApi[1].BindPort, storedApi[1].port),
             std::tuple(std::optional(false), std::optional(QString("")), std::optional(0)));

    // Nothing bound: an empty text, and still the toast.
    ToastLog toasts;
    c->copyAll();
    QCOMPARE(QGuiApplication::clipboard()->text(), QString());
    QCOMPARE(toasts.count(FeedbackOverlay::Success, QStringLiteral("Copy success!")), 1);
}

void TstControllerPorts::failedReleaseKeepsTheBinding_data()
{
    QTest::addColumn<bool>("all");
    QTest::addColumn<bool>("reachable");
    QTest::addColumn<QString>("toast"); // empty: none
    // A refusal for one port passes on the core's reason after "Failed: ", while a refusal for all
    // ports has a text of its own. When the core cannot be reached, releasing one port says so and
    // releasing all says nothing.
    QTest::newRow("one port, refused") << false << true << "Failed: port busy";
    QTest::newRow("all ports, refused") << true << true << "Failed to release all ports";
    QTest::newRow("one port, core unreachable") << false << false << "The local proxy core is not answering";
    QTest::newRow("all ports, core unreachable") << true << false << "";
}

void TstControllerPorts::failedReleaseKeepsTheBinding()
{
    QFETCH(bool, all);
    QFETCH(bool, reachable);
    QFETCH(QString, toast);
    QVERIFY(startCore());
    const std::optional<LineModel> line = loadedLine();
    QVERIFY(line);
    QCOMPARE(resultOf(c->MiansetPortSession(port(0), SetPortType::fromProxyList, {}, line, {})), true);
    QVERIFY(carries(port(0)));
    // Taken after the binding has been proved, as the state that the shown and the stored table
    // must still have when the release has failed.
    const QList<PortForwardModel> table = c->portForwardList()->items();
    QVERIFY(entryOf(table, port(0))->isBound());

    // The release goes to a server that refuses it, or to nobody.
    const FakeReply refusal = FakeReply::envelope(1, QStringLiteral("port busy"));
    m_world.fake->setReply(QStringLiteral("/api/del_port_session"), refusal);
    m_world.fake->setReply(QStringLiteral("/api/freed_proxy_port"), refusal);
    // Declared in the test's own scope, so that the port stays taken and refusing until the
    // release has returned.
    ClosedPort closed;
    pointCoreApiAt(reachable ? m_world.fake->port() : closed.port());
    ToastLog toasts;
    const std::optional<bool> freed =
        resultOf(all ? c->coreBindings()->releaseAll(config::accountName()) : c->coreBindings()->release(port(0)));

    QCOMPARE(freed, false);
    QCOMPARE(toasts.count(FeedbackOverlay::Error), toast.isEmpty() ? 0 : 1);
    if (!toast.isEmpty())
        QCOMPARE(toasts.lastText(), toast);
    QCOMPARE(c->portForwardList()->items(), table);
    QCOMPARE(local_storage::getPortForwardList(), table);
    // The real core never got the command, so the port still relays; a table that showed it as
    // free would be wrong.
    QVERIFY(carries(port(0)));
}

// --- Saving the port table ---------------------------------------------------------

void TstControllerPorts::writesDuringTheRebindingReachTheFile()
{
    QVERIFY(startCore());
    QVERIFY(loadedLine());
    for (int i : {0, 1})
        QCOMPARE(resultOf(c->MiansetPortSession(port(i), SetPortType::fromProxyList, {}, c->proxyLineList()->at(i), {})),
                 true);

    // The saved ports are bound again at the next start; the fake stands in
    // for the core and holds the first answer back, releases it answers.
    FakeService &fake = *m_world.fake;
    const QString bind = QStringLiteral("/api/set_port_session");
    fake.setReply(bind, FakeReply::hang());
    fake.setReply(QStringLiteral("/api/del_port_session"), FakeReply::envelope(0, QStringLiteral("success")));
    pointCoreApiAt(fake.port());
    // The task starts running at once and stops at its first request, which the fake holds. The
    // two ports are bound one after the other, so the second has not been asked for yet.
    QCoro::Task<> rebinding = c->coreBindings()->rebindSaved();
    QTRY_COMPARE(fake.heldCount(bind), 1);

    // Meanwhile the user frees the second port, and the program quits at
    // once: its end writes what is pending.
    QCOMPARE(resultOf(c->coreBindings()->release(port(1))), true);
    config::writeSettingsNow();
    // The first port is waiting for its answer at this moment, yet the file must still have it as
    // bound. Were it written as free meanwhile, a quit now would lose the binding for the next
    // start.
    QVERIFY(boundInTheFile(port(0)));
    QVERIFY(!boundInTheFile(port(1)));

    // The port the user freed is not bound again when its turn comes.
    fake.answerHeld(bind, scrambledAnswer(0, "success"));
    QVERIFY(finished(std::move(rebinding)));
    // Counts only what the fake received; the two bindings at the top went to the real core. The
    // single request is the one for the first port, so the released second port was passed over.
    QCOMPARE(fake.received(bind).size(), 1);
    QVERIFY(!entryOf(c->portForwardList()->items(), port(1))->isBound());
    config::writeSettingsNow();
    QVERIFY(boundInTheFile(port(0)));
    QVERIFY(!boundInTheFile(port(1)));
}

void TstControllerPorts::unsavableSettingsAreSaidOnceAndSavedLater_data()
{
    QTest::addColumn<bool>("full");
    QTest::addColumn<QString>("toast");
    QTest::newRow("read-only") << false << QString::fromLatin1(
        AppSettings::failureText(AppSettings::WriteFailure::ReadOnly));
    QTest::newRow("disk full") << true << QString::fromLatin1(
        AppSettings::failureText(AppSettings::WriteFailure::DiskFull));
}

void TstControllerPorts::unsavableSettingsAreSaidOnceAndSavedLater()
{
    QFETCH(bool, full);
    QFETCH(QString, toast);
    const SettingsMount mount;
    // The object exists even when the mount failed, so this has to be asked before anything relies
    // on the new file system.
    if (!mount.mounted)
        QSKIP("mounting a file system over the settings folder needs root");
    // The settings of this test start on the new file system.
    QVERIFY(m_world.setUp());
    QVERIFY(startCore());
    QVERIFY(loadedLine());
    const auto bind = [this](int i) {
        return resultOf(c->MiansetPortSession(port(i), SetPortType::fromProxyList, {}, c->proxyLineList()->at(i), {}));
    };
    // One binding is saved while writing still works. It is the row that has to outlast the time
    // in which nothing can be written.
    QCOMPARE(bind(0), true);
    config::writeSettingsNow();
    QVERIFY(boundInTheFile(port(0)));

    // Linux refuses to make a file system read-only while a file on it is
    // open for writing: the list database's connections close at this quiet
    // moment (the lists stay in memory) and open again at the next change.
    if (!full) {
        QVERIFY(local_storage::closeConnections());
        QVERIFY(mount.remount(QStringLiteral("ro")));
    }
    // Fills the file system only in the "disk full" row; in the other row the condition is true
    // without a call.
    QVERIFY(!full || mount.fill());
    ToastLog toasts;
    // Has to be announced before the binding, because the message comes with the failed write that
    // follows. The text is escaped, so that its punctuation is not read as a pattern. Qt fails the
    // test if the message never comes.
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QRegularExpression::escape(toast)));
    // The bindings work from memory; the first failed write says so, the
    // next one says nothing more.
    QCOMPARE(bind(1), true);
    QTRY_COMPARE(toasts.count(FeedbackOverlay::Error, toast), 1);
    QCOMPARE(bind(2), true);
    // Waits longer than the writer's delay, so that the write for this second binding has been
    // tried before the toasts are counted again.
    QTest::qWait(AppSettings::kWriteDelayMs + 500);
    QCOMPARE(toasts.count(FeedbackOverlay::Error), 1);
    QVERIFY(carries(port(1)));
    QVERIFY(carries(port(2)));
    QVERIFY(!boundInTheFile(port(1)));
    QCOMPARE(c->portForwardList()->items(), local_storage::getPortForwardList());

    // Writable again: with no further change, the writer's own tries write
    // everything held in memory within seconds.
    QVERIFY(full ? QFile::remove(mount.fillerPath()) : mount.remount(QStringLiteral("rw")));
    QTRY_VERIFY_WITH_TIMEOUT(boundInTheFile(port(1)) && boundInTheFile(port(2)), 10000);
    QVERIFY(boundInTheFile(port(0)));
    QCOMPARE(toasts.count(FeedbackOverlay::Error), 1);
    // Later changes are written as before.
    QCOMPARE(resultOf(c->coreBindings()->release(port(0))), true);
    QTRY_VERIFY(!boundInTheFile(port(0)));
}

void TstControllerPorts::unwritableStoreAtStartKeepsAndRebindsThePorts_data()
{
    QTest::addColumn<QString>("state");
    QTest::newRow("disk full") << "full";
    QTest::newRow("read-only folder") << "ro";
    QTest::newRow("held by another program") << "held";
}

void TstControllerPorts::unwritableStoreAtStartKeepsAndRebindsThePorts()
{
    QFETCH(QString, state);
    const SettingsMount mount;
    if (!mount.mounted)
        QSKIP("mounting a file system over the settings folder needs root");
    QVERIFY(m_world.setUp());
    QVERIFY(startCore());
    QVERIFY(loadedLine());
    for (int i : {0, 1})
        QCOMPARE(resultOf(c->MiansetPortSession(port(i), SetPortType::fromProxyList, {}, c->proxyLineList()->at(i), {})),
                 true);
    // The table as the file holds it before the trouble begins, kept to compare the addresses with
    // those read at the next start and with the file at the end.
    const QList<PortForwardModel> saved = tableInTheFile();
    QVERIFY(boundInTheFile(port(0)) && boundInTheFile(port(1)));

    // The run ends as a quit ends it; the next start finds the store full,
    // read-only or held by another program.
    QVERIFY(finished(c->core().close()));
    m_world.controller.reset();
    c = nullptr;
    config::writeSettingsNow();
    // The order follows a real quit: the core closes, the controller goes, what is pending is
    // written, and the database closes last. A later write would open the file again and could
    // leave it in use when the next state is set up.
    local_storage::closeDatabase();
    // The list database stands beside the settings file and shares its name up to the last dot:
    // "app.conf" would give "app.lists.sqlite".
    const QString path = QFileInfo(QSettings().fileName()).absolutePath() + QStringLiteral("/")
                         + QFileInfo(QSettings().fileName()).completeBaseName() + QStringLiteral(".lists.sqlite");
    // SQLite removes its write-ahead log when the last connection closes in order. Its absence
    // shows that the rows are in the main file and that no connection is left.
    QVERIFY(!QFile::exists(path + QStringLiteral("-wal")));
    const QString holder = QStringLiteral("another program");
    if (state == u"full") {
        QVERIFY(mount.fill());
    } else if (state == u"ro") {
        QVERIFY(mount.remount(QStringLiteral("ro")));
    } else {
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), holder);
        other.setDatabaseName(path);
        QVERIFY(other.open());
        // The exclusive locking mode keeps the lock between statements, and the open transaction
        // with its insert makes sure the lock is really taken. Nothing is committed, so the
        // rollback further down also takes the inserted row away.
        QVERIFY(QSqlQuery(other).exec(QStringLiteral("PRAGMA locking_mode=EXCLUSIVE")));
        QVERIFY(QSqlQuery(other).exec(QStringLiteral("BEGIN EXCLUSIVE")));
        QVERIFY(QSqlQuery(other).exec(QStringLiteral("INSERT OR REPLACE INTO texts (name, value) VALUES ('x', 'y')")));
    }

    ToastLog toasts;
    c = m_world.started();
    if (state == u"held") {
        // Nothing is read while it holds the file, and nothing is said to be
        // damaged; after a while the program says who keeps the lists.
        QTRY_COMPARE_WITH_TIMEOUT(
            toasts.count(FeedbackOverlay::Error, TranslationMgr::instance().text(ListDatabase::kHeldText)), 1,
            qev::test::scaled(15000));
        QVERIFY(!local_storage::isReady());
        QVERIFY(c->portForwardList()->items().isEmpty());
        // A longer port range chosen meanwhile waits for the lists, and the
        // table shows it once they are read.
        c->settingViewModel()->setBeginPortController(config::getBeginPort());
        // Two ports more than before, 7 instead of 5, so that the table read later can be checked
        // for rows which the stored one never had.
        c->settingViewModel()->setPortNumController(QString::number(config::getPortNum().toInt() + 2));
        QVERIFY(finished(c->applyPortRangeTask()));
        {
            // The inner block ends the life of this handle before removeDatabase() is called,
            // because Qt expects no object to use a connection that is being removed. The false
            // argument keeps the lookup from opening it again.
            QSqlDatabase other = QSqlDatabase::database(holder, false);
            QSqlQuery(other).exec(QStringLiteral("ROLLBACK"));
            other.close();
        }
        QSqlDatabase::removeDatabase(holder);
    }
    QTRY_VERIFY_WITH_TIMEOUT(local_storage::isReady(), qev::test::scaled(15000));
    QTRY_VERIFY(entryOf(c->portForwardList()->items(), port(1)).has_value());
    for (int i : {0, 1})
        QCOMPARE(entryOf(c->portForwardList()->items(), port(i))->bindIP, entryOf(saved, port(i))->bindIP);
    if (state == u"held") {
        // With a range from 41000 and 7 ports the last is 41006, so the two added ones are 41005
        // and 41006.
        const int last = config::getBeginPort().toInt() + config::getPortNum().toInt() - 1;
        for (const int added : {last - 1, last})
            QVERIFY2(entryOf(c->portForwardList()->items(), QString::number(added)), qPrintable(QString::number(added)));
        QCOMPARE(c->portForwardList()->items(), local_storage::getPortForwardList());
    }
    QCOMPARE(toasts.count(FeedbackOverlay::Error, QString::fromLatin1(ListDatabase::kDamagedNoCopyText)), 0);
    // A file that is locked, or that cannot be written, must not be taken for a damaged one: no
    // copy is set aside and the rows stay where they are.
    QCOMPARE(QFileInfo(path).absoluteDir().entryList({ListDatabase::damagedCopyPattern(path)}, QDir::Files).size(), 0);

    // The saved ports are bound again, from what could be read.
    QVERIFY(finished(c->core().start()));
    QTRY_VERIFY_WITH_TIMEOUT(carries(port(0)) && carries(port(1)), qev::test::scaled(20000));

    // Writable again: the next change is written, and no stored row is
    // touched by it.
    if (state == u"full")
        QVERIFY(QFile::remove(mount.fillerPath()));
    else if (state == u"ro")
        QVERIFY(mount.remount(QStringLiteral("rw")));
    // The first change after the start. It has to reach the file and must leave the row of the
    // other port with the address it had before, which the lines below compare.
    QCOMPARE(resultOf(c->coreBindings()->release(port(1))), true);
    QTRY_VERIFY_WITH_TIMEOUT(!boundInTheFile(port(1)), qev::test::scaled(15000));
    QVERIFY(boundInTheFile(port(0)));
    QCOMPARE(entryOf(tableInTheFile(), port(0))->bindIP, entryOf(saved, port(0))->bindIP);
    QCOMPARE(tableInTheFile(), c->portForwardList()->items());
}

// --- Port test -----------------------------------------------------------------

void TstControllerPorts::portCheck_data()
{
    QTest::addColumn<QString>("case_");
    // What the tip says after "Failed: " (empty: the check works).
    QTest::addColumn<QString>("failure");
    QTest::newRow("working port") << "working" << "";
    QTest::newRow("exit down") << "exit down" << "the exit cannot be reached";
    QTest::newRow("exit refuses the login") << "refusing" << "the exit refused the login";
    // The core names the stall at its handshake's limit (15 s), before the
    // window's own limit for the check.
    QTest::newRow("exit stalls") << "stalling" << "the exit did not answer";
    QTest::newRow("core silent") << "silent" << "The local proxy core is not answering";
}

void TstControllerPorts::portCheck()
{
    QFETCH(QString, case_);
    QFETCH(QString, failure);
    QVERIFY(startCore());
    std::optional<LineModel> line = loadedLine();
    QVERIFY(line);
    // An exit that takes the connection and never answers, and one that
    // asks for another password.
    QTcpServer stalling;
    std::unique_ptr<coretest::Microsocks> refusing;
    if (case_ == u"stalling") {
        // The system completes the connection for a listening socket even though nothing here
        // reads from it, so the core connects and then waits for a greeting that never comes.
        QVERIFY(stalling.listen(QHostAddress::LocalHost));
        line->server = CryptoUtils::tavrinEncrypto(QStringLiteral("127.0.0.1:%1").arg(stalling.serverPort()));
    } else if (case_ == u"refusing") {
        refusing = std::make_unique<coretest::Microsocks>(m_world.fake->username(), QStringLiteral("another password"));
        line->server = CryptoUtils::tavrinEncrypto(refusing->server());
    }
    QCOMPARE(resultOf(c->MiansetPortSession(port(2), SetPortType::fromProxyList, {}, line, {})), true);
    // Stopped only after the binding has been accepted, so that the failure belongs to the check
    // and not to the binding.
    if (case_ == u"exit down")
        m_exit->stop();
    if (case_ == u"silent") {
        m_world.fake->setReply(QStringLiteral("/api/check_port_status"), FakeReply::hang());
        // From here on the control calls go to the fake, which holds the check without an answer.
        // The binding above still went to the real core.
        pointCoreApiAt(m_world.fake->port());
    }
    ToastLog toasts;

    c->Homecheakipiswork(port(2));
    QVERIFY(c->portChecking());
    // The limit is well above the 15 seconds that the core allows a stalled handshake, so the wait
    // does not end before the reason is known.
    QTRY_VERIFY_WITH_TIMEOUT(!c->portChecking(), 30000);

    if (case_ == u"working") {
        QVERIFY(c->isCheckSuccess());
        QCOMPARE(c->portCheckFailure(), QString());
        QCOMPARE(toasts.count(FeedbackOverlay::Error), 0);
        // A second test runs afresh.
        c->Homecheakipiswork(port(2));
        QVERIFY(c->portChecking());
        // The result of the first check must be cleared as the second begins; otherwise the tip
        // would show a success that has not been reached yet.
        QVERIFY(!c->isCheckSuccess());
        QTRY_VERIFY_WITH_TIMEOUT(!c->portChecking(), 15000);
        QVERIFY(c->isCheckSuccess());
        return;
    }
    QVERIFY(!c->isCheckSuccess());
    QCOMPARE(toasts.count(FeedbackOverlay::Error), 1);
    QCOMPARE(toasts.lastText(), failure);
    // The tip puts "Failed: " in front of the reason, while the toast shows the reason alone.
    QCOMPARE(c->portCheckFailure(), QStringLiteral("Failed: ") + failure);
    if (case_ == u"silent") {
        // No second try after the time-out.
        QTest::qWait(1000);
        QCOMPARE(m_world.fake->received(QStringLiteral("/api/check_port_status")).size(), 1);
    }
}

void TstControllerPorts::onlyTheNewestPortCheckCounts_data()
{
    QTest::addColumn<bool>("newestSucceeds");
    QTest::newRow("the older test fails late") << true;
    QTest::newRow("the older test succeeds late") << false;
}

void TstControllerPorts::onlyTheNewestPortCheckCounts()
{
    QFETCH(bool, newestSucceeds);
    fakeAsCore();
    const QString path = QStringLiteral("/api/check_port_status");
    const FakeReply works = FakeReply::ok(Json{{"ip", "203.0.113.7"}});
    const FakeReply fails = FakeReply::envelope(-1, QStringLiteral("port down"));
    m_world.fake->setReply(path, FakeReply::hang());
    c->Homecheakipiswork(port(0));
    // Waits until the first check is held before the second is sent, so that the order of the two
    // held requests is certain.
    QTRY_COMPARE(m_world.fake->heldCount(path), 1);
    c->Homecheakipiswork(port(1));
    QTRY_COMPARE(m_world.fake->heldCount(path), 2);

    // The index 1 picks the second of the held requests, the newer check. The first stays held and
    // is answered further down, where it is the only one left.
    m_world.fake->answerHeld(path, newestSucceeds ? works : fails, 1);
    QTRY_VERIFY(!c->portChecking());
    QCOMPARE(c->isCheckSuccess(), newestSucceeds);
    const QString failure = c->portCheckFailure();
    QCOMPARE(failure.isEmpty(), newestSucceeds);

    // The older test's answer comes last and changes nothing.
    m_world.fake->answerHeld(path, newestSucceeds ? fails : works);
    QTest::qWait(300);
    QVERIFY(!c->portChecking());
    QCOMPARE(c->isCheckSuccess(), newestSucceeds);
    // The older reply has the opposite outcome, so if it were taken, the flag or the failure text
    // would change. Both data rows are needed to see a late success and a late failure ignored.
    QCOMPARE(c->portCheckFailure(), failure);
}

void TstControllerPorts::repliesAfterTheControllerIsGoneChangeNothing_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("path");
    QTest::newRow("single binding") << "single" << "/api/set_port_session";
    QTest::newRow("static binding") << "static" << "/api/set_static_port_session";
    QTest::newRow("batch binding") << "batch" << "/api/batch_set_port_session";
    QTest::newRow("release") << "release" << "/api/del_port_session";
    QTest::newRow("release all") << "release all" << "/api/freed_proxy_port";
}

void TstControllerPorts::repliesAfterTheControllerIsGoneChangeNothing()
{
    QFETCH(QString, operation);
    QFETCH(QString, path);
    fakeAsCore();
    const QString exit = QStringLiteral("127.0.0.1:1");
    // Gives the release operations a bound port to free. For the binding operations it is an
    // existing row that the late reply must leave as it is.
    local_storage::updatePortForwardList(1, port(0), QStringLiteral("198.51.100.9"), QStringLiteral("Leeds"),
                                         QStringLiteral("GB"));
    m_world.fake->setReply(path, FakeReply::hang());
    if (operation == u"single") {
        c->MiansetPortSession(port(1), SetPortType::fromProxyList, {}, londonLine(CryptoUtils::tavrinEncrypto(exit)),
                              {}, true);
    } else if (operation == u"static") {
        StaticIPModel ip;
        ip.ip = exit;
        ip.region = QStringLiteral("GB");
        c->setStaticPortSession(port(1), ip, true);
    } else if (operation == u"batch") {
        m_world.fake->setReply(QStringLiteral("/i/get_line_list"), FakeReply::ok(batchLines(exit)));
        c->BatchStarBind(m_begin, kPorts);
    } else if (operation == u"release") {
        c->freePort(port(0));
    } else {
        c->freeAllPort();
    }
    QTRY_COMPARE(m_world.fake->heldCount(path), 1);
    // Taken while the request is held and the controller still exists, so the comparison below
    // covers just what happens after it is gone.
    const QList<PortForwardModel> table = local_storage::getPortForwardList();
    const std::optional<QList<TodayListModel>> today = local_storage::getTodayList();
    const std::optional<QList<TodayListModel>> api = local_storage::getAPITodayList();

    // The core accepts after the controller is gone.
    m_world.controller.reset();
    c = nullptr;
    // Each path gets an answer of success in its own form, scrambled for the single binding and a
    // plain envelope for the rest. A refusal would prove nothing, since it changes no list in any
    // case.
    m_world.fake->answerHeld(path, path == u"/api/set_port_session" ? scrambledAnswer(0, "success")
                                                                      : FakeReply::ok(nullptr));
    QTest::qWait(500);
    QCOMPARE(local_storage::getPortForwardList(), table);
    QCOMPARE(local_storage::getTodayList(), today);
    QCOMPARE(local_storage::getAPITodayList(), api);
    // The operation can no longer end in the usual way, so the shared loading display has to be
    // off without it and must not stay over the window.
    QVERIFY(!FeedbackOverlay::instance().loading());
}

QEV_TEST_MAIN(TstControllerPorts)
#include "tst_controller_ports.moc"
