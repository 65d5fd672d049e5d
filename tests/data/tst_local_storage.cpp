/*
 * Runs the local_storage functions against the test settings and list store: the port table, the
 * today lists, the API history and the location tables. A typical test seeds state through ls::
 * calls or by writing raw text with QSettings, runs an operation, then checks the returned list
 * and often the stored rows too. Settings and the signed-in account are shared state, so init()
 * clears the settings before each test and cleanup() signs the account out. The current time is
 * passed in as kNow, which makes the one-day limits exact to the second.
 */
#include "data_fixtures.h"

#include "common/config.h"
#include "common/json_fields.h"
#include "store/list_database.h"
#include "store/local_storage.h"

#include <QSettings>

using namespace data_test;
namespace ls = local_storage;

namespace {

// Seconds, not milliseconds. Ages are made by subtracting from it, so kNow - 86400 is an entry
// exactly one day old.
constexpr qint64 kNow = 1'700'000'000;

// Keeps table order and duplicates, so comparing the result also catches a misplaced or repeated
// port.
QStringList ports(const QList<PortForwardModel> &table)
{
    QStringList out;
    for (const PortForwardModel &entry : table)
        out << entry.port;
    return out;
}

// "port=ip" for each bound entry, in table order.
QStringList bindings(const QList<PortForwardModel> &table)
{
    QStringList out;
    for (const PortForwardModel &entry : table) {
        // The check must come before the dereference, since bindIP is optional and a free entry
        // has none.
        if (entry.isBound())
            out << entry.port + u'=' + *entry.bindIP;
    }
    return out;
}

// Both ends are included: range(40000, 40009) gives ten ports. A last port below the first gives
// an empty list.
QStringList range(int first, int last)
{
    QStringList out;
    for (int port = first; port <= last; ++port)
        out << QString::number(port);
    return out;
}

using qev::test::storedRows;

// The empty default account stands for the lists kept while nobody is signed in.
bool isStored(const QString &table, const QString &account = {})
{
    return qev::test::storedListMarked(table, account);
}

// Goes to the stored rows directly, because ls::getPortForwardList() rebuilds an empty or broken
// table and would hide what was really stored. The rows are joined into one JSON list; no rows
// gives "[]", which reads as an empty table.
QList<PortForwardModel> storedTable()
{
    const std::optional<json_fields::Json> json =
        json_fields::parse(u'[' + storedRows(QStringLiteral("port_forward")).join(u',') + u']');
    return json ? json_fields::readList<PortForwardModel>(*json) : QList<PortForwardModel>();
}

// The second value is a count, not the last port: 40000 and 100 mean 40000 to 40099. Both are
// text, so a test can also store something that is not a number.
void setRange(const QString &begin, const QString &count)
{
    config::saveBeginPort(begin);
    config::savePortNum(count);
}

TodayListModel line(const QString &sn, qint64 bindTime = kNow, std::optional<int> port = std::nullopt)
{
    TodayListModel entry(sn, QStringLiteral("srv-") + sn, QStringLiteral("10.0.0.1"), QString::number(bindTime),
                         QStringLiteral("US"), QStringLiteral("CA"), QStringLiteral("LA"), QStringLiteral("90001"));
    entry.ping = QStringLiteral("57");
    entry.code = QStringLiteral("c");
    entry.isp = QStringLiteral("Comcast");
    entry.forward = QStringLiteral("f");
    entry.server_region = QStringLiteral("us-west");
    entry.status = QStringLiteral("Online");
    entry.port = port;
    // The number, its text form and the flag are set together, so that a line with a port looks
    // fully bound.
    if (port) {
        entry.BindPort = QString::number(*port);
        entry.isBind = true;
    }
    return entry;
}

// An unset list and an empty one both come out empty here. Tests that care about the difference
// check the optional itself as well.
QStringList sns(const std::optional<QList<TodayListModel>> &list)
{
    QStringList out;
    for (const TodayListModel &entry : list.value_or(QList<TodayListModel>()))
        out << entry.sn;
    return out;
}

} // namespace

