#include "data_fixtures.h"
#include "insert_log.h"
#include "test_env.h"
#include "toast_log.h"

#include "common/app_settings.h"
#include "common/config.h"
#include "common/json_fields.h"
#include "common/macro.h"
#include "lang/translation_mgr.h"
#include "utils/feedback_overlay.h"
#include "store/history_list_model.h"
#include "store/list_database.h"
#include "store/local_storage.h"
#include "utils/socket_udp_utils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QSqlDatabase>
#include <QProcess>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QUdpSocket>

#include <unistd.h>

#include <atomic>
#include <functional>

using qev::test::ConsoleLines;
using qev::test::ToastLog;

namespace {

QString settingsPath()
{
    static const QString path = config::settings().fileName();
    return path;
}

// The database's path, taken once: asking a closed database for it would
// open it.
QString databasePath()
{
    static const QString path = ListDatabase::instance().path();
    return path;
}

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool putBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size() && file.flush()
           && file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime);
}

// The end of a run: what waits is written, the database closed, the
// settings object ended.
void endRun()
{
    local_storage::closeDatabase();  // opened anew by the next start's waitReady
    config::writeSettingsNow();
    delete &config::settings();
}

void removeDatabaseFiles(const QString &path)
{
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(path + suffix);
}

QStringList filesLike(const QString &path, const QString &pattern)
{
    return QFileInfo(path).absoluteDir().entryList({pattern}, QDir::Files, QDir::Name);
}

QString besides(const QString &path, const QString &name) { return QFileInfo(path).absolutePath() + u'/' + name; }

void removeFilesLike(const QString &path, const QString &pattern)
{
    for (const QString &name : filesLike(path, pattern))
        QFile::remove(besides(path, name));
}

// The bytes this process has handed to write(2) so far.
qint64 bytesWritten()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n')) {
        if (line.startsWith("wchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return -1;
}

// One bind time for the whole run: the same entry made twice is the same.
QString startTime()
{
    static const QString time = QString::number(QDateTime::currentSecsSinceEpoch());
    return time;
}

TodayListModel line(int i, const QString &bindTime = startTime())
{
    TodayListModel entry(QStringLiteral("c24tMTIzNDU2Nzg5MGFiY2RlZmdoaWprbG1ub3Bx%1").arg(i),
                         QStringLiteral("eGx5VnlSJRYuJlVMflpwQykidFhTUlFSVFRWXVhdWVRdERAMHBxIAhAIBxsACA=="),
                         QStringLiteral("203.0.%1.%2").arg(i / 250 % 250).arg(i % 250), bindTime,
                         QStringLiteral("US"), QStringLiteral("WA"), QStringLiteral("Seattle"),
                         QStringLiteral("98101"));
    entry.isp = QStringLiteral("AS7922");
    entry.port = 40000 + i % 100;
    entry.status = QStringLiteral("Online");
    return entry;
}

QList<TodayListModel> lines(int from, int count)
{
    QList<TodayListModel> list;
    for (int i = from; i < from + count; ++i)
        list.append(line(i));
    return list;
}

// A core report of `count` records, {code: 0, data: [...]}.
QByteArray report(int from, int count)
{
    json_fields::Json data = json_fields::Json::array();
    for (const TodayListModel &entry : lines(from, count))
        data.push_back(entry.toJson());
    return QByteArray::fromStdString(json_fields::Json{{"code", 0}, {"data", data}}.dump());
}

QString arrayText(const QList<TodayListModel> &list)
{
    json_fields::Json array = json_fields::Json::array();
    for (const TodayListModel &entry : list)
        array.push_back(entry.toJson());
    return json_fields::dump(array);
}

int historySize() { return int(qev::test::storedApiHistory().value_or(QList<TodayListModel>()).size()); }

// Runs SQL on the database file from outside the program (a damaged row).
bool execOutside(const QString &path, const QString &sql)
{
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("outside"));
        db.setDatabaseName(path);
        ok = db.open() && QSqlQuery(db).exec(sql);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("outside"));
    return ok;
}

// Another program that holds the database file: nothing else reads or
// writes it until it lets go.
class OtherHolder
{
public:
    explicit OtherHolder(const QString &path)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kName);
        db.setDatabaseName(path);
        m_holds = db.open() && QSqlQuery(db).exec(QStringLiteral("PRAGMA locking_mode=EXCLUSIVE"))
                  && QSqlQuery(db).exec(QStringLiteral("BEGIN EXCLUSIVE"))
                  && QSqlQuery(db).exec(QStringLiteral("INSERT OR REPLACE INTO texts (name, value) VALUES ('x', 'y')"));
    }
    ~OtherHolder() { letGo(); }
    bool holds() const { return m_holds; }
    void letGo()
    {
        if (!QSqlDatabase::contains(kName))
            return;
        {
            QSqlDatabase db = QSqlDatabase::database(kName, false);
            QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            db.close();
        }
        QSqlDatabase::removeDatabase(kName);
    }

private:
    static constexpr auto kName = "another program";
    bool m_holds = false;
};

// The SN texts of a list of stored rows, front first.
QStringList snsOf(const QStringList &rows)
{
    QStringList sns;
    for (const QString &row : rows)
        sns << TodayListModel::fromJson(json_fields::parse(row).value()).value_or(TodayListModel()).sn;
    return sns;
}
QStringList snsOf(const QList<TodayListModel> &list)
{
    QStringList sns;
    for (const TodayListModel &entry : list)
        sns << entry.sn;
    return sns;
}
// The SN texts of lines(from, count), in that order or, with `newestFirst`,
// as a list that puts each first shows them.
QStringList snsOfLines(int from, int count, bool newestFirst = false)
{
    QStringList sns = snsOf(lines(from, count));
    if (newestFirst)
        std::reverse(sns.begin(), sns.end());
    return sns;
}

} // namespace

