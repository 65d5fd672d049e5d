// The listener of the proxy core's UDP reports, over real UDP sockets.
#include "test_env.h"

#include "common/app_settings.h"
#include "common/config.h"
#include "common/macro.h"
#include "common/program_values.h"
#include "utils/core_report.h"
#include "utils/event_bus.h"
#include "utils/feedback_overlay.h"
#include "store/list_database.h"
#include "store/local_storage.h"
#include "utils/public_methods.h"
#include "utils/socket_udp_utils.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMetaProperty>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <sys/stat.h>

using Json = nlohmann::ordered_json;

namespace {
// One record as the proxy core sends it, with server and sn derived from the address so that
// records stay distinct. The bind_time of "1" is a value the listener has to replace with its own
// clock.
Json record(const char *ip, std::optional<int> port)
{
    Json r = {{"bind_time", "1"}, {"server", "s-" + std::string(ip)}, {"sn", "sn-" + std::string(ip)},
              {"ip", ip},         {"country", "US"},                  {"state", "WA"},
              {"city", "Seattle"}, {"postal", "98101"}};
    // Without a port the key is left out altogether, rather than sent as null.
    if (port)
        r["port"] = *port;
    return r;
}

// The code is a Json value, not an int, so that a test can also send the text "0", which the
// listener must not take for the number 0.
QByteArray report(const Json &data, const Json &code = 0)
{
    return QByteArray::fromStdString(Json{{"code", code}, {"data", data}}.dump());
}

// `count` records of the addresses 10.1.x.y, from `first` on.
Json records(int first, int count)
{
    Json data = Json::array();
    for (int i = first; i < first + count; ++i)
        data.push_back(record(QStringLiteral("10.1.%1.%2").arg(i / 250).arg(i % 250).toLatin1().constData(),
                              40000 + i % 100));
    return data;
}

// The stored history as an earlier run left it: `count` entries, written
// straight into the preference store.
void storeHistory(int count)
{
    Json history = Json::array();
    for (int i = 0; i < count; ++i) {
        // Starts at 100000 to keep the stored entries apart from those of records(0, n), which the
        // tests report on top of them.
        Json entry = records(100000 + i, 1).front();
        entry["bind_time"] = "1700000000";
        history.push_back(entry);
    }
    // Written as one JSON text under the preference key, not through the list functions, so the
    // store has to pick it up from there when the history is next used.
    QSettings().setValue(QLatin1String(local_storage::kApiHistoryList), QString::fromStdString(history.dump()));
}

// Which file the preference file is now, and when it was written.
QString fileState(const QString &path)
{
    // Inode, size and time of writing in nanoseconds together. A file replaced by a new one
    // changes its inode, and one rewritten in place changes its time even if the size stays.
    struct stat st {};
    // A file that does not exist has a state too, so "still absent" can be compared like the rest.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("none");
    return QStringLiteral("%1/%2/%3.%4")
        .arg(st.st_ino)
        .arg(st.st_size)
        .arg(st.st_mtim.tv_sec)
        .arg(st.st_mtim.tv_nsec);
}
} // namespace

// The listener under test is a single shared object, as are the event bus and the lists, so the
// tests depend on init() and cleanup() to start from the same state. QtTest runs both around every
// test function and around each of its data rows.
class TstUdpReports : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void reportFillsBothListsAndFiresOnce();
    void reportsThatChangeNothing_data();
    void reportsThatChangeNothing();
    void samePortUnbindsTheOlderEntry();
    void listensOnLoopbackOnly();
    void takesReportsFromThisMachineOnly_data();
    void takesReportsFromThisMachineOnly();
    void longReportIsLoggedCut();
    void listeningTwiceKeepsOneSocketAndDoneIsSafe();
    void takenPortIsReported();
    void historyKeepsTheNewestEntries();
    void aReportLeavesThePreferenceFileAlone();
    void storedListsSurviveAKilledWriter();
    void recordsOverTheirBoundsAreDropped_data();
    void recordsOverTheirBoundsAreDropped();
    void everyReportedTextHasABound();
    void everyBoundKeepsItsLimitAndDropsPastIt_data();
    void everyBoundKeepsItsLimitAndDropsPastIt();
    void manyLargeReportsKeepTheFileSmall();

private:
    void send(const QByteArray &datagram);
    // Sends reports with a record whose `field` holds `text` (between records
    // that fit), and checks that it is stored or dropped with a console line.
    void expectStored(const QString &field, const std::string &text, bool kept);
    // Number of history events since init(). Tests compare it with the number of reports that
    // stored something, since one report may fire once, however many records it has.
    int m_events = 0;
    // The object the event handler is registered for.
    QObject m_listener;
};