// Qt Test calls the private slots in the order declared, and a slot ending in _data supplies the
// rows for the test of the same name. No test may rely on what an earlier one stored.
class TstLocalStorage : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test and every data row, so each row of the default table test starts
    // without a stored table.
    void init() { qev::test::clearSettings(); }
    // Done here and not at the end of a test, because a failed QCOMPARE returns at once and would
    // leave the account signed in for the next test.
    void cleanup() { config::saveLoginModel(std::nullopt); }

    void defaultTableFromTheRange_data();
    void defaultTableFromTheRange();
    void emptyOrBrokenTableIsRebuilt();
    void bindingMovesAnIpToItsNewPort();
    void bindingAPortMissingFromTheTable();
    void freeingPorts();
    void rangeMoveKeepsBoundEntries();
    void rangeWithLastBelowFirst();
    void setPortDropsFreeEntriesOutsideTheRange();
    void unreadableEntryIsSkipped();

    void todayListsArePerAccount();
    void storedEntriesReadBackWhole();
    void readersKeepEntriesYoungerThanADay();
    void cleanUpRemovesEntriesOlderThanADay();
    void apiTodayListUnbindsTheOlderHolder();
    void apiHistoryTakesEachEntryFirst();
    void badStoredRecordIsSkipped();

    void locationTables();
};

void TstLocalStorage::defaultTableFromTheRange_data()
{
    QTest::addColumn<QString>("begin");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QStringList>("expected");
    // Null texts mean that no range is stored at all. The last row stores one that cannot be read
    // as numbers, and both must end at the same default of 50 ports from 30000.
    QTest::newRow("no range stored") << QString() << QString() << range(30000, 30049);
    QTest::newRow("stored range") << "40000" << "100" << range(40000, 40099);
    QTest::newRow("range not decimal") << "forty" << "x" << range(30000, 30049);
}

void TstLocalStorage::defaultTableFromTheRange()
{
    QFETCH(QString, begin);
    QFETCH(QString, count);
    QFETCH(QStringList, expected);
    // A null begin marks the row that must leave the settings untouched, so the test is isNull()
    // and not a comparison of the text.
    if (!begin.isNull())
        setRange(begin, count);
    const QList<PortForwardModel> table = ls::getPortForwardList();
    QCOMPARE(ports(table), expected);
    QCOMPARE(bindings(table), QStringList());
    // Compares the whole entry, so a stray type, city or attached line would fail here even when
    // bindIP is unset.
    QCOMPARE(table.first(), PortForwardModel::freePort(expected.first()));
    // The first read has a side effect: it stores the table it has just built.
    QCOMPARE(storedTable(), table);
}

void TstLocalStorage::emptyOrBrokenTableIsRebuilt()
{
    setRange(QStringLiteral("40000"), QStringLiteral("10"));
    // Three ways to end up without a usable entry: an empty list, text that does not parse, and a
    // list whose only record lacks its port. In each case the read builds the range again.
    for (const char *stored : {"[]", "{broken", "[{\"type\":0}]"}) {
        QSettings().setValue("PortForwardListData", stored);
        QCOMPARE(ports(ls::getPortForwardList()), range(40000, 40009));
        // The rebuilt table must replace the bad one in the store, not just be returned.
        QCOMPARE(ports(storedTable()), range(40000, 40009));
    }

    // The binding operation rebuilds an empty table too, and then binds.
    QSettings().setValue("PortForwardListData", "[]");
    const QList<PortForwardModel> table =
        ls::updatePortForwardList(1, QStringLiteral("40003"), QStringLiteral("1.2.3.4"), QStringLiteral("LA"),
                                  QStringLiteral("US"));
    QCOMPARE(ports(table), range(40000, 40009));
    QCOMPARE(bindings(table), QStringList({"40003=1.2.3.4"}));
    QCOMPARE(storedTable(), table);
}