using Damage = std::function<QByteArray(const QByteArray &)>;
Q_DECLARE_METATYPE(Damage)

namespace {
// A list kept per account: its table, its key in an earlier version's
// preference file (followed by the account) and the signed-in account's
// readers and writers.
struct AccountList
{
    QString table;
    QString fileKey;
    std::function<std::optional<QList<TodayListModel>>()> read;
    std::function<void(const QList<TodayListModel> &)> replace;
    std::function<void(const TodayListModel &)> add;
};

// A step of a change of one account's list, given the places of every row
// of the table, whichever account holds them.
using AccountStep = std::function<ListDatabase::Step(const QString &table, const QString &account,
                                                     const QList<qint64> &everyPlace)>;
using PlacedRows = QList<std::pair<qint64, QString>>;
} // namespace
Q_DECLARE_METATYPE(AccountList)
Q_DECLARE_METATYPE(AccountStep)

class TstListDatabase : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        settingsPath();
        databasePath();
        SocketUDPUtils::instance().setOwnAddresses(QList<QHostAddress>());
    }
    void init()
    {
        qev::test::clearSettings();
        QVERIFY(local_storage::writeListsNow());
    }
    void cleanup()
    {
        ListDatabase::instance().holdWriterInTransaction({});
        removeFilesLike(databasePath(), ListDatabase::damagedCopyPattern(databasePath()));
        removeFilesLike(settingsPath(), AppSettings::damagedCopyPattern(settingsPath()));
        QFile::remove(settingsPath() + QStringLiteral(".before-lists"));
        config::saveLoginModel(std::nullopt);
    }

    void reportWritesItsRowsOnly();
    void windowDoesNotWaitForALongWrite();
    void unchangedStoreWritesNothing();
    void fileListsMoveOnce();
    void damagedDatabaseIsCopiedAsideAndSaid_data();
    void damagedDatabaseIsCopiedAsideAndSaid();
    void unreadableRowIsDamage();
    void badChangeIsDroppedAlone();
    void reportDoesNotReadALongHistory();
    void historyIsReadAPageAtATime();
    void historyAnnouncesTheRowsItTakes();
    void oneAccountsListChangesLeaveTheOthers_data();
    void oneAccountsListChangesLeaveTheOthers();
    void aStepOnOneAccountLeavesTheOthersRows_data();
    void aStepOnOneAccountLeavesTheOthersRows();
    void aFileReadableOnlyLaterKeepsEveryRowAndChange();
    void aReadOnlyFolderShowsTheRowsOfItsWal();
    void reportsWhileTheDatabaseIsHeldAreAllStored();
    void aWaitingChangeStaysItsAccountsAndOutlivesTheQuit_data();
    void aWaitingChangeStaysItsAccountsAndOutlivesTheQuit();
    void anotherWriterNeverMakesAChangeDrop();
    void theApiTodayListHoldsEachIpOnce();
};

void TstListDatabase::reportWritesItsRowsOnly()
{
    // A long history, written and folded back into the database file.
    local_storage::updateApiHistoryList(lines(100000, 5000));
    QVERIFY(local_storage::writeListsNow());
    ListDatabase::instance().checkpoint();
    const qint64 stored = QFileInfo(databasePath()).size();
    QVERIFY(stored > 2'000'000);

    const qint64 before = bytesWritten();
    QVERIFY(before >= 0);
    SocketUDPUtils::instance().handleReport(report(0, 100));
    QVERIFY(local_storage::writeListsNow());
    const qint64 written = bytesWritten() - before;

    // The report's rows and the pages around them, not the history again.
    QVERIFY2(written < stored / 4, qPrintable(QStringLiteral("%1 bytes written for a report over %2 stored")
                                                   .arg(written)
                                                   .arg(stored)));
    QCOMPARE(historySize(), 5100);
    qev::test::reopenLists();
    const QList<TodayListModel> history = qev::test::storedApiHistory().value_or(QList<TodayListModel>());
    QCOMPARE(history.size(), 5100);
    QCOMPARE(history.first().sn, line(99).sn);
    QCOMPARE(history.at(100).sn, line(100000).sn);
    QCOMPARE(history.last().sn, line(104999).sn);
}

void TstListDatabase::windowDoesNotWaitForALongWrite()
{
    local_storage::saveIspJson(json_fields::Json{{"US", {{{"code", "AS1"}}}}});
    local_storage::updateTodayList(lines(0, 20));
    QVERIFY(local_storage::writeListsNow());
    // The next start reads the ISP table from the file.
    qev::test::reopenLists();
    local_storage::getTodayList();

    // The writer is held inside its transaction until the test lets it go
    // (or, should the window wait for it, until a long time-out).
    QSemaphore entered;
    QSemaphore release;
    std::atomic<bool> letGo{false};
    ListDatabase::instance().holdWriterInTransaction([&] {
        entered.release();
        release.tryAcquire(1, 60000);
        letGo = true;
    });
    local_storage::addTodayList(line(500));
    QVERIFY(entered.tryAcquire(1, 30000));

    // Reads from memory and from the database, and more changes: none of
    // them waits for the writer.
    QCOMPARE(local_storage::getTodayList().value_or(QList<TodayListModel>()).size(), 21);
    QCOMPARE(local_storage::getIspJsonMap().value_or(local_storage::CountryTable<IspModel>()).size(), 1);
    local_storage::addTodayList(line(501));
    SocketUDPUtils::instance().handleReport(report(600, 100));
    QCOMPARE(local_storage::apiHistoryCount(), 100);
    config::saveEXNum(500);
    QCOMPARE(config::getEXNum(), 500);
    QVERIFY(!letGo);

    ListDatabase::instance().holdWriterInTransaction({});
    release.release();
    QVERIFY(local_storage::writeListsNow());
    qev::test::reopenLists();
    QCOMPARE(local_storage::getTodayList().value_or(QList<TodayListModel>()).size(), 22);
    QCOMPARE(historySize(), 100);
}