// Empties the settings before anything else, so that the port set next is kept.
void TstUdpReports::init()
{
    qev::test::clearSettings();
    // A port that is free now, set before a test starts the listener or asks for its port. A fixed
    // one could collide with another program on the machine.
    QSettings().setValue(QLatin1String(Macro::kCoreUdpPortKey), qev::test::freeUdpPort());
    m_events = 0;
    // Drops the handler of the previous test first; otherwise m_events would count the same event
    // more than once.
    eventBus().clear();
    eventBus().on<ApiHistoryListEvent>(&m_listener, [this](const ApiHistoryListEvent &) { ++m_events; });
    // The expected value of isIPBind follows this switch: entries come out true here, and false in
    // samePortUnbindsTheOlderEntry, which turns it off.
    program_values::linkIpBilling = true;
}

void TstUdpReports::cleanup()
{
    // Closes the socket, so that the next test listens on the new port that init() chooses instead
    // of keeping this one.
    SocketUDPUtils::instance().onSocketDone();
    // Takes back the addresses a test may have set. No value is different from an empty list,
    // which means that the machine has no address besides loopback.
    SocketUDPUtils::instance().setOwnAddresses(std::nullopt);
}

// Sends from a new socket to the listener's port on loopback. Sending does not wait for the report
// to be handled; tests follow it with a QTRY check that runs the event loop. If the check in here
// fails, the calling test goes on, but it is still recorded as failed.
void TstUdpReports::send(const QByteArray &datagram)
{
    QUdpSocket sender;
    QCOMPARE(sender.writeDatagram(datagram, QHostAddress::LocalHost, quint16(SocketUDPUtils::instance().port())),
             qint64(datagram.size()));
}

void TstUdpReports::reportFillsBothListsAndFiresOnce()
{
    SocketUDPUtils &udp = SocketUDPUtils::instance();
    udp.waitUDPMsg();
    QVERIFY(udp.isListening());
    // Created before sending, since a spy counts just the signals that come after it.
    QSignalSpy stored(&udp, &SocketUDPUtils::reportStored);
    send(report(Json::array({record("10.0.0.1", 40001), record("10.0.0.2", 40002)})));
    // The signal and the event are each awaited, then the lists are read; one report of two
    // records gives one of each.
    QTRY_COMPARE(stored.count(), 1);
    QTRY_COMPARE(m_events, 1);

    const auto history = qev::test::storedApiHistory();
    QVERIFY(history && history->size() == 2);
    QCOMPARE(history->at(0).ip, QStringLiteral("10.0.0.2")); // the last record first
    QCOMPARE(history->at(1).ip, QStringLiteral("10.0.0.1"));
    const auto today = local_storage::getAPITodayList();
    QVERIFY(today && today->size() == 2);
    QCOMPARE(today->at(0).ip, QStringLiteral("10.0.0.2"));
    // The number 40002 of the report is kept as text in BindPort.
    QCOMPARE(today->at(0).BindPort, std::optional<QString>("40002"));
    for (const auto *list : {&*history, &*today}) {
        for (const TodayListModel &entry : *list) {
            // The record carries no ping and no status; the listener fills in both, the ping
            // between 30 and 98.
            QVERIFY(entry.ping && entry.ping->toInt() >= 30 && entry.ping->toInt() <= 98);
            QCOMPARE(entry.status, std::optional<QString>("Online"));
            // All entries of one report share a single time, in both lists.
            QCOMPARE(entry.bind_time, list->at(0).bind_time);
            // Shows that the "1" sent by record() was replaced by the current time; five seconds
            // allow for a slow machine.
            QVERIFY(qAbs(entry.bind_time.toLongLong() - QDateTime::currentSecsSinceEpoch()) < 5);
        }
    }
    QCOMPARE(today->at(1).isBind, std::optional<bool>(true));
    QCOMPARE(today->at(1).isIPBind, std::optional<bool>(true));
}

void TstUdpReports::reportsThatChangeNothing_data()
{
    QTest::addColumn<QByteArray>("datagram");
    // The text "0" is not success; the code has to be the number 0.
    QTest::newRow("code as text") << report(Json::array({record("10.0.0.1", 1)}), "0");
    QTest::newRow("code 1") << report(Json::array({record("10.0.0.1", 1)}), 1);
    QTest::newRow("empty data") << report(Json::array());
    QTest::newRow("data not a list") << QByteArray(R"({"code":0,"data":{"ip":"x"}})");
    // One record without an address spoils the whole report, including the good record before it.
    // A record that is merely too long is treated differently: expectStored shows it dropped on
    // its own.
    QTest::newRow("a record without ip") << report(Json::array({record("10.0.0.1", 1), Json{{"port", 3}}}));
    QTest::newRow("not json") << QByteArray("\xff\xfe garbage");
}