void TstLocalStorage::bindingMovesAnIpToItsNewPort()
{
    setRange(QStringLiteral("40000"), QStringLiteral("100"));
    // Nothing stored yet: the whole range is built with the port bound.
    LineModel source;
    source.ip = QStringLiteral("1.2.3.4");
    source.sn = QStringLiteral("S1");
    QList<PortForwardModel> table = ls::updatePortForwardList(1, QStringLiteral("40001"), QStringLiteral("1.2.3.4"),
                                                              QStringLiteral("LA"), QStringLiteral("US"),
                                                              {.lineModel = source});
    // With a range from 40000, index n holds port 40000 + n; the at(1) and at(3) checks below rely
    // on this.
    QCOMPARE(table.size(), 100);
    QCOMPARE(bindings(table), QStringList({"40001=1.2.3.4"}));
    QCOMPARE(table.at(1).type, std::optional(1));
    QCOMPARE(table.at(1).lineModel, std::optional(source));
    QCOMPARE(table.at(1).Country, std::optional(QStringLiteral("US")));

    // A second IP is bound as a witness: the later move may free only the port of the IP that
    // moves.
    ls::updatePortForwardList(3, QStringLiteral("40005"), QStringLiteral("5.6.7.8"), {}, {});
    FavoriteListModel favourite;
    favourite.ip = QStringLiteral("1.2.3.4");
    table = ls::updatePortForwardList(3, QStringLiteral("40003"), QStringLiteral("1.2.3.4"), QStringLiteral("SF"),
                                      QStringLiteral("US"), {.favoriteListModel = favourite});
    QCOMPARE(ports(table), range(40000, 40099));
    QCOMPARE(bindings(table), QStringList({"40003=1.2.3.4", "40005=5.6.7.8"}));
    // The old port loses everything, including its type, city, country and attached line, not only
    // the IP.
    QCOMPARE(table.at(1), PortForwardModel::freePort(QStringLiteral("40001")));
    QCOMPARE(table.at(3).favoriteListModel, std::optional(favourite));
    // The record attached to a port comes from the call that binds it. The line given with 40001
    // does not travel with the IP to 40003.
    QVERIFY(!table.at(3).lineModel);

    // Binding the IP again to the port that holds it keeps it bound there.
    table = ls::updatePortForwardList(3, QStringLiteral("40003"), QStringLiteral("1.2.3.4"), {}, {});
    QCOMPARE(bindings(table), QStringList({"40003=1.2.3.4", "40005=5.6.7.8"}));
    QCOMPARE(storedTable(), table);
}

void TstLocalStorage::bindingAPortMissingFromTheTable()
{
    setRange(QStringLiteral("40000"), QStringLiteral("3"));
    // Stores the table 40000 to 40002 first, so that the next call meets an existing table without
    // port 45000 instead of building one.
    ls::getPortForwardList();
    QList<PortForwardModel> table =
        ls::updatePortForwardList(2, QStringLiteral("45000"), QStringLiteral("9.9.9.9"), {}, {});
    // A bound port outside the range is added as an extra entry, and the default ports stay.
    QCOMPARE(ports(table), QStringList({"40000", "40001", "40002", "45000"}));
    QCOMPARE(bindings(table), QStringList({"45000=9.9.9.9"}));
    // Freeing a port the table lacks adds nothing.
    table = ls::updatePortForwardList(0, QStringLiteral("46000"), std::nullopt, {}, {});
    QCOMPARE(ports(table), QStringList({"40000", "40001", "40002", "45000"}));
}

// Three ports are bound under different types, 1, 2 and 4, to show that freeing does not depend on
// the type. The single-port calls must leave the other bindings alone, and the last one frees the
// whole table.
void TstLocalStorage::freeingPorts()
{
    setRange(QStringLiteral("40000"), QStringLiteral("5"));
    ls::updatePortForwardList(1, QStringLiteral("40000"), QStringLiteral("1.1.1.1"), {}, {});
    ls::updatePortForwardList(2, QStringLiteral("40001"), QStringLiteral("2.2.2.2"), {}, {});
    ls::updatePortForwardList(4, QStringLiteral("40002"), QStringLiteral("3.3.3.3"), {}, {});

    // Type 0 without an IP frees that port only.
    QList<PortForwardModel> table = ls::updatePortForwardList(0, QStringLiteral("40001"), std::nullopt, {}, {});
    QCOMPARE(bindings(table), QStringList({"40000=1.1.1.1", "40002=3.3.3.3"}));
    QCOMPARE(table.at(1), PortForwardModel::freePort(QStringLiteral("40001")));

    // Has the same effect as the type 0 update above, given only the port.
    table = ls::freePortForward(QStringLiteral("40002"));
    QCOMPARE(bindings(table), QStringList({"40000=1.1.1.1"}));

    table = ls::freePortForwardList();
    // Freeing everything clears the bindings but removes no entry, so the table keeps its five
    // ports.
    QCOMPARE(ports(table), range(40000, 40004));
    QCOMPARE(bindings(table), QStringList());
    QCOMPARE(storedTable(), table);

    // With nothing stored, both give the free default table.
    ls::clearStoredLists();
    QCOMPARE(ports(ls::freePortForward(QStringLiteral("40002"))), range(40000, 40004));
    // Cleared again so that the second call also starts with nothing stored, whatever the first
    // one left.
    ls::clearStoredLists();
    QCOMPARE(ports(ls::freePortForwardList()), range(40000, 40004));
}