void TstListDatabase::unchangedStoreWritesNothing()
{
    // What a press of a list tab stores: the lists it fetched and the
    // settings it shows.
    const auto press = [] {
        local_storage::updateTodayList(lines(0, 30));
        local_storage::updateAPITodayList(lines(100, 30));
        local_storage::getPortForwardList();
        local_storage::saveAreaJson(json_fields::Json::array({{{"code", "US"}, {"name", "United States"}}}));
        config::saveEXNum(100);
        config::saveLimitCountry(QStringLiteral("US,GB"));
        config::saveAutoRefreshModel(AutoRefreshModel{});
    };
    press();
    QVERIFY(local_storage::writeListsNow());
    config::writeSettingsNow();
    const quint64 transactions = ListDatabase::instance().committed();

    press();
    auto &settings = static_cast<AppSettings &>(config::settings());
    QVERIFY(!settings.writePending());
    QVERIFY(local_storage::writeListsNow());
    QCOMPARE(ListDatabase::instance().committed(), transactions);

    // A change is still written.
    config::saveEXNum(200);
    QVERIFY(settings.writePending());
    local_storage::addTodayList(line(7));
    QVERIFY(local_storage::writeListsNow());
    QCOMPARE(ListDatabase::instance().committed(), transactions + 1);
}

void TstListDatabase::fileListsMoveOnce()
{
    // A preference file as the version before wrote it: the small settings
    // and the lists side by side.
    const QList<TodayListModel> history = lines(0, 10);
    const QList<TodayListModel> today = lines(20, 3);
    const QList<TodayListModel> apiToday = lines(30, 4);
    const QString area = QStringLiteral(R"([{"code":"US","name":"United States"}])");
    const QString ports = json_fields::dump(json_fields::Json::array(
        {PortForwardModel::freePort(QStringLiteral("40000")).toJson(),
         PortForwardModel::freePort(QStringLiteral("40001")).toJson()}));
    {
        QSettings file;
        file.setValue(QStringLiteral("Exnum"), 200);
        file.setValue(QStringLiteral("Limit Country"), QStringLiteral("US"));
        file.setValue(QLatin1String(local_storage::kApiHistoryList), arrayText(history));
        file.setValue(QStringLiteral("TodayListData"), arrayText(today));
        file.setValue(QStringLiteral("kAPITodayListalice"), arrayText(apiToday));
        file.setValue(QLatin1String(local_storage::kAreaJson), area);
        file.setValue(QLatin1String(local_storage::kPortForwardListData), ports);
    }
    endRun();
    const QByteArray old = bytesOf(settingsPath());
    QVERIFY(old.contains("ApiHistoryList"));
    removeDatabaseFiles(databasePath());

    const auto movedWhole = [&](int historyEntries) {
        QVERIFY(local_storage::waitReady());
        QCOMPARE(config::getEXNum(), 200);
        QCOMPARE(historySize(), historyEntries);
        QCOMPARE(local_storage::getTodayList().value_or(QList<TodayListModel>()), today);
        QCOMPARE(local_storage::getAreaJsonList().value_or(QList<CountryModel>()).size(), 1);
        QCOMPARE(local_storage::getPortForwardList().size(), 2);
        QVERIFY(local_storage::writeListsNow());
        // The keys leave the file once the database holds them.
        QTRY_VERIFY(!config::settings().contains(QLatin1String(local_storage::kApiHistoryList))
                    && !config::settings().contains(QStringLiteral("kAPITodayListalice")));
        config::writeSettingsNow();
        const QByteArray now = bytesOf(settingsPath());
        QVERIFY(!now.contains("ApiHistoryList") && !now.contains("TodayListData") && !now.contains("area_json")
                && !now.contains("PortForwardListData"));
        QVERIFY(now.contains("Exnum=200"));
        // The file as it was, once.
        QCOMPARE(bytesOf(settingsPath() + QStringLiteral(".before-lists")), old);
    };
    movedWhole(10);

    // A report after the move; then a run that ended before the file lost
    // its keys: the next start finds them again, and takes nothing twice.
    SocketUDPUtils::instance().handleReport(report(50, 1));
    QCOMPARE(historySize(), 11);
    endRun();
    QVERIFY(putBytes(settingsPath(), old));
    movedWhole(11);

    // A run that ended before the database took the lists moves them anew.
    endRun();
    removeDatabaseFiles(databasePath());
    QVERIFY(putBytes(settingsPath(), old));
    movedWhole(10);
}

void TstListDatabase::damagedDatabaseIsCopiedAsideAndSaid_data()
{
    QTest::addColumn<Damage>("damage");
    QTest::addColumn<bool>("todayKept");
    QTest::newRow("not a database") << Damage([](const QByteArray &file) {
        return QByteArray("this is no database at all").leftJustified(file.size(), 'x');
    }) << false;
    QTest::newRow("a page in the middle overwritten") << Damage([](const QByteArray &file) {
        QByteArray damaged = file;
        const qsizetype page = 4096;
        const qsizetype at = (file.size() / page / 2) * page;
        damaged.replace(at, page, QByteArray(page, '\xA5'));
        return damaged;
    }) << true;
    // SQLite reads nothing of a file shorter than its header says.
    QTest::newRow("cut short") << Damage([](const QByteArray &file) { return file.left(file.size() / 2 + 100); })
                               << false;
}