// Nothing happening cannot be awaited, so a good report follows the bad one. Once it has been
// counted, the bad one has been read as well, and it would show up as a second history entry or a
// second event.
void TstUdpReports::reportsThatChangeNothing()
{
    QFETCH(QByteArray, datagram);
    SocketUDPUtils &udp = SocketUDPUtils::instance();
    udp.waitUDPMsg();
    send(datagram);
    send(report(Json::array({record("10.9.9.9", 40009)}))); // a good one after it still arrives
    QTRY_COMPARE(m_events, 1);
    const auto history = qev::test::storedApiHistory();
    QVERIFY(history && history->size() == 1);
    QCOMPARE(history->at(0).ip, QStringLiteral("10.9.9.9"));
}

// Calls handleReport directly, without sockets, so each result can be read right after the call.
void TstUdpReports::samePortUnbindsTheOlderEntry()
{
    SocketUDPUtils &udp = SocketUDPUtils::instance();
    program_values::linkIpBilling = false;
    udp.handleReport(report(Json::array({record("10.0.0.1", 40001)})));
    udp.handleReport(report(Json::array({record("10.0.0.2", 40001), record("10.0.0.3", std::nullopt)})));
    const auto today = local_storage::getAPITodayList();
    QVERIFY(today && today->size() == 3);
    QCOMPARE(today->at(0).ip, QStringLiteral("10.0.0.3"));
    QCOMPARE(today->at(0).BindPort, std::optional<QString>(QString())); // no port: empty, not "null"
    QCOMPARE(today->at(1).BindPort, std::optional<QString>("40001"));
    QCOMPARE(today->at(1).isIPBind, std::optional<bool>(false));
    const TodayListModel &older = today->at(2);
    QCOMPARE(older.ip, QStringLiteral("10.0.0.1"));
    // The fallback "?" tells an unset value from an empty one: the port text has to be present and
    // empty.
    QCOMPARE(older.BindPort.value_or(QStringLiteral("?")), QString());
    // In the same way, -1 would show a port that was unset, while the expected value is 0.
    QCOMPARE(older.port.value_or(-1), 0);
    QCOMPARE(older.isBind, std::optional<bool>(false));

    // One report on a stored list: an entry older than a day leaves, a port
    // reported twice keeps only its last record bound, and the older holders
    // of reported ports are unbound.  What the database holds after a new
    // start is what the window held.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // A copy of a bound entry with its time set two days back, which is past the one-day limit.
    TodayListModel stale = today->at(1);
    stale.sn = QStringLiteral("stale");
    stale.bind_time = QString::number(now - 2 * 86400);
    QList<TodayListModel> stored = *today;
    // Put between fresh entries, so that dropping it must not depend on its place at the end of
    // the list.
    stored.insert(1, stale);
    local_storage::updateAPITodayList(stored);
    // Has the list written before the next report, which then has to change stored rows and not
    // just add new ones.
    QVERIFY(local_storage::writeListsNow());
    udp.handleReport(report(Json::array({record("10.0.0.4", 40002), record("10.0.0.5", 40001),
                                         record("10.0.0.6", 40002)})));
    const QList<TodayListModel> shown = local_storage::getAPITodayList().value_or(QList<TodayListModel>());
    QStringList ips;
    QStringList ports;
    for (const TodayListModel &entry : shown) {
        ips.append(entry.ip);
        ports.append(entry.BindPort.value_or(QStringLiteral("?")));
    }
    QCOMPARE(ips, QStringList({"10.0.0.6", "10.0.0.5", "10.0.0.4", "10.0.0.3", "10.0.0.2", "10.0.0.1"}));
    QCOMPARE(ports, QStringList({"40002", "40001", "", "", "", ""}));
    // Stands for a new start of the program: what is read from here on has to come from the
    // database.
    qev::test::reopenLists();
    QStringList storedIps;
    // Reads the rows themselves, so their order in the table is checked apart from the list
    // function, which is compared afterwards.
    for (const QString &row : qev::test::storedRows(QStringLiteral("api_today_list"), config::accountKey(QString())))
        storedIps.append(TodayListModel::fromJson(json_fields::parse(row).value()).value().ip);
    QCOMPARE(storedIps, ips);
    QCOMPARE(local_storage::getAPITodayList().value_or(QList<TodayListModel>()), shown);
}

void TstUdpReports::listensOnLoopbackOnly()
{
    SocketUDPUtils &udp = SocketUDPUtils::instance();
    udp.waitUDPMsg();
    // The socket is found as a child of the listener, which gives the test its address without an
    // accessor for it.
    QCOMPARE(udp.findChildren<QUdpSocket *>().size(), 1);
    QCOMPARE(udp.findChild<QUdpSocket *>()->localAddress(), QHostAddress(QHostAddress::LocalHost));

    // Another machine on the LAN reaches this one at its LAN address only.
    const std::optional<QString> lan = public_methods::getDeviceIP();
    QSignalSpy stored(&udp, &SocketUDPUtils::reportStored);
    // Sent first, so that a listener open to the network would have it before the loopback report
    // arrives.
    if (lan) {
        QUdpSocket neighbour;
        neighbour.writeDatagram(report(Json::array({record("10.1.1.1", 40001)})), QHostAddress(*lan),
                                quint16(udp.port()));
    }
    send(report(Json::array({record("10.2.2.2", 40002)})));
    QTRY_VERIFY(!stored.isEmpty());
    // That something does not arrive can be tested just by waiting a fixed time.
    QTest::qWait(100); // a datagram to the LAN address would have come by now
    QCOMPARE(stored.count(), 1);
    const auto history = qev::test::storedApiHistory();
    QVERIFY(history && history->size() == 1);
    QCOMPARE(history->at(0).ip, QStringLiteral("10.2.2.2"));
    // Comes last, so that a machine without a LAN address still checks the address of the socket
    // and the loopback report.
    if (!lan)
        QSKIP("this machine has no LAN address to send to");
}