// The old range is 39990 to 40009. On the move to 40000 to 40099, the free ports below 40000 go,
// bound 39995 stays although it is outside, and 40007 keeps its binding inside the new range.
void TstLocalStorage::rangeMoveKeepsBoundEntries()
{
    setRange(QStringLiteral("39990"), QStringLiteral("20"));
    ls::updatePortForwardList(1, QStringLiteral("39995"), QStringLiteral("1.1.1.1"), {}, {});
    ls::updatePortForwardList(2, QStringLiteral("40007"), QStringLiteral("2.2.2.2"), {}, {});

    // Takes the first and last port, both included, unlike the stored setting, which is a first
    // port and a count.
    const QList<PortForwardModel> table = ls::updateBeginPortAndEndPort(40000, 40099);
    QCOMPARE(ports(table), QStringList({"39995"}) + range(40000, 40099));
    QCOMPARE(bindings(table), QStringList({"39995=1.1.1.1", "40007=2.2.2.2"}));
    // 39995 takes index 0 and 40000 index 1, so 40007 is at index 8. Its type must survive the
    // move as well as its IP.
    QCOMPARE(table.at(8).type, std::optional(2));
    QCOMPARE(storedTable(), table);
}

void TstLocalStorage::rangeWithLastBelowFirst()
{
    setRange(QStringLiteral("40000"), QStringLiteral("5"));
    ls::updatePortForwardList(1, QStringLiteral("40003"), QStringLiteral("1.1.1.1"), {}, {});
    // No port lies in a range that ends before it begins, so only the bound entry is left. The
    // result is not replaced by a default table.
    const QList<PortForwardModel> table = ls::updateBeginPortAndEndPort(40010, 40000);
    QCOMPARE(ports(table), QStringList({"40003"}));

    // With nothing stored, the new range is built free.
    ls::clearStoredLists();
    // The arguments win over the stored range of 40000 and five ports.
    QCOMPARE(ports(ls::updateBeginPortAndEndPort(50000, 50002)), range(50000, 50002));
}

void TstLocalStorage::setPortDropsFreeEntriesOutsideTheRange()
{
    setRange(QStringLiteral("30000"), QStringLiteral("50"));
    ls::updatePortForwardList(1, QStringLiteral("30010"), QStringLiteral("1.1.1.1"), {}, {});
    setRange(QStringLiteral("40000"), QStringLiteral("100"));
    // Changing the stored range does not touch the table; this call applies it. It only removes:
    // the 49 free ports of the old range go, bound 30010 stays, and no port of the new range is
    // added.
    QList<PortForwardModel> table = ls::updateSetPort();
    QCOMPARE(ports(table), QStringList({"30010"}));
    QCOMPARE(bindings(table), QStringList({"30010=1.1.1.1"}));

    // Entries inside the range stay, whether bound or not.
    ls::updateBeginPortAndEndPort(40000, 40002);
    // The stored range still runs to 40099, yet 40003 and above are not filled in. Only the ports
    // already in the table are kept.
    table = ls::updateSetPort();
    QCOMPARE(ports(table), QStringList({"30010", "40000", "40001", "40002"}));

    ls::clearStoredLists();
    // Clearing the lists leaves the range setting in place, so the new table is built from 40000
    // and 100.
    QCOMPARE(ports(ls::updateSetPort()), range(40000, 40099));
}