void TstListDatabase::damagedDatabaseIsCopiedAsideAndSaid()
{
    QFETCH(Damage, damage);
    QFETCH(bool, todayKept);
    // A small list first, a long one after it in the file.
    local_storage::updateTodayList(lines(0, 5));
    QVERIFY(local_storage::writeListsNow());
    local_storage::updateApiHistoryList(lines(1000, 3000));
    QVERIFY(local_storage::writeListsNow());
    ListDatabase::instance().checkpoint();
    const QString path = databasePath();
    local_storage::closeDatabase();
    const QByteArray damaged = damage(bytesOf(path));
    QVERIFY(putBytes(path, damaged));
    QFile::remove(path + QStringLiteral("-shm"));
    // As after a crash: a WAL left behind, which has the whole file checked.
    QVERIFY(putBytes(path + QStringLiteral("-wal"), QByteArray(100, 'w')));

    ToastLog toasts;
    ConsoleLines console;
    QVERIFY(local_storage::waitReady());
    QTRY_COMPARE(filesLike(path, ListDatabase::damagedCopyPattern(path)).size(), 1);
    const std::optional<QList<TodayListModel>> today = local_storage::getTodayList();
    QCOMPARE(today.value_or(QList<TodayListModel>()).size(), todayKept ? 5 : 0);
    QVERIFY(historySize() <= 3000);

    const QStringList copies = filesLike(path, ListDatabase::damagedCopyPattern(path));
    QCOMPARE(copies.size(), 1);
    const QString copy = besides(path, copies.first());
    QCOMPARE(bytesOf(copy), damaged);
    QTRY_COMPARE(toasts.count(FeedbackOverlay::Error, QString::fromLatin1(ListDatabase::kDamagedText).arg(copy)), 1);
    QTRY_COMPARE(console.containing(copy).size(), 1);

    // The new database takes changes, and the next start finds it sound.
    local_storage::addTodayList(line(77));
    QVERIFY(local_storage::writeListsNow());
    qev::test::reopenLists();
    QCOMPARE(local_storage::getTodayList().value_or(QList<TodayListModel>()).size(), todayKept ? 6 : 1);
    QCOMPARE(filesLike(path, ListDatabase::damagedCopyPattern(path)).size(), 1);
    QCOMPARE(toasts.count(FeedbackOverlay::Error), 1);
}

void TstListDatabase::unreadableRowIsDamage()
{
    local_storage::updateTodayList(lines(0, 5));
    QVERIFY(local_storage::writeListsNow());
    const QString path = databasePath();
    local_storage::closeDatabase();
    // One row of a sound database that no longer reads as an entry.
    QVERIFY(execOutside(path, QStringLiteral("UPDATE today_list SET json = '{\"sn\": 7' WHERE seq = "
                                             "(SELECT max(seq) FROM today_list)")));

    ToastLog toasts;
    QVERIFY(local_storage::waitReady());
    const QList<TodayListModel> today = local_storage::getTodayList().value_or(QList<TodayListModel>());
    QCOMPARE(today, lines(1, 4));
    // The damage is said once its copy is whole: until then the folder may
    // hold the copy's own journal beside it.
    QTRY_COMPARE_WITH_TIMEOUT(toasts.count(FeedbackOverlay::Error), 1, 30000);
    QCOMPARE(filesLike(path, ListDatabase::damagedCopyPattern(path)).size(), 1);
    const QString copy = besides(path, filesLike(path, ListDatabase::damagedCopyPattern(path)).first());
    QCOMPARE(toasts.count(FeedbackOverlay::Error, QString::fromLatin1(ListDatabase::kDamagedText).arg(copy)), 1);

    // The row is gone: the next start reads the rest and says nothing.
    QVERIFY(local_storage::writeListsNow());
    qev::test::reopenLists();
    QCOMPARE(local_storage::getTodayList().value_or(QList<TodayListModel>()), lines(1, 4));
    QVERIFY(local_storage::writeListsNow());
    QCOMPARE(toasts.count(FeedbackOverlay::Error), 1);
}

void TstListDatabase::badChangeIsDroppedAlone()
{
    // A preference file of an earlier version whose ISP table line Qt reads
    // as a list of texts, beside a list that moves with it.
    {
        QSettings file;
        file.setValue(QStringLiteral("TodayListData"), arrayText(lines(0, 2)));
    }
    config::writeSettingsNow();
    {
        QFile ini(settingsPath());
        QVERIFY(ini.open(QIODevice::Append));
        ini.write("isp_json=a, b\n");
    }
    endRun();
    ConsoleLines console;
    QVERIFY(local_storage::waitReady());
    QCOMPARE(local_storage::getTodayList().value_or(QList<TodayListModel>()).size(), 2);
    QVERIFY(!local_storage::getIspJsonMap());

    // A change that breaks a rule of the table, between two sound ones: it
    // alone is dropped, and said.
    local_storage::addTodayList(line(10));
    ListDatabase::instance().write({ListDatabase::putText(QStringLiteral("bad"), QString())});
    local_storage::addTodayList(line(11));
    QVERIFY(local_storage::writeListsNow());
    QTRY_COMPARE(console.containing(QStringLiteral("cannot be written and was dropped")).size(), 1);
    QVERIFY(!ListDatabase::instance().failing());
    qev::test::reopenLists();
    QCOMPARE(local_storage::getTodayList().value_or(QList<TodayListModel>()).size(), 4);
    local_storage::addTodayList(line(12));
    QVERIFY(local_storage::writeListsNow());
    QCOMPARE(qev::test::storedRows(QStringLiteral("today_list")).size(), 5);
}