void TstUdpReports::takesReportsFromThisMachineOnly_data()
{
    // Which addresses the listener counts as this machine's besides
    // loopback: the LAN address stands for a neighbour's once it is not
    // among them.  (Nothing but this machine reaches 127.0.0.1, so a
    // neighbour's datagram is made from one of its own addresses.)
    QTest::addColumn<QString>("sender"); // "lan": this machine's LAN address
    // Decides whether the LAN address is given to setOwnAddresses; the same sender is then taken
    // in one row and ignored in the other.
    QTest::addColumn<bool>("lanIsOwn");
    QTest::addColumn<bool>("taken");
    QTest::newRow("loopback") << "127.0.0.1" << false << true;
    // On Linux the whole 127 network is loopback, so a socket can be bound to this address without
    // further setup.
    QTest::newRow("another loopback address") << "127.0.0.2" << false << true;
    QTest::newRow("own LAN address") << "lan" << true << true;
    QTest::newRow("an address not this machine's") << "lan" << false << false;
}

void TstUdpReports::takesReportsFromThisMachineOnly()
{
    QFETCH(QString, sender);
    QFETCH(bool, lanIsOwn);
    QFETCH(bool, taken);
    const std::optional<QString> lan = public_methods::getDeviceIP();
    // Skips just the rows that need a LAN address. It also has to come before the address is used
    // below, where the rows with lanIsOwn dereference it unchecked.
    if (sender == u"lan") {
        if (!lan)
            QSKIP("this machine has no LAN address to send from");
        sender = *lan;
    }
    SocketUDPUtils &udp = SocketUDPUtils::instance();
    // Set before the listener starts, so that the first datagram is already judged by these
    // addresses. The empty list leaves loopback as the sole source.
    udp.setOwnAddresses(lanIsOwn ? QList<QHostAddress>{QHostAddress(*lan)} : QList<QHostAddress>{});
    udp.waitUDPMsg();
    QSignalSpy stored(&udp, &SocketUDPUtils::reportStored);
    const qev::test::ConsoleLines console;

    QUdpSocket from;
    // Binding fixes the source address the listener sees. Port 0 lets the system choose a free
    // one.
    QVERIFY2(from.bind(QHostAddress(sender), 0), qPrintable(from.errorString()));
    const QByteArray datagram = report(Json::array({record("10.4.4.4", 40004)}));
    QCOMPARE(from.writeDatagram(datagram, QHostAddress::LocalHost, quint16(udp.port())), qint64(datagram.size()));
    send(report(Json::array({record("10.5.5.5", 40005)}))); // comes after it, from 127.0.0.1
    // The second report is stored in either case, so the count tells whether the first one was
    // taken too.
    QTRY_COMPARE(stored.count(), taken ? 2 : 1);

    QStringList ips;
    for (const TodayListModel &entry : qev::test::storedApiHistory().value_or(QList<TodayListModel>()))
        ips << entry.ip;
    // Newest first: the report from loopback, sent second, comes before the tested one.
    const QStringList expected = taken ? QStringList{"10.5.5.5", "10.4.4.4"} : QStringList{"10.5.5.5"};
    QCOMPARE(ips, expected);
    // Datagrams from two source addresses may be read in either order, so an
    // ignored one can still be on its way when the other is stored.
    QTRY_COMPARE(console.containing(QStringLiteral("report from %1 ignored").arg(sender)).size(), taken ? 0 : 1);
}