void TstLocalStorage::unreadableEntryIsSkipped()
{
    QSettings().setValue("PortForwardListData",
                         R"([{"type":0,"port":"40000"},{"type":1},{"type":1,"port":"40002","bindIP":"1.1.1.1"}])");
    const QList<PortForwardModel> table = ls::getPortForwardList();
    // The record without a port is dropped, and the others still count as a usable table. No
    // rebuild takes place, so 40001 is not filled in.
    QCOMPARE(ports(table), QStringList({"40000", "40002"}));
    QCOMPARE(bindings(table), QStringList({"40002=1.1.1.1"}));
}

void TstLocalStorage::todayListsArePerAccount()
{
    // Unset is not the same as empty: a list that was never stored gives no value.
    QVERIFY(!ls::getTodayList(kNow));
    QVERIFY(!ls::getAPITodayList(kNow));
    QVERIFY(!qev::test::storedApiHistory());

    ls::addTodayList(line("anonymous"), kNow);
    QVERIFY(isStored(QStringLiteral("today_list")));

    // The list calls take no account. They use whoever is signed in at that moment, so the login
    // has to be saved before the adds below.
    config::saveLoginModel(sampleLogin(QStringLiteral("alice")));
    QVERIFY(!ls::getTodayList(kNow));
    ls::addTodayList(line("a1"), kNow);
    ls::addTodayList(line("a2"), kNow);
    ls::addAPITodayList(line("api1"), std::nullopt, kNow);
    ls::addApiHistoryList({line("h1")});
    // Adding puts the newest entry first. Both lines have the same IP and both stay, as this list
    // does not hide older lines of an IP.
    QCOMPARE(sns(ls::getTodayList(kNow)), QStringList({"a2", "a1"}));
    QVERIFY(isStored(QStringLiteral("today_list"), QStringLiteral("alice")));
    QVERIFY(isStored(QStringLiteral("api_today_list"), QStringLiteral("alice")));

    // The API history is shared by every account.
    config::saveLoginModel(sampleLogin(QStringLiteral("bob")));
    QVERIFY(!ls::getTodayList(kNow));
    QVERIFY(!ls::getAPITodayList(kNow));
    QCOMPARE(sns(qev::test::storedApiHistory()), QStringList({"h1"}));

    config::saveLoginModel(std::nullopt);
    // The list made before the first login is still there and has gained nothing from alice.
    QCOMPARE(sns(ls::getTodayList(kNow)), QStringList({"anonymous"}));

    // An update replaces the whole list and keeps the given order, whereas an add puts its entry
    // in front.
    ls::updateTodayList({line("x"), line("y")});
    QCOMPARE(sns(ls::getTodayList(kNow)), QStringList({"x", "y"}));
    ls::updateAPITodayList({line("z")});
    QCOMPARE(sns(ls::getAPITodayList(kNow)), QStringList({"z"}));
    ls::updateApiHistoryList({});
    QCOMPARE(sns(qev::test::storedApiHistory()), QStringList());
    // Needed next to the line above, since sns() gives the same result for an unset history.
    // Storing an empty list leaves it set.
    QVERIFY(qev::test::storedApiHistory());
}

void TstLocalStorage::storedEntriesReadBackWhole()
{
    // Given a port so that the port, BindPort and isBind fields take part in the comparison too.
    const TodayListModel entry = line("whole", kNow, 40010);
    ls::addTodayList(entry, kNow);
    QCOMPARE(ls::getTodayList(kNow), std::optional(QList<TodayListModel>({entry})));
    const QString stored = storedRows(QStringLiteral("today_list")).join(u',');
    // The stored key for ping ends in a comma, and the model has to read that key back. Entries
    // already stored use it.
    QVERIFY(stored.contains(QStringLiteral(R"("ping,":"57")")));
    QVERIFY(stored.contains(QStringLiteral(R"("server_region":"us-west")")));
}