namespace {
// A history of `count` entries put in the file from outside, as a long
// earlier run left it.
bool historyInTheFile(const QString &path, int count)
{
    const QString entry = json_fields::dump(line(1).toJson()).replace(u'\'', QStringLiteral("''"));
    return execOutside(path, QStringLiteral("INSERT OR IGNORE INTO lists (name, account) VALUES ('api_history', '')"))
           && execOutside(path, QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE "
                                               "i < %1) INSERT INTO api_history (seq, account, json) SELECT i, '', "
                                               "'%2' FROM n")
                                    .arg(count)
                                    .arg(entry));
}

// The start of a run after such a one.
bool startWithHistory(int count)
{
    local_storage::closeDatabase();
    return historyInTheFile(databasePath(), count) && local_storage::waitReady();
}
} // namespace

void TstListDatabase::reportDoesNotReadALongHistory()
{
    QVERIFY(startWithHistory(local_storage::kApiHistoryLimit));
    QCOMPARE(local_storage::apiHistoryCount(), qint64(local_storage::kApiHistoryLimit));

    // A report puts its rows in front and the oldest past the bound go, in
    // the database: nothing of the history is read to do it.
    SocketUDPUtils::instance().handleReport(report(0, 100));
    QVERIFY(local_storage::writeListsNow());
    QCOMPARE(ListDatabase::instance().readerStatements(), quint64(0));
    QCOMPARE(local_storage::apiHistoryCount(), qint64(local_storage::kApiHistoryLimit));
    const QList<std::pair<qint64, QString>> rows = qev::test::storedPlacedRows(QStringLiteral("api_history"));
    QCOMPARE(rows.size(), local_storage::kApiHistoryLimit);
    QCOMPARE(TodayListModel::fromJson(json_fields::parse(rows.first().second).value())->sn, line(99).sn);
    // The oldest 100 rows went.
    QCOMPARE(rows.last().first, qint64(101));
}

void TstListDatabase::historyIsReadAPageAtATime()
{
    QVERIFY(startWithHistory(250));
    HistoryListModel model;
    QTRY_COMPARE(model.total(), 250);
    QCOMPARE(model.count(), 0);

    // A report's rows go in front without a read; the stored ones follow a
    // page at a time, newest first, up to the end.
    SocketUDPUtils::instance().handleReport(report(0, 2));
    model.prepend({line(1), line(0)}, {252, 251});
    QCOMPARE(model.count(), 2);
    QCOMPARE(model.total(), 252);
    QCOMPARE(ListDatabase::instance().readerStatements(), quint64(0));
    while (model.canFetchMore()) {
        model.fetchMore();
        QTRY_VERIFY(!model.fetching());
    }
    QCOMPARE(model.count(), 252);
    QCOMPARE(ListDatabase::instance().readerStatements(), quint64(3));
    QCOMPARE(model.at(0).sn, line(1).sn);
    QCOMPARE(model.at(2).sn, line(1).sn);
}

void TstListDatabase::historyAnnouncesTheRowsItTakes()
{
    QVERIFY(startWithHistory(250));
    HistoryListModel model;
    QTRY_COMPARE(model.total(), 250);
    const qev::test::InsertLog log(&model);

    // Each page as it is read (the model tester asks for pages too), then a
    // report's rows in front: a view is told of exactly the rows that came.
    while (model.canFetchMore() || model.fetching()) {
        model.fetchMore();
        QTRY_VERIFY(!model.fetching());
    }
    SocketUDPUtils::instance().handleReport(report(0, 2));
    model.prepend({line(1), line(0)}, {252, 251});
    QCOMPARE(log.inserted(), (QList<std::pair<int, int>>{{0, 99}, {100, 199}, {200, 249}, {0, 1}}));
    QCOMPARE(model.rowCount(), 252);
    QCOMPARE(model.at(0).sn, line(1).sn);
    QCOMPARE(model.at(251).sn, line(1).sn);
}

void TstListDatabase::oneAccountsListChangesLeaveTheOthers_data()
{
    QTest::addColumn<AccountList>("list");
    QTest::newRow("today list") << AccountList{
        QStringLiteral("today_list"), QString::fromLatin1(local_storage::kTodayListData),
        [] { return local_storage::getTodayList(); }, [](const auto &list) { local_storage::updateTodayList(list); },
        [](const TodayListModel &entry) { local_storage::addTodayList(entry); }};
    QTest::newRow("API today list") << AccountList{
        QStringLiteral("api_today_list"), QString::fromLatin1(local_storage::kAPITodayList),
        [] { return local_storage::getAPITodayList(); },
        [](const auto &list) { local_storage::updateAPITodayList(list); },
        [](const TodayListModel &entry) { local_storage::addAPITodayList(entry, entry.port); }};
}