// Cutting the log line must not cut the report, so both are checked: a hundred stored entries and
// short console lines.
void TstUdpReports::longReportIsLoggedCut()
{
    Json records = Json::array();
    for (int i = 0; i < 100; ++i)
        records.push_back(record(("10.3.0." + std::to_string(i)).c_str(), 40000 + i));
    const QByteArray datagram = report(records);
    // Makes sure that the datagram is far longer than the 400 characters allowed for a line;
    // otherwise the check would prove nothing.
    QVERIFY(datagram.size() > 10000);
    // Exists before the report is sent, since it has to see the lines logged while the report is
    // handled.
    const qev::test::ConsoleLines console;
    SocketUDPUtils &udp = SocketUDPUtils::instance();
    udp.waitUDPMsg();
    QSignalSpy stored(&udp, &SocketUDPUtils::reportStored);
    send(datagram);
    QTRY_COMPARE(stored.count(), 1);
    QCOMPARE(qev::test::storedApiHistory().value_or(QList<TodayListModel>()).size(), 100);
    QTRY_VERIFY(!console.containing(QStringLiteral("jsonDecode: ")).isEmpty());
    for (const QString &line : console.containing(QStringLiteral("jsonDecode: "))) {
        QVERIFY2(line.size() <= 400, qPrintable(QString::number(line.size())));
        // The start of the datagram has to survive the cut. The text can be given literally
        // because ordered_json writes the keys in the order they were added.
        QVERIFY(line.contains(uR"({"code":0,"data":[{"bind_time":"1")"));
    }
}

void TstUdpReports::listeningTwiceKeepsOneSocketAndDoneIsSafe()
{
    SocketUDPUtils &udp = SocketUDPUtils::instance();
    // Closing before listening, and closing in cleanup() after the socket is gone, both have to
    // work without a socket.
    udp.onSocketDone(); // never started: nothing to close
    udp.waitUDPMsg();
    udp.waitUDPMsg();
    QVERIFY(udp.isListening());
    // The second call must find the running socket and not open another.
    QCOMPARE(udp.findChildren<QUdpSocket *>().size(), 1);
    udp.onSocketDone();
    QVERIFY(!udp.isListening());
}

void TstUdpReports::takenPortIsReported()
{
    QUdpSocket holder;
    // Holding the port on all IPv4 addresses also blocks it on loopback, where the listener binds.
    QVERIFY(holder.bind(QHostAddress::AnyIPv4, quint16(SocketUDPUtils::instance().port())));
    // Watches from before the attempt; the user is told once, with a message of the Error kind.
    QSignalSpy toasts(&FeedbackOverlay::instance(), &FeedbackOverlay::displayed);
    SocketUDPUtils::instance().waitUDPMsg();
    QVERIFY(!SocketUDPUtils::instance().isListening());
    QCOMPARE(toasts.count(), 1);
    QCOMPARE(toasts.first().at(0).value<FeedbackOverlay::Kind>(), FeedbackOverlay::Error);
}

void TstUdpReports::historyKeepsTheNewestEntries()
{
    // A large stored history shows that new entries are added on top without old ones being cut
    // off: 5000 + 3 = 5003.
    storeHistory(5000);
    SocketUDPUtils::instance().handleReport(report(records(0, 3)));
    const QList<TodayListModel> history = qev::test::storedApiHistory().value_or(QList<TodayListModel>());
    // The report's entries, last record first, then every stored one.
    QCOMPARE(history.size(), 5003);
    QCOMPARE(history.at(0).ip, QStringLiteral("10.1.0.2"));
    QCOMPARE(history.at(2).ip, QStringLiteral("10.1.0.0"));
    QCOMPARE(history.at(3).ip, QStringLiteral("10.1.%1.%2").arg(100000 / 250).arg(100000 % 250));
    QCOMPARE(history.constLast().ip, QStringLiteral("10.1.%1.%2").arg(104999 / 250).arg(104999 % 250));
    // So does the next start.
    qev::test::reopenLists();
    QCOMPARE(qev::test::storedApiHistory().value_or(QList<TodayListModel>()), history);
}

void TstUdpReports::aReportLeavesThePreferenceFileAlone()
{
    storeHistory(1000);
    // Reads the history once and has both the lists and the settings written before the state of
    // the file is noted. Writing left over from the setup would otherwise look like a change made
    // by the report.
    qev::test::storedApiHistory();
    QVERIFY(local_storage::writeListsNow());
    config::writeSettingsNow();
    const QString path = QSettings().fileName();
    const QString before = fileState(path);

    // The lists live in the database: a report has nothing to write in the
    // preference file.
    SocketUDPUtils::instance().handleReport(report(records(0, 100)));
    // A settings change may be waiting to be written later, which the file would not show yet, so
    // the pending flag is checked as well.
    QVERIFY(!static_cast<AppSettings &>(config::settings()).writePending());
    QCOMPARE(fileState(path), before);
    QCOMPARE(qev::test::storedApiHistory().value_or(QList<TodayListModel>()).size(), 1100);
    // Now the report does reach the disk, in the database, and the preference file has to be
    // unchanged even after that.
    QVERIFY(local_storage::writeListsNow());
    qev::test::reopenLists();
    QCOMPARE(qev::test::storedApiHistory().value_or(QList<TodayListModel>()).size(), 1100);
    // Of records 0 to 99 the last one reported comes first.
    QCOMPARE(local_storage::getAPITodayList().value_or(QList<TodayListModel>()).constFirst().ip,
             QStringLiteral("10.1.0.99"));
    QCOMPARE(fileState(path), before);
}