// Of the five entries, the one aged 86399 seconds is kept and the one aged exactly 86400 is not.
// One from the future has a negative age and counts as young, and one without a readable time is
// left out.
void TstLocalStorage::readersKeepEntriesYoungerThanADay()
{
    TodayListModel broken = line("broken");
    broken.bind_time = QStringLiteral("null");
    ls::updateTodayList({line("now"), line("86399", kNow - 86399), line("86400", kNow - 86400), broken,
                         line("future", kNow + 60)});
    ls::updateAPITodayList({line("86400", kNow - 86400), line("86399", kNow - 86399), broken});
    QCOMPARE(sns(ls::getTodayList(kNow)), QStringList({"now", "86399", "future"}));
    QCOMPARE(sns(ls::getAPITodayList(kNow)), QStringList({"86399"}));
    // Reading changes nothing stored.
    ls::updateApiHistoryList({line("86401", kNow - 86401)});
    // The history is read without an age limit, so an entry older than a day still shows.
    QCOMPARE(sns(qev::test::storedApiHistory()), QStringList({"86401"}));
    // Counts the key of each stored row: all five are still there, although the reader returned
    // three.
    QCOMPARE(storedRows(QStringLiteral("today_list")).join(u',').count(QStringLiteral("\"sn\"")), 5);
}

// The limit for removal is one second later than the one for reading. An entry aged exactly 86400
// seconds is hidden from readers but not removed.
void TstLocalStorage::cleanUpRemovesEntriesOlderThanADay()
{
    TodayListModel broken = line("broken");
    // Only plain whole seconds count as a time; this form is treated like a missing one, so the
    // entry is removed.
    broken.bind_time = QStringLiteral("1.7e9");
    QList<TodayListModel> list = {line("86400", kNow - 86400), line("86401", kNow - 86401), broken, line("now")};
    // Shortens the caller's list in place and also stores the result as the API today list, which
    // the reads below rely on.
    ls::removeAPIMoreThan24(list, kNow);
    QCOMPARE(sns(list), QStringList({"86400", "now"}));
    QCOMPARE(sns(ls::getAPITodayList(kNow + 1)), QStringList({"now"}));
    // One second before kNow the first entry is 86399 seconds old and shows again, which proves
    // that it was stored and only hidden by the reader.
    QCOMPARE(sns(ls::getAPITodayList(kNow - 1)), QStringList({"86400", "now"}));
}

void TstLocalStorage::apiTodayListUnbindsTheOlderHolder()
{
    // Each line its own exit IP.
    const auto from = [](TodayListModel entry, const QString &ip) {
        // Lines of one IP hide each other in the API list, so without separate IPs the entry "old"
        // would be missing from the checks below.
        entry.ip = ip;
        return entry;
    };
    ls::addAPITodayList(from(line("old", kNow, 40010), "10.0.0.1"), 40010, kNow);
    ls::addAPITodayList(from(line("other", kNow, 40011), "10.0.0.2"), 40011, kNow);
    ls::addAPITodayList(from(line("new", kNow, 40010), "10.0.0.3"), 40010, kNow);
    const QList<TodayListModel> list = ls::getAPITodayList(kNow).value_or(QList<TodayListModel>());
    QCOMPARE(sns(list), QStringList({"new", "other", "old"}));
    QCOMPARE(list.at(0).BindPort, std::optional(QStringLiteral("40010")));
    QCOMPARE(list.at(1).BindPort, std::optional(QStringLiteral("40011")));
    // The older holder of 40010 gets cleared values, with port 0 and isBind false, and not unset
    // fields. The entry on 40011 is untouched.
    QCOMPARE(list.at(2).BindPort, std::optional(QString(QLatin1String(""))));
    QCOMPARE(list.at(2).port, std::optional(0));
    QCOMPARE(list.at(2).isBind, std::optional(false));

    // An entry without a port unbinds the older ones without a port.
    ls::updateAPITodayList({from(line("portless"), "10.0.0.4")});
    ls::addAPITodayList(from(line("next"), "10.0.0.5"), std::nullopt, kNow);
    const QList<TodayListModel> after = ls::getAPITodayList(kNow).value_or(QList<TodayListModel>());
    QCOMPARE(after.at(1).port, std::optional(0));
    QCOMPARE(after.at(1).BindPort, std::optional(QString(QLatin1String(""))));

    // A newer line of an IP hides its older one (whose row stays), in this
    // run and the next.
    ls::addAPITodayList(from(line("again", kNow, 40012), "10.0.0.4"), 40012, kNow);
    QCOMPARE(sns(ls::getAPITodayList(kNow)), QStringList({"again", "next"}));
    QCOMPARE(storedRows(QStringLiteral("api_today_list"), config::accountName()).size(), 3);
    qev::test::reopenLists();
    QCOMPARE(sns(ls::getAPITodayList(kNow)), QStringList({"again", "next"}));
}