void TstListDatabase::oneAccountsListChangesLeaveTheOthers()
{
    QFETCH(AccountList, list);
    const auto signIn = [](const QString &account) { config::saveLoginModel(data_test::sampleLogin(account)); };
    const QString alice = QStringLiteral("alice");
    const QString bob = QStringLiteral("bob");
    signIn(alice);
    list.replace(lines(0, 4));
    signIn(bob);
    list.replace(lines(10, 4));
    const PlacedRows bobs = qev::test::storedPlacedRows(list.table, bob);
    QCOMPARE(bobs.size(), 4);

    // Alice's list takes every kind of change: an entry put in front, one
    // dropped, one changed in place, then the whole list replaced.
    signIn(alice);
    list.add(line(5));
    TodayListModel changed = line(3);
    changed.status = QStringLiteral("Offline");
    const QList<TodayListModel> edited{line(5), line(0), line(2), changed};
    list.replace(edited);
    QCOMPARE(list.read().value_or(QList<TodayListModel>()), edited);
    list.replace(lines(30, 2));
    QVERIFY(local_storage::writeListsNow());
    QCOMPARE(qev::test::storedPlacedRows(list.table, bob), bobs);

    // An earlier version's preference file still holds a list of Alice's:
    // the next start takes it in place of hers.
    {
        QSettings file;
        file.setValue(list.fileKey + alice, arrayText(lines(20, 3)));
    }
    endRun();
    QVERIFY(local_storage::waitReady());
    QVERIFY(local_storage::writeListsNow());
    qev::test::reopenLists();
    QCOMPARE(qev::test::storedPlacedRows(list.table, bob), bobs);
    QCOMPARE(list.read().value_or(QList<TodayListModel>()), lines(20, 3));
    signIn(bob);
    QCOMPARE(list.read().value_or(QList<TodayListModel>()), lines(10, 4));
}

void TstListDatabase::aStepOnOneAccountLeavesTheOthersRows_data()
{
    QTest::addColumn<AccountStep>("step");
    // Alice's rows as the step leaves them; she holds the odd places.
    QTest::addColumn<PlacedRows>("alices");
    QTest::newRow("list cleared") << AccountStep([](const QString &table, const QString &account, const auto &) {
        return ListDatabase::clearList(table, account);
    }) << PlacedRows();
    QTest::newRow("front kept") << AccountStep([](const QString &table, const QString &account, const auto &) {
        return ListDatabase::keepFront(table, account, 2);
    }) << PlacedRows({{7, QStringLiteral("\"alice 7\"")}, {5, QStringLiteral("\"alice 5\"")}});
    QTest::newRow("rows dropped") << AccountStep([](const QString &table, const QString &account, const auto &places) {
        return ListDatabase::dropRows(table, account, places);
    }) << PlacedRows();
    QTest::newRow("rows updated") << AccountStep([](const QString &table, const QString &account, const auto &places) {
        QList<ListDatabase::Row> rows;
        for (const qint64 place : places)
            rows.append({place, QStringLiteral("\"changed\"")});
        return ListDatabase::updateRows(table, account, rows);
    }) << PlacedRows({{7, QStringLiteral("\"changed\"")},
                      {5, QStringLiteral("\"changed\"")},
                      {3, QStringLiteral("\"changed\"")},
                      {1, QStringLiteral("\"changed\"")}});
}

void TstListDatabase::aStepOnOneAccountLeavesTheOthersRows()
{
    QFETCH(AccountStep, step);
    QFETCH(PlacedRows, alices);
    const QString table = QStringLiteral("today_list");
    const QString alice = QStringLiteral("alice");
    const QString bob = QStringLiteral("bob");
    // Two accounts' rows side by side in one table, their places taking
    // turns.
    QList<ListDatabase::Row> aliceRows;
    QList<ListDatabase::Row> bobRows;
    QList<qint64> everyPlace;
    for (qint64 place = 1; place <= 8; ++place) {
        const QString account = place % 2 ? alice : bob;
        (place % 2 ? aliceRows : bobRows).append({place, QStringLiteral("\"%1 %2\"").arg(account).arg(place)});
        everyPlace.append(place);
    }
    ListDatabase &db = ListDatabase::instance();
    db.write({ListDatabase::markList(table, alice), ListDatabase::insertRows(table, alice, aliceRows),
              ListDatabase::markList(table, bob), ListDatabase::insertRows(table, bob, bobRows)});
    QVERIFY(db.waitWritten());
    const PlacedRows bobs = qev::test::storedPlacedRows(table, bob);
    QCOMPARE(bobs.size(), 4);

    db.write({step(table, alice, everyPlace)});
    QVERIFY(db.waitWritten());
    qev::test::reopenLists();
    QCOMPARE(qev::test::storedPlacedRows(table, bob), bobs);
    QCOMPARE(qev::test::storedPlacedRows(table, alice), alices);
    QVERIFY(qev::test::storedListMarked(table, bob));
}


void TstListDatabase::aFileReadableOnlyLaterKeepsEveryRowAndChange()
{
    // A run leaves a today list, an API today list and a history.
    local_storage::updateTodayList(lines(0, 3));
    SocketUDPUtils::instance().handleReport(report(100, 5));
    QVERIFY(local_storage::writeListsNow());
    local_storage::closeDatabase();

    // The next start cannot read the file (here a folder stands in its
    // place, as a file it may not open would): nothing is shown as stored,
    // the lists are not ready, and it is said once.
    const QString aside = databasePath() + QStringLiteral(".aside");
    QVERIFY(QFile::rename(databasePath(), aside));
    removeDatabaseFiles(databasePath());
    QVERIFY(QDir().mkdir(databasePath()));
    ToastLog toasts;
    ListDatabase::instance();
    QVERIFY(!ListDatabase::instance().waitReady(qev::test::scaled(1000)));
    QVERIFY(!local_storage::isReady());
    QTRY_COMPARE(toasts.count(FeedbackOverlay::Error,
                              TranslationMgr::instance().text(ListDatabase::kUnreadableText)),
                 1);

    // The run goes on: a binding of the today list, a report, a port.
    local_storage::addTodayList(line(10));
    SocketUDPUtils::instance().handleReport(report(200, 6));
    local_storage::updatePortForwardList(1, QStringLiteral("30001"), QStringLiteral("203.0.9.9"), {}, {});

    // The file can be read again: what was stored is read, and the run's
    // changes go on top of it.
    QVERIFY(QDir().rmdir(databasePath()));
    QVERIFY(QFile::rename(aside, databasePath()));
    QTRY_VERIFY_WITH_TIMEOUT(local_storage::isReady(), qev::test::scaled(3 * AppSettings::kRetryMs + 5000));
    QVERIFY(local_storage::writeListsNow());
    QCOMPARE(toasts.count(FeedbackOverlay::Error), 1);
    qev::test::reopenLists();
    QCOMPARE(snsOf(local_storage::getTodayList().value_or(QList<TodayListModel>())),
             QStringList{line(10).sn} + snsOfLines(0, 3));
    QCOMPARE(local_storage::apiHistoryCount(), 11);
    QCOMPARE(local_storage::getAPITodayList().value_or(QList<TodayListModel>()).size(), 11);
    const QList<PortForwardModel> table = local_storage::getPortForwardList();
    QVERIFY(std::any_of(table.cbegin(), table.cend(), [](const PortForwardModel &entry) {
        return entry.port == u"30001" && entry.bindIP == QStringLiteral("203.0.9.9");
    }));
}