void TstUdpReports::storedListsSurviveAKilledWriter()
{
    // The writer is a program of its own, expected in the folder of this test, because a process
    // has to be killed while it writes.
    const QString writerPath = QCoreApplication::applicationDirPath() + QStringLiteral("/qev-report-writer");
    // Three runs, each killed at another random moment and each with a new folder, so that no run
    // reads what an earlier one left.
    for (int run = 0; run < 3; ++run) {
        QTemporaryDir folder;
        QProcess writer;
        writer.start(writerPath, {folder.path()});
        QVERIFY2(writer.waitForStarted(), qPrintable(writer.errorString()));
        QByteArray out;
        // The output may come in pieces, so each try appends what has arrived and searches the
        // whole. "ready" means the first round is written; from then on all four tables must have
        // rows.
        QTRY_VERIFY_WITH_TIMEOUT((out += writer.readAllStandardOutput()).contains("ready\n"), 30000);
        // The first line printed is the path of the database, so the test does not need to know
        // how the writer builds it.
        const QString path = QString::fromLocal8Bit(out.left(out.indexOf('\n')));
        // Killed in the middle of its writes.
        QTest::qWait(100 + QRandomGenerator::global()->bounded(400));
        // On Unix this is SIGKILL, which gives the writer no chance to finish a write or close the
        // database.
        writer.kill();
        QVERIFY(writer.waitForFinished(qev::test::scaled(5000)));

        // Read as the next run reads it: every list is there, every row
        // whole.
        {
            // A named connection, apart from the one the lists use. The enclosing block destroys
            // the connection object and its queries before removeDatabase is called, which Qt
            // requires.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("next run"));
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QSqlQuery check(db);
            // SQLite's own check of the file's structure; it answers with the single row "ok" when
            // it finds nothing wrong.
            QVERIFY(check.exec(QStringLiteral("PRAGMA quick_check")) && check.next());
            QCOMPARE(check.value(0).toString(), QStringLiteral("ok"));
            for (const char *table : {"api_history", "api_today_list", "today_list", "port_forward"}) {
                QSqlQuery rows(db);
                QVERIFY(rows.exec(QStringLiteral("SELECT json FROM %1").arg(QLatin1String(table))));
                int count = 0;
                while (rows.next()) {
                    const std::optional<Json> row = json_fields::parse(rows.value(0).toString());
                    // A row that was written in part would not parse as a JSON object.
                    QVERIFY2(row && row->is_object(), table);
                    ++count;
                }
                // An empty table would pass the loop above unnoticed, so the number of rows is
                // checked too.
                QVERIFY2(count > 0, table);
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("next run"));
    }
}

void TstUdpReports::recordsOverTheirBoundsAreDropped_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("kept");
    // Far past the bound, but still within what one datagram can carry.
    QTest::newRow("city of 60,000") << "city" << 60000 << false;
    QTest::newRow("ISP of 60,000") << "isp" << 60000 << false;
    QTest::newRow("IP of 200") << "ip" << 200 << false;
    QTest::newRow("postal code of 1,000") << "postal" << 1000 << false;
    QTest::newRow("user name of 5,000") << "username" << 5000 << false;
    QTest::newRow("long city name") << "city" << 100 << true;
    QTest::newRow("long ISP name") << "isp" << 250 << true;
    // The longest plain IPv6 text: eight groups of four digits and seven colons, 32 + 7 = 39. The
    // test fills it with 'x', so it is the length that is tested, not the form of the address.
    QTest::newRow("IPv6 address") << "ip" << 39 << true;
}

void TstUdpReports::recordsOverTheirBoundsAreDropped()
{
    QFETCH(QString, field);
    QFETCH(int, length);
    QFETCH(bool, kept);
    expectStored(field, std::string(std::size_t(length), 'x'), kept);
}

// Tries each property of the model instead of relying on a list kept by hand, so a text field
// added later fails here until it has a bound.
void TstUdpReports::everyReportedTextHasABound()
{
    // Every text a report can carry is bounded, but for the ones the
    // listener sets itself and the marks of the invalid list.  A field is a
    // text when a record that gives it a text reads back with that text.
    const QStringList setByTheListener{"bind_time", "status", "ping", "invalidTime"};
    QStringList bounded;
    for (const core_report::FieldBound &bound : core_report::fieldBounds())
        bounded << QString::fromLatin1(bound.field);
    const QMetaObject &meta = TodayListModel::staticMetaObject;
    QStringList texts;
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        const QMetaProperty property = meta.property(i);
        Json r = record("10.0.0.9", 40009);
        r[property.name()] = "text";
        // A property that is not a text may make the record unreadable; that gives an empty
        // QVariant below and the property is passed over.
        const std::optional<TodayListModel> line = TodayListModel::fromJson(r);
        const QVariant read = line ? property.readOnGadget(&*line) : QVariant();
        // The type is compared as well as the content, which leaves out properties that would
        // merely convert to the same text.
        if (read.metaType() == QMetaType::fromType<QString>() && read.toString() == u"text")
            texts << QString::fromLatin1(property.name());
    }
    // Guards the detection itself: if it found no texts, the loop below would pass without
    // checking anything.
    QVERIFY2(texts.contains(u"server"_qs) && texts.contains(u"BindPort"_qs), qPrintable(texts.join(u' ')));
    for (const QString &name : texts)
        QVERIFY2(setByTheListener.contains(name) || bounded.contains(name), qPrintable(name));
}