void TstLocalStorage::apiHistoryTakesEachEntryFirst()
{
    ls::addApiHistoryList({line("X")});
    ls::addApiHistoryList({line("A"), line("B")});
    // The entries of one call are put in front one after another: A goes before X, then B before
    // A. A list passed in therefore ends up reversed.
    QCOMPARE(sns(qev::test::storedApiHistory()), QStringList({"B", "A", "X"}));
}

void TstLocalStorage::badStoredRecordIsSkipped()
{
    // The stored list holds an object without its required fields, a good record and a bare
    // number. Only the good one may be read.
    QSettings().setValue("TodayListData", QStringLiteral(R"([{"sn":"no server"},%1,7])")
                                              .arg(json_fields::dump(line("good").toJson())));
    QCOMPARE(sns(ls::getTodayList(kNow)), QStringList({"good"}));
    ls::addTodayList(line("added"), kNow);
    // The add must keep the readable part of the old list, not start again because of the bad
    // records.
    QCOMPARE(sns(ls::getTodayList(kNow)), QStringList({"added", "good"}));

    // A stored text that is not a list reads as unset, and the next add
    // starts a new list.
    QSettings().setValue("kAPITodayList", "{not json");
    QVERIFY(!ls::getAPITodayList(kNow));
    ls::addAPITodayList(line("fresh"), std::nullopt, kNow);
    QCOMPARE(sns(ls::getAPITodayList(kNow)), QStringList({"fresh"}));
}

void TstLocalStorage::locationTables()
{
    QVERIFY(!ls::getAreaJsonList());
    QVERIFY(!ls::getIspJsonMap());
    QVERIFY(!ls::getPostalJsonMap());

    ls::saveAreaJson(*json_fields::parse(
        R"([{"code":"US","name":"United States","state_list":[{"code":"CA","name":"California"}]},{"code":"XX"}])"));
    const std::optional<QList<CountryModel>> countries = ls::getAreaJsonList();
    QVERIFY(countries);
    // The second country has no name, so it is skipped without losing the first.
    QCOMPARE(countries->size(), 1);
    QCOMPARE(countries->at(0).state_list.at(0).name, QStringLiteral("California"));

    // Countries keep their stored order; an entry that is not a list is skipped.
    ls::saveIspJson(*json_fields::parse(
        R"({"US":[{"code":"7922","name":"Comcast"},{"code":5}],"CA":[],"ZZ":"none","BR":[{"code":"28573","name":"Claro"}]})"));
    // The result is a sequence of pairs, not a sorted map, so US, CA, BR stay in stored order. CA
    // keeps its empty list, ZZ goes because its value is a text, and US loses the record whose
    // code is a number.
    const std::optional<ls::CountryTable<IspModel>> isps = ls::getIspJsonMap();
    QVERIFY(isps);
    QStringList codes;
    for (const auto &[country, list] : *isps)
        codes << country + u':' + QString::number(list.size());
    QCOMPARE(codes, QStringList({"US:1", "CA:0", "BR:1"}));
    QCOMPARE(isps->at(0).second.at(0).name, QStringLiteral("Comcast"));

    QSettings().setValue("postal_json", R"({"US":[{"name":"90001"},{"name":"10001"}]})");
    const std::optional<ls::CountryTable<PostalModel>> postals = ls::getPostalJsonMap();
    QVERIFY(postals);
    // Postal codes keep their stored order too: 10001 comes second, as written.
    QCOMPARE(postals->at(0).second.at(1).name, QStringLiteral("10001"));
}

// The Q_OBJECT class is defined in a .cpp, so the moc output has to be included after it.
QEV_TEST_MAIN(TstLocalStorage)
#include "tst_local_storage.moc"