void TstListDatabase::aReadOnlyFolderShowsTheRowsOfItsWal()
{
    if (geteuid() != 0)
        QSKIP("a read-only file system over the settings folder needs root");
    local_storage::closeDatabase();
    config::writeSettingsNow();
    const QString folder = QFileInfo(databasePath()).absolutePath();
    const QString settings = bytesOf(settingsPath());
    QVERIFY(QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"),
                                                        QStringLiteral("-o"), QStringLiteral("size=8m"),
                                                        QStringLiteral("qev-lists"), folder})
            == 0);
    const auto unmount = qScopeGuard([folder] {
        local_storage::closeDatabase();
        QProcess::execute(QStringLiteral("umount"), {folder});
    });
    QVERIFY(putBytes(settingsPath(), settings.toUtf8()));

    // Five entries in the file, two more committed to its WAL only, as a
    // run that ended without its last checkpoint leaves them; the index
    // beside them is gone (the folder could not keep it).
    QVERIFY(local_storage::waitReady());
    local_storage::updateTodayList(lines(0, 5));
    QVERIFY(local_storage::writeListsNow());
    ListDatabase::instance().checkpoint();
    local_storage::updateTodayList(lines(10, 2) + lines(0, 5));
    QVERIFY(local_storage::writeListsNow());
    const QByteArray main = bytesOf(databasePath());
    const QByteArray wal = bytesOf(databasePath() + QStringLiteral("-wal"));
    QVERIFY(!wal.isEmpty());
    local_storage::closeDatabase();
    removeDatabaseFiles(databasePath());
    QVERIFY(putBytes(databasePath(), main) && putBytes(databasePath() + QStringLiteral("-wal"), wal));
    QVERIFY(QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("remount,ro"), folder})
            == 0);

    // Every committed entry is shown, and the run's change waits.
    QVERIFY(local_storage::waitReady());
    QCOMPARE(snsOf(local_storage::getTodayList().value_or(QList<TodayListModel>())),
             snsOfLines(10, 2) + snsOfLines(0, 5));
    local_storage::addTodayList(line(20));
    QVERIFY(!local_storage::writeListsNow());

    // Writable again: the change is written on top of all seven.
    QVERIFY(QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("remount,rw"), folder})
            == 0);
    QTRY_VERIFY_WITH_TIMEOUT(local_storage::writeListsNow(), qev::test::scaled(3 * AppSettings::kRetryMs + 5000));
    QCOMPARE(snsOf(qev::test::storedRows(QStringLiteral("today_list"))),
             QStringList{line(20).sn} + snsOfLines(10, 2) + snsOfLines(0, 5));
}

void TstListDatabase::reportsWhileTheDatabaseIsHeldAreAllStored()
{
    local_storage::closeDatabase();
    const quint16 port = qev::test::freeUdpPort();
    QVERIFY(port != 0);
    config::settings().setValue(QString::fromLatin1(Macro::kCoreUdpPortKey), port);
    SocketUDPUtils &listener = SocketUDPUtils::instance();
    listener.waitUDPMsg();
    QVERIFY(listener.isListening());
    const auto stop = qScopeGuard([&listener] { listener.onSocketDone(); });

    // Another program holds the database while the start reads it: the
    // core's reports keep coming, far more than a socket's buffer holds.
    OtherHolder other(databasePath());
    QVERIFY(other.holds());
    ListDatabase::instance();
    QUdpSocket core;
    constexpr int kReports = 400;
    constexpr int kRecords = 10;
    for (int i = 0; i < kReports; ++i) {
        const QByteArray datagram = report(i * kRecords, kRecords);
        QCOMPARE(core.writeDatagram(datagram, QHostAddress::LocalHost, port), qint64(datagram.size()));
        // The listener runs as a window's would, between the reports.
        QCoreApplication::processEvents();
    }
    QVERIFY(!local_storage::isReady());

    // Let go: every record is stored, the first report last.
    other.letGo();
    QTRY_VERIFY_WITH_TIMEOUT(local_storage::isReady(), qev::test::scaled(15000));
    QCOMPARE(local_storage::apiHistoryCount(), kReports * kRecords);
    qev::test::reopenLists();
    const QList<TodayListModel> history = qev::test::storedApiHistory().value_or(QList<TodayListModel>());
    QCOMPARE(history.size(), kReports * kRecords);
    QCOMPARE(history.first().sn, line(kReports * kRecords - 1).sn);
    QCOMPARE(history.last().sn, line(0).sn);
}