void TstUdpReports::everyBoundKeepsItsLimitAndDropsPastIt_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("kept");
    for (const core_report::FieldBound &bound : core_report::fieldBounds()) {
        // A field for digits is filled with digits, so that its length is the one thing that can
        // make it fail.
        const QChar fill = bound.digitsOnly ? u'4' : u'x';
        QTest::addRow("%s at its bound", bound.field) << QString::fromLatin1(bound.field)
                                                      << QString(bound.maxChars, fill) << true;
        QTest::addRow("%s past its bound", bound.field) << QString::fromLatin1(bound.field)
                                                        << QString(bound.maxChars + 1, fill) << false;
        if (!bound.digitsOnly)
            continue;
        // Exactly as long as allowed, so the letter is the sole reason to drop it.
        QTest::addRow("%s with a letter", bound.field)
            << QString::fromLatin1(bound.field) << QString(bound.maxChars - 1, fill) + u'a' << false;
        // Every digit is one: runs of the ten digits in turn fill the field
        // to its bound (kept) and one past it (dropped).
        for (int from = 0; from < 10; from += bound.maxChars) {
            QString digits;
            // Runs to maxChars inclusive and so makes one digit too many; chopped(1) gives the
            // text that just fits. With a bound of 5 the runs are "012345" and "567890", which
            // keep "01234" and "56789" and between them use all ten digits.
            for (int i = 0; i <= bound.maxChars; ++i)
                digits += QChar(u'0' + (from + i) % 10);
            QTest::addRow("%s of digits %s", bound.field, qPrintable(digits.chopped(1)))
                << QString::fromLatin1(bound.field) << digits.chopped(1) << true;
            QTest::addRow("%s of digits %s", bound.field, qPrintable(digits))
                << QString::fromLatin1(bound.field) << digits << false;
        }
    }
}

void TstUdpReports::everyBoundKeepsItsLimitAndDropsPastIt()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(bool, kept);
    expectStored(field, text.toStdString(), kept);
}

// Sends three reports: the tested record after one that fits, the tested record alone, and a final
// one that fits. The final one marks the end, so the results are read when the two before it have
// been handled.
void TstUdpReports::expectStored(const QString &field, const std::string &text, bool kept)
{
    // When the tested field is the address itself, the text replaces the given address; both
    // tested records then share one IP.
    const auto tested = [&](const char *ip) {
        Json r = record(ip, 40009);
        r[field.toStdString()] = text;
        return r;
    };
    SocketUDPUtils &udp = SocketUDPUtils::instance();
    udp.waitUDPMsg();
    QSignalSpy stored(&udp, &SocketUDPUtils::reportStored);
    const qev::test::ConsoleLines console;
    // With a record that fits, alone, then one that fits to mark the end.
    send(report(Json::array({record("10.0.0.1", 40001), tested("10.0.0.2")})));
    send(report(Json::array({tested("10.0.0.3")})));
    send(report(Json::array({record("10.0.0.4", 40004)})));
    // New entries go to the front, so the final report has been stored when its address is first.
    QTRY_VERIFY(qev::test::storedApiHistory().value_or(QList<TodayListModel>()).value(0).ip == u"10.0.0.4");
    // Gives a surplus signal, event or console line the time to turn up before the counts are
    // compared.
    QTest::qWait(50);

    QStringList history;
    // Long addresses are shortened to a word, which keeps the comparison below and its messages
    // readable.
    for (const TodayListModel &entry : qev::test::storedApiHistory().value_or(QList<TodayListModel>()))
        history << (entry.ip.size() > 20 ? QStringLiteral("long") : entry.ip);
    QStringList today;
    for (const TodayListModel &entry : local_storage::getAPITodayList().value_or(QList<TodayListModel>()))
        today << (entry.ip.size() > 20 ? QStringLiteral("long") : entry.ip);
    // Console lines about dropped records: none are expected for a text that fits, and one for
    // each of the two tested records otherwise.
    const QStringList dropped = console.containing(QStringLiteral("dropped"));
    if (kept) {
        const QString second = field == u"ip" ? QStringLiteral("long") : QStringLiteral("10.0.0.2");
        const QString third = field == u"ip" ? QStringLiteral("long") : QStringLiteral("10.0.0.3");
        QCOMPARE(history, QStringList({"10.0.0.4", third, second, "10.0.0.1"}));
        // The API today list shows each IP once, at its newest.
        QStringList shown;
        for (const QString &ip : std::as_const(history))
            if (!shown.contains(ip))
                shown << ip;
        QCOMPARE(today, shown);
        QCOMPARE(stored.count(), 3);
        QCOMPARE(m_events, 3);
        QVERIFY(dropped.isEmpty());
        return;
    }
    QCOMPARE(history, QStringList({"10.0.0.4", "10.0.0.1"}));
    QCOMPARE(today, history);
    // The report of nothing but the long record stores nothing and tells
    // nobody.
    QCOMPARE(stored.count(), 2);
    // Two and not three: the report with nothing left to store fires no event either.
    QCOMPARE(m_events, 2);
    // One line for each record dropped, naming the field; the line itself
    // stays short.
    QCOMPARE(dropped.size(), 2);
    for (const QString &line : dropped) {
        QVERIFY2(line.contains(field), qPrintable(line));
        // The offending text can have 60,000 characters, so a line under 300 shows that it is not
        // logged in full.
        QVERIFY2(line.size() < 300, qPrintable(QString::number(line.size())));
    }
}