void TstListDatabase::aWaitingChangeStaysItsAccountsAndOutlivesTheQuit_data()
{
    QTest::addColumn<bool>("quitBeforeReady");
    QTest::newRow("read once the other program lets go") << false;
    QTest::newRow("the quit comes first") << true;
}

void TstListDatabase::aWaitingChangeStaysItsAccountsAndOutlivesTheQuit()
{
    QFETCH(bool, quitBeforeReady);
    local_storage::closeDatabase();
    OtherHolder other(databasePath());
    QVERIFY(other.holds());
    config::saveLoginModel(data_test::sampleLogin(QStringLiteral("alice")));
    QVERIFY(!ListDatabase::instance().waitReady(0));

    // Alice binds a line of her today list and the core reports one of
    // hers; then bob signs in, all before the lists are read.
    local_storage::addTodayList(line(1));
    SocketUDPUtils::instance().handleReport(report(50, 2));
    config::saveLoginModel(data_test::sampleLogin(QStringLiteral("bob")));
    local_storage::addTodayList(line(2));

    other.letGo();
    if (quitBeforeReady)
        local_storage::closeDatabase();
    else
        QTRY_VERIFY_WITH_TIMEOUT(local_storage::isReady(), qev::test::scaled(15000));
    QCOMPARE(snsOf(qev::test::storedRows(QStringLiteral("today_list"), QStringLiteral("alice"))),
             QStringList{line(1).sn});
    QCOMPARE(snsOf(qev::test::storedRows(QStringLiteral("today_list"), QStringLiteral("bob"))),
             QStringList{line(2).sn});
    QCOMPARE(snsOf(qev::test::storedRows(QStringLiteral("api_today_list"), QStringLiteral("alice"))),
             snsOfLines(50, 2, true));
    QCOMPARE(qev::test::storedRows(QStringLiteral("api_today_list"), QStringLiteral("bob")), QStringList());
    QCOMPARE(qev::test::storedApiHistory().value_or(QList<TodayListModel>()).size(), 2);
}

void TstListDatabase::anotherWriterNeverMakesAChangeDrop()
{
    local_storage::updateTodayList(lines(0, 2));
    QVERIFY(local_storage::writeListsNow());
    const QList<std::pair<qint64, QString>> before = qev::test::storedPlacedRows(QStringLiteral("today_list"));
    QCOMPARE(before.size(), 2);

    // Another client of the same file writes rows at the places this one
    // would take next, above and below its rows.
    const qint64 high = before.first().first;
    const qint64 low = before.last().first;
    const QString other = json_fields::dump(line(900).toJson());
    for (const qint64 seq : {high + 1, high + 2, std::min<qint64>(low, 0) - 1})
        QVERIFY(execOutside(databasePath(), QStringLiteral("INSERT INTO today_list (seq, account, json) VALUES (%1, "
                                                           "'someone else', '%2')")
                                                .arg(seq)
                                                .arg(other)));
    ConsoleLines console;
    // New rows at the front and at the end, then one changed in place.
    local_storage::updateTodayList(QList<TodayListModel>{line(5)} + lines(0, 2) + QList<TodayListModel>{line(6)});
    local_storage::addTodayList(line(7));
    TodayListModel changed = line(5);
    changed.city = QStringLiteral("Portland");
    local_storage::updateTodayList(QList<TodayListModel>{line(7), changed} + lines(0, 2) + QList<TodayListModel>{line(6)});
    QVERIFY(local_storage::writeListsNow());
    QCOMPARE(console.containing(QStringLiteral("was dropped")).size(), 0);

    QCOMPARE(snsOf(qev::test::storedRows(QStringLiteral("today_list"))),
             (QStringList{line(7).sn, line(5).sn, line(0).sn, line(1).sn, line(6).sn}));
    QCOMPARE(qev::test::storedRows(QStringLiteral("today_list"), QStringLiteral("someone else")),
             (QStringList{other, other, other}));
    qev::test::reopenLists();
    const QList<TodayListModel> read = local_storage::getTodayList().value_or(QList<TodayListModel>());
    QCOMPARE(read.size(), 5);
    QCOMPARE(read.at(1).city, QStringLiteral("Portland"));
}

void TstListDatabase::theApiTodayListHoldsEachIpOnce()
{
    // Three reports of the same ten lines, the last bound elsewhere: every
    // record is a row, the list shows each IP at its newest.
    for (int round = 0; round < 3; ++round)
        SocketUDPUtils::instance().handleReport(report(0, 10));
    QCOMPARE(local_storage::getAPITodayList().value_or(QList<TodayListModel>()).size(), 10);
    const QString account = config::accountName();
    QCOMPARE(qev::test::storedRows(QStringLiteral("api_today_list"), account).size(), 30);
    qev::test::reopenLists();
    const QList<TodayListModel> read = local_storage::getAPITodayList().value_or(QList<TodayListModel>());
    QCOMPARE(snsOf(read), snsOfLines(0, 10, true));

    // A list stored without some IPs loses their rows, the hidden ones too.
    local_storage::updateAPITodayList(read.mid(0, 4));
    QCOMPARE(qev::test::storedRows(QStringLiteral("api_today_list"), account).size(), 12);
    qev::test::reopenLists();
    QCOMPARE(snsOf(local_storage::getAPITodayList().value_or(QList<TodayListModel>())), snsOf(read.mid(0, 4)));
    local_storage::updateAPITodayList({});
    QCOMPARE(qev::test::storedRows(QStringLiteral("api_today_list"), account).size(), 0);
}

QEV_TEST_MAIN(TstListDatabase)
#include "tst_list_database.moc"