void TstUdpReports::manyLargeReportsKeepTheFileSmall()
{
    // Records with every text as long as a line's may sensibly be, twenty
    // to a datagram.
    const auto largeRecord = [](int i) {
        Json r = record(QStringLiteral("10.2.%1.%2").arg(i / 250).arg(i % 250).toLatin1().constData(), 40000 + i % 500);
        // Puts the number of the record in front and pads to the length: record 7 at 120 is "7-"
        // and 118 times 'y'. The texts of different records therefore stay distinct.
        const auto text = [i](std::size_t length) {
            std::string t = std::to_string(i) + '-';
            t.resize(length, 'y');
            return t;
        };
        r["sn"] = text(120);
        r["server"] = text(250);
        r["state"] = text(120);
        r["city"] = text(120);
        r["area"] = text(120);
        r["isp"] = text(250);
        r["forward"] = text(250);
        r["username"] = text(250);
        r["name"] = text(250);
        r["session_id"] = text(250);
        return r;
    };
    // Together 120 * 20 = 2400 records, with close to 2000 characters of padded text in each.
    constexpr int kReports = 120;
    constexpr int kPerReport = 20;
    SocketUDPUtils &udp = SocketUDPUtils::instance();
    udp.waitUDPMsg();
    QSignalSpy stored(&udp, &SocketUDPUtils::reportStored);
    for (int n = 0; n < kReports; ++n) {
        Json data = Json::array();
        for (int i = 0; i < kPerReport; ++i)
            data.push_back(largeRecord(n * kPerReport + i));
        const QByteArray datagram = report(data);
        // Stays under the 65,507 bytes that one UDP datagram over IPv4 can carry.
        QVERIFY(datagram.size() < 65000);
        send(datagram);
        // Waits for each report before sending the next, since the system drops datagrams when the
        // receive buffer of the socket is full.
        QTRY_COMPARE(stored.count(), n + 1);
    }
    // The lists live in the database, not in the preference file.
    config::writeSettingsNow();
    // The padded texts of one list come to about 4.7 million characters, so a file under 100,000
    // bytes cannot hold either list.
    const qint64 size = QFileInfo(QSettings().fileName()).size();
    QVERIFY2(size < 100'000, qPrintable(QString::number(size)));

    // Every entry stays, the newest first, in both lists.
    const int last = kReports * kPerReport - 1;
    // The last record is number 2399, which gives 10.2.9.149.
    const QString newest = QStringLiteral("10.2.%1.%2").arg(last / 250).arg(last % 250);
    const QList<TodayListModel> history = qev::test::storedApiHistory().value_or(QList<TodayListModel>());
    const QList<TodayListModel> today = local_storage::getAPITodayList().value_or(QList<TodayListModel>());
    QCOMPARE(history.size(), kReports * kPerReport);
    // The addresses all differ, so the today list, which shows an IP once, has as many entries as
    // the history. Ports repeat after 500 records; that unbinds older entries but does not remove
    // them.
    QCOMPARE(today.size(), kReports * kPerReport);
    QCOMPARE(history.constFirst().ip, newest);
    QCOMPARE(today.constFirst().ip, newest);

    // Reports of ordinary lines are still taken.
    send(report(Json::array({record("10.0.0.1", 40001)})));
    // One more signal than before shows that the listener still works after the large reports.
    QTRY_COMPARE(stored.count(), kReports + 1);
    QCOMPARE(qev::test::storedApiHistory()->constFirst().ip, QStringLiteral("10.0.0.1"));
    QCOMPARE(local_storage::getAPITodayList()->constFirst().ip, QStringLiteral("10.0.0.1"));
}

QEV_TEST_MAIN(TstUdpReports)
#include "tst_udp_reports.moc"
