/*
 * Keeps the stored lists in an SQLite database that two threads work on for one face object. The
 * writer's thread opens the file, reads what a start needs and hands it to the face, which then
 * runs the callbacks waiting in whenReady(). Changes are lists of steps: write() numbers them, the
 * writer queues them, drain() puts them into transactions, and a queued call back to the face runs
 * the callbacks of what was committed. The reader's thread reads history pages and checks the file
 * after an unclean end. A row's place (`seq`) is its key and its order, the highest newest; places
 * that turn out to be taken are shifted while writing and remembered per thread. A damaged file is
 * copied aside before it is replaced by the rows that could still be read.
 */
#include "store/list_database.h"

#include "common/config.h"
#include "lang/translation_mgr.h"
#include "utils/logger_utils.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QMutex>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QWaitCondition>

#include <memory>
#include <tuple>
#include <utility>

namespace {

// SQLite's primary result codes.
constexpr int kSqlitePerm = 3;
constexpr int kSqliteBusy = 5;
constexpr int kSqliteLocked = 6;
constexpr int kSqliteNoMem = 7;
constexpr int kSqliteReadOnly = 8;
constexpr int kSqliteInterrupt = 9;
constexpr int kSqliteIoErr = 10;
constexpr int kSqliteCorrupt = 11;
constexpr int kSqliteFull = 13;
constexpr int kSqliteCantOpen = 14;
constexpr int kSqliteProtocol = 15;
constexpr int kSqliteAuth = 23;
constexpr int kSqliteNotADb = 26;

// SQLite's extended codes carry the primary code in their low byte, so 517 (a busy snapshot) gives
// 517 & 0xff = 5, plain busy. An error without a numeric code gives -1, which matches none of the
// classes below and so counts as a fault of the change, not of the store.
int sqliteCode(const QSqlError &error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    return ok ? (code & 0xff) : -1;
}

// What a failure says of the store.
bool isDamage(int code) { return code == kSqliteCorrupt || code == kSqliteNotADb; }
bool isBusy(int code) { return code == kSqliteBusy || code == kSqliteLocked; }
// A failure of the store itself: the change is sound, the store cannot take
// it now.  Anything else is a fault of the change.
bool isStoreFailure(int code)
{
    switch (code) {
    case kSqlitePerm:
    case kSqliteBusy:
    case kSqliteLocked:
    case kSqliteNoMem:
    case kSqliteReadOnly:
    case kSqliteInterrupt:
    case kSqliteIoErr:
    case kSqliteCorrupt:
    case kSqliteFull:
    case kSqliteCantOpen:
    case kSqliteProtocol:
    case kSqliteAuth:
    case kSqliteNotADb:
        return true;
    default:
        return false;
    }
}

// Carries the code as text in the native error code, where sqliteCode() looks for it, so that a
// failure found here is sorted like one the driver reported.
QSqlError storeError(int code, const QString &text)
{
    return QSqlError(QString(), text, QSqlError::ConnectionError, QString::number(code));
}

// The error of the last statement of a step that failed, on the writer's
// thread.
thread_local QSqlError t_stepError;

// A step can only return false, so the reason is left in t_stepError. transact() and drain() take
// it out there to decide between trying the change again and dropping it; a step that runs its
// statement another way has to leave its error there too.
bool exec(QSqlQuery &query)
{
    if (query.exec())
        return true;
    t_stepError = query.lastError();
    return false;
}

// The same for a statement without bound values, run without a separate prepare.
bool exec(QSqlQuery &query, const QString &sql)
{
    if (query.exec(sql))
        return true;
    t_stepError = query.lastError();
    return false;
}

// The places the writer gave new rows where the window's were taken, by
// table and the window's place: the window names its rows by the places it
// gave them.  Those of the change being written, of the changes released
// in the transaction, and of the transactions committed this opening (the
// writer's thread is the opening's own).
struct Renumbering
{
    using Places = QHash<QString, QHash<qint64, qint64>>;
    // Filled from `open` only after COMMIT went through, so a transaction rolled back leaves no
    // names for rows that were never stored.
    Places kept;
    Places open;
    Places change;
    // The highest and lowest place moved rows took, per table, in the
    // transaction: the window takes its next places beyond them.
    QHash<QString, std::pair<qint64, qint64>> taken;
    // Starts at {0, 0} for a table, so the highest stays 0 when rows moved only downwards, and the
    // lowest stays 0 when they moved only upwards.
    QHash<QString, std::pair<qint64, qint64>> takenInChange;

    // Looks in the newest scope first, so a change sees the moves it made itself before those of
    // earlier ones. If the window's place 11 was stored as 13, a later update of 11 goes to row
    // 13; a place that was not moved stands for itself.
    qint64 resolve(const QString &table, qint64 seq) const
    {
        for (const Places *places : {&change, &open, &kept}) {
            const auto it = places->constFind(table);
            if (it == places->cend())
                continue;
            const auto moved = it->constFind(seq);
            if (moved != it->cend())
                return *moved;
        }
        return seq;
    }
    // Where both sides name the same place, the one in `from` wins, being the later. `from` is
    // emptied, ready for the next change or transaction.
    static void merge(Places &into, Places &from)
    {
        for (auto it = from.begin(); it != from.end(); ++it)
            into[it.key()].insert(it.value());
        from.clear();
    }
    void beginChange()
    {
        change.clear();
        takenInChange.clear();
    }
    // Called once the savepoint is released: the moves of the change now belong to the transaction
    // and share its fate.
    void releaseChange()
    {
        merge(open, change);
        for (auto it = takenInChange.cbegin(); it != takenInChange.cend(); ++it) {
            auto &[high, low] = taken[it.key()];
            high = std::max(high, it->first);
            low = std::min(low, it->second);
        }
        takenInChange.clear();
    }
    void rollBackChange() { beginChange(); }
    // Leaves `taken` alone, since transact() still has to tell the window about it and clears it
    // afterwards.
    void commit() { merge(kept, open); }
    // Forgets the whole transaction but not `kept`, whose rows are already in the file.
    void rollBack()
    {
        open.clear();
        change.clear();
        taken.clear();
        takenInChange.clear();
    }
};

// Steps run on the writer's thread, so they use this without a lock. It is empty at the start of a
// new opening, because that brings a new thread.
thread_local Renumbering t_renumbering;

// The account as bound: "" for the shared lists (a null text would bind
// NULL).
QString accountOf(const QString &account) { return account.isNull() ? QStringLiteral("") : account; }
// A text as bound: a null text binds NULL, which no column takes.
QString textOf(const QString &text) { return text.isNull() ? QStringLiteral("") : text; }

// Qt keeps connection names for the whole process, so two connections with one name would replace
// each other. The counter is atomic because connections are made on the constructing thread and,
// while opening, on the writer's.
int connectionNumber()
{
    static std::atomic<int> next{0};
    return ++next;
}

// `seq INTEGER PRIMARY KEY` is SQLite's own row number, so max(seq) and min(seq) need no scan. The
// index on (account, seq) serves one account's rows in order of place without sorting, which the
// history pages depend on. IF NOT EXISTS lets the statements run again on a database that has some
// of them.
const char *const kSchema[] = {
    "CREATE TABLE IF NOT EXISTS lists (name TEXT NOT NULL, account TEXT NOT NULL, PRIMARY KEY (name, account))",
    "CREATE TABLE IF NOT EXISTS port_forward (seq INTEGER PRIMARY KEY, account TEXT NOT NULL, json TEXT NOT NULL)",
    "CREATE INDEX IF NOT EXISTS port_forward_account ON port_forward (account, seq)",
    "CREATE TABLE IF NOT EXISTS today_list (seq INTEGER PRIMARY KEY, account TEXT NOT NULL, json TEXT NOT NULL)",
    "CREATE INDEX IF NOT EXISTS today_list_account ON today_list (account, seq)",
    "CREATE TABLE IF NOT EXISTS api_today_list (seq INTEGER PRIMARY KEY, account TEXT NOT NULL, json TEXT NOT NULL)",
    "CREATE INDEX IF NOT EXISTS api_today_list_account ON api_today_list (account, seq)",
    "CREATE TABLE IF NOT EXISTS api_history (seq INTEGER PRIMARY KEY, account TEXT NOT NULL, json TEXT NOT NULL)",
    "CREATE INDEX IF NOT EXISTS api_history_account ON api_history (account, seq)",
    "CREATE TABLE IF NOT EXISTS texts (name TEXT PRIMARY KEY, value TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS moved (name TEXT PRIMARY KEY, digest TEXT NOT NULL)",
};

// Unlike exec(), it leaves t_stepError alone, so a failure here is not taken for that of a step.
// Without `error` the reason is lost and only the result tells.
bool run(QSqlDatabase &db, const QString &sql, QSqlError *error = nullptr)
{
    QSqlQuery query(db);
    if (query.exec(sql))
        return true;
    if (error)
        *error = query.lastError();
    return false;
}

// Creates what is missing; a database that has it all is only read.
bool createSchema(QSqlDatabase &db, QSqlError &error)
{
    // The mode is asked for first, because switching it writes to the file, while a database
    // already in WAL mode needs no write.
    QSqlQuery mode(db);
    if (!mode.exec(QStringLiteral("PRAGMA journal_mode")) || !mode.next()) {
        error = mode.lastError();
        return false;
    }
    const bool wal = mode.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0;
    // The statement is ended so that no read of this connection is still open when the journal
    // mode is changed.
    mode.finish();
    // WAL mode is recorded in the file and lasts beyond this connection. It lets the reader's
    // connection read on while the writer has a transaction open.
    if (!wal && !run(db, QStringLiteral("PRAGMA journal_mode=WAL"), &error))
        return false;
    // This holds for the connection only and is not stored in the file. In WAL mode NORMAL syncs
    // at checkpoints instead of at each commit: a power cut may lose the last commits but leaves
    // the database consistent.
    run(db, QStringLiteral("PRAGMA synchronous=NORMAL"));
    QSqlQuery tables(db);
    if (!tables.exec(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type IN ('table', 'index')"))
        || !tables.next()) {
        error = tables.lastError();
        return false;
    }
    const bool whole = tables.value(0).toInt() >= int(std::size(kSchema));
    tables.finish();
    if (whole)
        return true;
    for (const char *statement : kSchema) {
        if (!run(db, QString::fromLatin1(statement), &error))
            return false;
    }
    return true;
}

// Reads the first page of the schema, which opening alone does not.
bool probe(QSqlDatabase &db, QSqlError &error)
{
    QSqlQuery query(db);
    if (query.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) && query.next()) {
        query.finish();
        return true;
    }
    error = query.lastError();
    return false;
}

// What could be read of a database.
struct Salvage
{
    // By table name; each tuple is the place, the account and the JSON text, in the order the rows
    // were met.
    QHash<QString, QList<std::tuple<qint64, QString, QString>>> rows;
    QList<std::pair<QString, QString>> lists;
    QList<std::pair<QString, QString>> texts;
    QList<std::pair<QString, QString>> moved;
};

// Takes whatever can still be read. A read that breaks off midway ends its loop just as the end of
// the table does, so the rows before the break are kept, and a table whose query cannot start is
// passed over while the others are still tried.
Salvage salvage(QSqlDatabase &db)
{
    Salvage found;
    for (const QString &table : ListDatabase::listTables()) {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (!query.exec(QStringLiteral("SELECT seq, account, json FROM %1").arg(table)))
            continue;
        while (query.next())
            found.rows[table].append({query.value(0).toLongLong(), query.value(1).toString(), query.value(2).toString()});
    }
    const auto pairs = [&db](const QString &sql, QList<std::pair<QString, QString>> &into) {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (!query.exec(sql))
            return;
        while (query.next())
            into.append({query.value(0).toString(), query.value(1).toString()});
    };
    pairs(QStringLiteral("SELECT name, account FROM lists"), found.lists);
    pairs(QStringLiteral("SELECT name, value FROM texts"), found.texts);
    pairs(QStringLiteral("SELECT name, digest FROM moved"), found.moved);
    return found;
}

// Puts the rows back at their old places, so that the places the window knows stay true. A row
// that cannot be inserted is passed over, and of two rows with the same key the first one stays.
// One transaction around them all spares a commit per row.
bool restore(QSqlDatabase &db, const Salvage &found)
{
    if (!run(db, QStringLiteral("BEGIN IMMEDIATE")))
        return false;
    for (auto it = found.rows.cbegin(); it != found.rows.cend(); ++it) {
        QSqlQuery query(db);
        query.prepare(QStringLiteral("INSERT OR IGNORE INTO %1 (seq, account, json) VALUES (?, ?, ?)").arg(it.key()));
        for (const auto &[seq, account, json] : it.value()) {
            query.bindValue(0, seq);
            query.bindValue(1, accountOf(account));
            query.bindValue(2, textOf(json));
            query.exec();
        }
    }
    const auto pairs = [&db](const QString &sql, const QList<std::pair<QString, QString>> &from) {
        QSqlQuery query(db);
        query.prepare(sql);
        for (const auto &[a, b] : from) {
            query.bindValue(0, a);
            query.bindValue(1, textOf(b));
            query.exec();
        }
    };
    pairs(QStringLiteral("INSERT OR IGNORE INTO lists (name, account) VALUES (?, ?)"), found.lists);
    pairs(QStringLiteral("INSERT OR IGNORE INTO texts (name, value) VALUES (?, ?)"), found.texts);
    pairs(QStringLiteral("INSERT OR IGNORE INTO moved (name, digest) VALUES (?, ?)"), found.moved);
    return run(db, QStringLiteral("COMMIT"));
}

// What a start holds of salvaged rows, as the contents read from a sound
// database would be.
ListDatabase::Contents contentsOf(const Salvage &found)
{
    // Builds from memory what readContents() would ask the database for: bounds per table, counts
    // for the history, and rows per table and account for the rest.
    ListDatabase::Contents contents;
    for (auto it = found.rows.cbegin(); it != found.rows.cend(); ++it) {
        qint64 high = 0;
        qint64 low = 0;
        // The bounds begin with the first row, not with 0: places 5 and 3 give {5, 3}, where a
        // start at 0 would make the lowest 0. A table without salvaged rows has no entry here, and
        // placeBounds() then answers {0, 0}.
        bool any = false;
        QHash<QString, QList<std::pair<qint64, QString>>> byAccount;
        for (const auto &[seq, account, json] : it.value()) {
            high = any ? std::max(high, seq) : seq;
            low = any ? std::min(low, seq) : seq;
            any = true;
            byAccount[account].append({seq, json});
        }
        contents.bounds.insert(it.key(), {high, low});
        for (auto account = byAccount.begin(); account != byAccount.end(); ++account) {
            // The history goes to views page by page through the reader, so a start needs only its
            // number of entries.
            if (it.key() == QLatin1String(ListDatabase::kHistoryTable)) {
                contents.historyCounts.insert(account.key(), account.value().size());
                continue;
            }
            auto &rows = account.value();
            // The salvage read the rows in no promised order, while those who take them expect the
            // newest first, as the ORDER BY in readContents() gives them.
            std::sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
            QList<ListDatabase::Row> &into = contents.rows[{it.key(), account.key()}];
            for (const auto &[seq, json] : rows)
                into.append({seq, json});
        }
    }
    for (const auto &[name, account] : found.lists)
        contents.lists.insert({name, account});
    for (const auto &[name, value] : found.texts)
        contents.texts.insert(name, value);
    for (const auto &[name, digest] : found.moved)
        contents.moved.insert(name, digest);
    return contents;
}

// Reads what a start needs; false when a read failed (`error` says why).
bool readContents(QSqlDatabase &db, ListDatabase::Contents &contents, QSqlError &error)
{
    // Notes the query's error and returns false, so that a caller can leave with `return
    // failed(query)`.
    const auto failed = [&error](const QSqlQuery &query) {
        error = query.lastError();
        return false;
    };
    for (const QString &table : ListDatabase::listTables()) {
        QSqlQuery bounds(db);
        // An empty table still answers with one row of two NULLs, which become 0, so its bounds
        // are {0, 0}.
        if (!bounds.exec(QStringLiteral("SELECT max(seq), min(seq) FROM %1").arg(table)) || !bounds.next())
            return failed(bounds);
        contents.bounds.insert(table, {bounds.value(0).toLongLong(), bounds.value(1).toLongLong()});
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (table == QLatin1String(ListDatabase::kHistoryTable)) {
            if (!query.exec(QStringLiteral("SELECT account, count(*) FROM %1 GROUP BY account").arg(table)))
                return failed(query);
            while (query.next())
                contents.historyCounts.insert(query.value(0).toString(), query.value(1).toLongLong());
            // next() returns false at the end of the rows and also when a read fails; only the
            // error tells them apart. Without this test a list cut short by a failure would pass
            // for the whole list.
            if (query.lastError().isValid())
                return failed(query);
            continue;
        }
        // Of the API today list only each IP's newest row is shown, and only
        // that is read; a row that is no JSON stands alone, to be found as
        // damage.
        const QString sql =
            table == QLatin1String(ListDatabase::kApiTodayTable)
                ? QStringLiteral("SELECT account, seq, json FROM %1 WHERE seq IN (SELECT max(seq) FROM %1 GROUP BY "
                                 "account, CASE WHEN json_valid(json) AND json_extract(json, '$.ip') <> '' THEN "
                                 "json_extract(json, '$.ip') ELSE seq END) ORDER BY account, seq DESC")
                      .arg(table)
                : QStringLiteral("SELECT account, seq, json FROM %1 ORDER BY account, seq DESC").arg(table);
        // Of one account's rows 5 (IP A), 4 (IP B) and 3 (IP A), the groups give 5 and 4, and row
        // 3 is not read. A row whose `ip` is missing or empty is grouped by its own place, like
        // one that is no JSON, and is therefore read as well.
        if (!query.exec(sql))
            return failed(query);
        // The rows come with descending places within an account, so appending keeps each list
        // newest first.
        while (query.next())
            contents.rows[{table, query.value(0).toString()}].append({query.value(1).toLongLong(), query.value(2).toString()});
        if (query.lastError().isValid())
            return failed(query);
    }
    const auto pairs = [&db, &failed](const QString &sql, const std::function<void(QString, QString)> &into) {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (!query.exec(sql))
            return failed(query);
        while (query.next())
            into(query.value(0).toString(), query.value(1).toString());
        return query.lastError().isValid() ? failed(query) : true;
    };
    // The chain stops at the first read that fails, so `error` keeps the reason of that one.
    return pairs(QStringLiteral("SELECT name, account FROM lists"),
                 [&](QString name, QString account) { contents.lists.insert({name, account}); })
           && pairs(QStringLiteral("SELECT name, value FROM texts"),
                    [&](QString name, QString value) { contents.texts.insert(name, value); })
           && pairs(QStringLiteral("SELECT name, digest FROM moved"),
                    [&](QString name, QString digest) { contents.moved.insert(name, digest); });
}

// A sound database answers with the single row "ok"; otherwise the rows name problems. When the
// check cannot run, only an error that itself means damage counts as damage: a database that is
// merely busy must not be replaced.
bool quickCheck(QSqlDatabase &db)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("PRAGMA quick_check")) || !query.next())
        return !isDamage(sqliteCode(query.lastError()));
    return query.value(0).toString() == QStringLiteral("ok") && !query.next();
}

// The stamp runs from the year down to the millisecond in fields of fixed width, so sorting by
// name sorts by stamp. boundCopies() relies on that to find the oldest, and damagedCopyPattern()
// on the ".damaged-" part.
QString stampedCopyName(const QString &path)
{
    return path + QStringLiteral(".damaged-")
           + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
}

// Removes the oldest damaged copies past `keep`.
void boundCopies(const QString &path, int keep)
{
    QDir folder = QFileInfo(path).absoluteDir();
    QStringList copies =
        folder.entryList({ListDatabase::damagedCopyPattern(path)}, QDir::Files, QDir::Name);
    // The companion files match the pattern too. Counted as copies they would push out whole
    // copies too early, so they are left out here and a WAL goes together with its copy below.
    copies.removeIf([](const QString &name) {
        return name.endsWith(QStringLiteral("-wal")) || name.endsWith(QStringLiteral("-journal"));
    });
    // The names are sorted, so the first is the oldest: with five copies and a `keep` of three,
    // the first two go.
    while (copies.size() > keep) {
        const QString oldest = copies.takeFirst();
        folder.remove(oldest);
        folder.remove(oldest + QStringLiteral("-wal"));
    }
}

// A byte-for-byte copy of one file, whole or not at all.
bool copyWhole(const QString &from, const QString &to)
{
    // QFile::copy() does not overwrite, and after any failure whatever stands at `to` is removed.
    // So `to` must be a name that nothing worth keeping has; the sizes are compared to catch a
    // copy cut short.
    if (QFile::copy(from, to) && QFileInfo(to).size() == QFileInfo(from).size())
        return true;
    QFile::remove(to);
    return false;
}

// Copies the database file and its WAL aside; the copy's path, or empty
// when either could not be copied whole.
QString copyFilesAside(const QString &path)
{
    // An empty result tells tryReplace() that the originals must stay where they are.
    const QString copy = stampedCopyName(path);
    if (!copyWhole(path, copy))
        return {};
    const QString wal = path + QStringLiteral("-wal");
    // The WAL can hold committed rows that are not in the main file yet, so a copy without it
    // would not be whole, and the half already made is removed.
    if (QFile::exists(wal) && !copyWhole(wal, copy + QStringLiteral("-wal"))) {
        QFile::remove(copy);
        return {};
    }
    // Old copies go only after the new one is complete, so a failed attempt costs none of them.
    boundCopies(path, AppSettings::kDamagedCopies);
    return copy;
}

// How a connection reaches the file.
struct Source
{
    // A plain path, or a file: URI when the options switch URIs on; the two fields belong together
    // and are compared together by Connection::open().
    QString name;
    QString options;
};

Source writableSource(const QString &path)
{
    // The busy timeout makes SQLite itself wait for another program's lock before it reports busy,
    // so one attempt on a held database can take that long.
    return {path, QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(ListDatabase::kBusyTimeoutMs)};
}

// With `mode=ro` SQLite still takes locks and reads the WAL. With `immutable=1` it does neither
// and takes the file as it stands. The path is fully encoded because a "?" or "#" in a folder name
// would otherwise end the path within the URI.
Source readOnlySource(const QString &path, bool immutable)
{
    return {QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)
                + (immutable ? QStringLiteral("?immutable=1") : QStringLiteral("?mode=ro")),
            QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=%1")
                .arg(ListDatabase::kBusyTimeoutMs)};
}

// A connection of one thread, opened and closed there.
class Connection
{
public:
    // Only the name is made here; the connection itself is added by the first open(), on the
    // thread that uses it, as Qt requires.
    explicit Connection(const char *role)
        : m_name(QStringLiteral("qev-lists-%1-%2").arg(QLatin1String(role)).arg(connectionNumber()))
    {
    }
    ~Connection() { drop(); }

    // The connection, opened on `source` (anew when it changed).
    QSqlDatabase open(const Source &source, QSqlError &error)
    {
        if (m_added && (source.name != m_source.name || source.options != m_source.options))
            drop();
        if (!m_added) {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
            db.setDatabaseName(source.name);
            db.setConnectOptions(source.options);
            m_source = source;
            m_added = true;
        }
        // The `false` keeps the lookup from opening the connection by itself, so that a failure
        // shows at open() below, where it can be reported.
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        // A driver that fails without giving a reason still yields a valid error here, so a closed
        // connection comes with a cause.
        if (!db.isOpen() && !db.open())
            error = db.lastError().isValid() ? db.lastError() : storeError(kSqliteCantOpen, QStringLiteral("cannot open"));
        return db;
    }
    // Keeps the connection registered: the next open() reaches the same source again with a fresh
    // handle on the file.
    void close()
    {
        if (m_added)
            QSqlDatabase::database(m_name, false).close();
    }
    // Closing first lets go of the file for every copy of the handle; then the name leaves Qt's
    // registry, and a later open() adds it anew. It must run on the thread that opened the
    // connection.
    void drop()
    {
        if (!m_added)
            return;
        close();
        QSqlDatabase::removeDatabase(m_name);
        m_added = false;
    }

private:
    QString m_name;
    Source m_source;
    bool m_added = false;
};

// Why a write failed, as the toast says it.
AppSettings::WriteFailure failureOf(int code, const QString &path)
{
    const QFileInfo folder(QFileInfo(path).absolutePath());
    const QStorageInfo storage(folder.absoluteFilePath());
    constexpr qint64 kSpare = 256 * 1024;
    // An I/O error counts as a full disk only when less than 256 KiB is free; with more room it
    // goes on to the tests below.
    if (code == kSqliteFull || (code == kSqliteIoErr && storage.isValid() && storage.bytesAvailable() < kSpare))
        return AppSettings::WriteFailure::DiskFull;
    if (isBusy(code))
        return AppSettings::WriteFailure::Busy;
    // The folder is tested besides the codes, because SQLite has to create the WAL and its index
    // next to the file: a writable file in a folder that cannot be written is not enough. Busy is
    // decided before this, so a held database is not reported as read-only.
    if (code == kSqliteReadOnly || code == kSqlitePerm || code == kSqliteCantOpen || code == kSqliteAuth
        || !folder.isWritable() || storage.isReadOnly())
        return AppSettings::WriteFailure::ReadOnly;
    return AppSettings::WriteFailure::DatabaseOther;
}

} // namespace

// The reader: the pages of the API history and the full check, on a
// thread of its own.
class ListDatabase::Reader : public QObject
{
public:
    explicit Reader(ListDatabase *face) : m_face(face) {}

    // Runs as a queued call on the reader's thread, between pages, so m_source needs no lock; the
    // next open() notices the change and reconnects.
    void setSource(const Source &source) { m_source = source; }

    // Pages go by place and not by offset: with places 9 to 1 and a limit of 4, the first page
    // gives 9 to 6, the next one with `below` 6 gives 5 to 2. Rows added in front meanwhile
    // therefore shift nothing.
    void readPage(const QString &account, std::optional<qint64> below, int limit, QPointer<QObject> context,
                  PageRead read)
    {
        QList<Row> rows;
        QSqlError error;
        QSqlDatabase db = m_connection.open(m_source, error);
        if (db.isOpen()) {
            QSqlQuery query(db);
            query.setForwardOnly(true);
            query.prepare(below ? QStringLiteral("SELECT seq, json FROM api_history WHERE account = ? AND seq < ? "
                                                 "ORDER BY seq DESC LIMIT ?")
                                : QStringLiteral("SELECT seq, json FROM api_history WHERE account = ? "
                                                 "ORDER BY seq DESC LIMIT ?"));
            query.addBindValue(accountOf(account));
            if (below)
                query.addBindValue(*below);
            query.addBindValue(limit);
            m_face->m_readerStatements.fetch_add(1);
            if (query.exec()) {
                while (query.next())
                    rows.append({query.value(0).toLongLong(), query.value(1).toString()});
            }
            // Read after the loop, it covers a statement that did not start as well as a read that
            // broke off among the rows.
            error = query.lastError();
        }
        // The rows read before a failure are still delivered, with `readable` false, so the
        // receiver has to look at that flag before it takes a short page for the end.
        if (error.isValid()) {
            Logger::write(QStringLiteral("the API history cannot be read from %1: %2").arg(m_face->m_path, error.text()),
                          true);
            // A connection opened in a folder that could not be written
            // stays as it was: the next page opens afresh.
            m_connection.close();
            if (isDamage(sqliteCode(error)))
                damageFound();
        }
        // The answer runs on the face's thread, and `context` is tested there, just before the
        // call: a receiver deleted while the page was being read is simply not called. An answer
        // is sent after a failure too, so that nobody waits for it in vain.
        QMetaObject::invokeMethod(
            m_face,
            [context, read = std::move(read), rows = std::move(rows), readable = !error.isValid()]() mutable {
                if (context)
                    read(std::move(rows), readable);
            },
            Qt::QueuedConnection);
    }

    // The full check, after an unclean end.
    void check()
    {
        QSqlError error;
        QSqlDatabase db = m_connection.open(m_source, error);
        // A file that cannot be opened now gives no verdict: nothing is logged and nothing is
        // replaced.
        if (!db.isOpen())
            return;
        QElapsedTimer took;
        took.start();
        const bool sound = quickCheck(db);
        Logger::write(QStringLiteral("the list database %1 was checked after an unclean end in %2 ms: %3")
                          .arg(m_face->m_path)
                          .arg(took.elapsed())
                          .arg(sound ? QStringLiteral("sound") : QStringLiteral("damaged")),
                      !sound);
        if (!sound)
            damageFound();
    }

    void closeConnection() { m_connection.close(); }
    // Runs on the reader's own thread as that ends, since a connection has to be removed where it
    // was made.
    void finish() { m_connection.drop(); }

private:
    // Defined after the Writer, whose methods it calls.
    void damageFound();

    ListDatabase *m_face;
    Source m_source;
    Connection m_connection{"reader"};
};

// The writer: the changes handed over, in order, and the connection that
// opens the database and writes them, on the writer's thread.
class ListDatabase::Writer : public QObject
{
public:
    struct Change
    {
        // Numbers rise in the order of handing over, and the queue keeps that order; the face can
        // therefore tell from the last number finished which callbacks are due.
        qint64 id = 0;
        QList<Step> steps;
        // Run outside any transaction (a copy of the database).
        bool bare = false;
        // The rows boundWaiting() may shorten while the change waits; empty for a change without
        // such rows.
        QList<FrontRows> front;
    };

    Writer(ListDatabase *face, QString path) : m_face(face), m_path(std::move(path)) {}

    // One attempt waits at a time: a change handed over while one is posted
    // joins it, and while the store fails the writer's own tries take it.
    void hand(Change change)
    {
        // The decision is made under the lock and the call posted after it. Three changes handed
        // over in a row post one drain(), which takes all three.
        bool post = false;
        {
            QMutexLocker lock(&m_mutex);
            const bool bounded = !change.front.isEmpty();
            m_waiting.append(std::move(change));
            ++m_unwritten;
            // Changes pile up only while the store fails.
            if (bounded && m_failed)
                boundWaiting();
            // While the store fails the flag is not touched, because && stops before the exchange;
            // the retry timer brings the next drain() then.
            post = !m_failed && !std::exchange(m_drainPosted, true);
        }
        if (post)
            QMetaObject::invokeMethod(this, [this] { drain(); }, Qt::QueuedConnection);
    }

    // drain() copies this under the same lock, so a new value counts from the next attempt on.
    void setHold(std::function<void()> hold)
    {
        QMutexLocker lock(&m_mutex);
        m_hold = std::move(hold);
    }

    // Blocks the caller until nothing is unwritten or a fresh attempt fails, and returns false in
    // the second case. Called on the writer's thread it would wait for itself. Changes handed over
    // before the opening stay queued, so the wait then lasts until the store has been opened.
    bool waitWritten()
    {
        QMutexLocker lock(&m_mutex);
        // The next attempt tells.
        m_failed = false;
        m_drainPosted = true;
        QMetaObject::invokeMethod(this, [this] { drain(); }, Qt::QueuedConnection);
        // `m_unwritten` also counts the changes drain() has taken but not finished, so an empty
        // queue alone does not end the wait.
        while (m_unwritten > 0 && !m_failed)
            m_idle.wait(&m_mutex);
        return m_unwritten == 0;
    }

    // What the opening read, once, to the first who asks: the face's queued
    // hand-over or a wait for it.
    std::optional<Contents> takeOpened()
    {
        // The exchange gives the contents to exactly one taker; whoever comes second gets nothing
        // and must not hand over again.
        QMutexLocker lock(&m_mutex);
        return std::exchange(m_opened, std::nullopt);
    }

    bool waitOpened(int timeoutMs)
    {
        QMutexLocker lock(&m_mutex);
        // One deadline for the whole loop, so waking up early does not start the time anew.
        QDeadlineTimer deadline(timeoutMs);
        while (!m_opened && !m_openedTaken) {
            if (!m_openedCondition.wait(&m_mutex, deadline))
                return m_opened.has_value() || m_openedTaken;
        }
        return true;
    }

    // Once taken, m_opened is empty again; this flag keeps a later waitOpened() from waiting for
    // contents that have already gone to the face.
    void markTaken()
    {
        QMutexLocker lock(&m_mutex);
        m_openedTaken = true;
    }

    // The first thing the writer's thread does: open and read, and again
    // while the file is held by another program or cannot be read.
    void openStore()
    {
        // openAtLast() may have opened the store while a retry was still pending; that retry then
        // ends here.
        if (m_openedOnce)
            return;
        const Opening result = tryOpen();
        if (result == Opening::Opened)
            return;
        if (result == Opening::Busy) {
            // Another program holds it: tried again shortly, and said once
            // when it keeps it for long.
            if (!m_busySince.isValid())
                m_busySince.start();
            if (m_busySince.elapsed() >= kBusySayMs && !std::exchange(m_busySaid, true))
                QMetaObject::invokeMethod(m_face, [face = m_face] { face->held(); }, Qt::QueuedConnection);
            // The timer has the writer as its context, so the retry runs on the writer's thread,
            // and the calls that arrive meanwhile are served.
            QTimer::singleShot(kBusyRetryMs, this, [this] { openStore(); });
            return;
        }
        // Nothing could be read: a read that failed is no read.  The lists
        // stay not ready, and what needs them waits until the file can be
        // read.
        if (!std::exchange(m_unreadableSaid, true)) {
            Logger::write(QStringLiteral("the list database %1 cannot be read: the stored lists wait until it can be")
                              .arg(m_path),
                          true);
            QMetaObject::invokeMethod(m_face, [face = m_face] { face->unreadable(); }, Qt::QueuedConnection);
        }
        // The longer interval of the write retries is not promised to be longer than the busy one;
        // it is simply the pace at which failed writes are tried too.
        QTimer::singleShot(AppSettings::kRetryMs, this, [this] { openStore(); });
    }

    // The end of the program before the lists were read: opened now if it
    // can be, waiting a while for another program that holds it.
    bool openAtLast(int timeoutMs)
    {
        // There is no sleep in the loop: the waiting happens inside each attempt, in SQLite's busy
        // timeout. Any other result ends it at once, and at least one attempt is made even with a
        // timeout of 0.
        QElapsedTimer waited;
        waited.start();
        while (!m_openedOnce) {
            if (tryOpen() != Opening::Busy || waited.elapsed() >= timeoutMs)
                break;
        }
        return m_openedOnce;
    }

    // Opened means that opened() has run, be it with the rows of the file, with salvaged rows or
    // with none. Busy and Unreadable leave the lists not ready, and the caller tries again.
    enum class Opening { Opened, Busy, Unreadable };

    // One attempt to open and read.
    Opening tryOpen()
    {
        // An empty file counts as new: there is nothing in it to read or to lose.
        const bool existed = QFileInfo(m_path).size() > 0;
        // SQLite removes the WAL when the last connection closes in order, so one with content
        // points to an end without that. It has to be looked at before opening, which creates or
        // replays a WAL itself.
        m_unclean = existed && QFileInfo(m_path + QStringLiteral("-wal")).size() > 0;
        QDir().mkpath(QFileInfo(m_path).absolutePath());
        QSqlError error;
        QSqlDatabase db = m_connection.open(writableSource(m_path), error);
        Contents contents;
        // Each stage runs only if the one before it succeeded, and `error` keeps the first
        // failure, which decides all that follows.
        if (!error.isValid())
            probe(db, error) && createSchema(db, error) && readContents(db, contents, error);
        const int code = error.isValid() ? sqliteCode(error) : 0;
        if (!error.isValid()) {
            m_writable = true;
            opened(std::move(contents), writableSource(m_path));
            return Opening::Opened;
        }
        // The failed connection lets go of the file before it is replaced or read in another way.
        m_connection.close();
        // Damage is tested before busy and before rights, because such a file is not worth another
        // try as it stands.
        if (isDamage(code)) {
            Logger::write(QStringLiteral("the list database %1 cannot be read: %2").arg(m_path, error.text()), true);
            replaceDamaged();
            return Opening::Opened;
        }
        if (isBusy(code))
            return Opening::Busy;
        // Rights or room: the file is read as it stands, and the changes
        // wait until it can be written.
        if (!std::exchange(m_readOnlySaid, true))
            Logger::write(QStringLiteral("the list database %1 cannot be opened for writing (%2): it is read as it "
                                         "stands")
                              .arg(m_path, error.text()),
                          true);
        // Nothing is stored yet, so the lists start empty although the file cannot be created now.
        // m_writable stays false, and each later write attempt tries to open the file anew.
        if (!existed) {
            opened(Contents(), writableSource(m_path));
            return Opening::Opened;
        }
        QSqlError readError;
        for (const Source &source : readOnlySources()) {
            readError = QSqlError();
            // A connection of its own for each way, closed at the end of its turn; the source that
            // worked is passed on, and the reader opens it for itself.
            Connection reading("opening");
            QSqlDatabase ro = reading.open(source, readError);
            Contents read;
            if (!readError.isValid() && probe(ro, readError) && readContents(ro, read, readError)) {
                opened(std::move(read), source);
                return Opening::Opened;
            }
            if (isDamage(sqliteCode(readError))) {
                reading.drop();
                replaceDamaged();
                return Opening::Opened;
            }
            if (isBusy(sqliteCode(readError)))
                return Opening::Busy;
        }
        return Opening::Unreadable;
    }

    // The ways to read a file that cannot be written, in turn.  A WAL with
    // no index beside it (the folder cannot take one) holds committed rows
    // that neither a read-only nor an immutable connection reads: the file
    // and its WAL are read from a private copy, opened where it can be
    // written.
    QList<Source> readOnlySources()
    {
        // The order matters: the plain read-only way sees the WAL where it can be used, and the
        // immutable one, which leaves the WAL out, comes last.
        QList<Source> sources{readOnlySource(m_path, false)};
        const QString wal = m_path + QStringLiteral("-wal");
        if (QFileInfo(wal).size() > 0 && !QFile::exists(m_path + QStringLiteral("-shm"))) {
            // The folder is deleted with this object, so it is kept in a member for as long as the
            // reader may read from it.
            m_privateCopy = std::make_unique<QTemporaryDir>();
            const QString copy = m_privateCopy->filePath(QFileInfo(m_path).fileName());
            if (m_privateCopy->isValid() && copyWhole(m_path, copy) && copyWhole(wal, copy + QStringLiteral("-wal")))
                sources.append(writableSource(copy));
            else
                m_privateCopy.reset();
        }
        sources.append(readOnlySource(m_path, true));
        return sources;
    }

    // The last attempt, on the writer's thread at the end; then the
    // connection closes.  While another program holds the database, it is
    // tried again for a while: what waits would be lost otherwise.
    void finish()
    {
        // The timer was made on this thread and has to be stopped on it. drain() may make a new
        // one after a failure, hence the second reset below.
        m_retry.reset();
        QElapsedTimer waited;
        waited.start();
        drain();
        // Only a held database is worth waiting for here; after another failure a single attempt
        // has been made and the rest stays unwritten.
        while (m_lastBusy && waited.elapsed() < ListDatabase::kLastWriteWaitMs)
            drain();
        m_retry.reset();
        m_connection.drop();
    }

    void closeConnection() { m_connection.close(); }

    // A copy of the database as it stands, once per opening (rows that
    // cannot be read are dropped only after it); false when none could be
    // made.
    bool copyAsItStands(QSqlDatabase &db)
    {
        // One copy serves the whole opening: later finds of unreadable rows rely on it and go on
        // to drop their rows.
        if (!m_rowCopy.isEmpty())
            return true;
        // Made under a name of its own (SQLite keeps a journal beside it
        // while it writes) and only then given the copy's name, so that no
        // part of a copy ever counts as one.
        const QString copy = stampedCopyName(m_path);
        const QString making = m_path + QStringLiteral(".copying");
        // A run that ended while copying can have left this file, and VACUUM INTO refuses a target
        // that has content.
        QFile::remove(making);
        QSqlQuery query(db);
        // Writes one compact file that includes the committed rows still in the WAL. It cannot run
        // inside a transaction, so changes that call this must be `bare`.
        query.prepare(QStringLiteral("VACUUM INTO ?"));
        query.addBindValue(making);
        if (!exec(query) || !QFile::rename(making, copy)) {
            QFile::remove(making);
            damageSaid(QString());
            return false;
        }
        m_rowCopy = copy;
        boundCopies(m_path, AppSettings::kDamagedCopies);
        damageSaid(copy);
        return true;
    }

    // A damaged database: copied aside whole, then replaced by what could be
    // read of it.  When no copy can be made it stays, the lists are what
    // could be read, and the writes wait for a copy.
    void replaceDamaged()
    {
        // The reader has to let go of the files before they are removed. Waiting for it cannot
        // lock up, because the reader only posts to the writer and does not wait for it.
        QMetaObject::invokeMethod(m_face->m_reader, [reader = m_face->m_reader] { reader->closeConnection(); },
                                  Qt::BlockingQueuedConnection);
        QSqlError error;
        Salvage found;
        {
            QSqlDatabase db = m_connection.open(writableSource(m_path), error);
            // Without the right to write, or when that way fails, the rows are taken from the file
            // as it stands.
            if (!db.isOpen()) {
                m_connection.close();
                db = m_connection.open(readOnlySource(m_path, true), error);
            }
            if (db.isOpen())
                found = salvage(db);
        }
        m_connection.drop();
        // Kept in a member, since the replacement may have to be tried again much later, from
        // writable().
        m_salvage = std::move(found);
        if (tryReplace())
            return;
        // The files stay: the program runs from what could be read.
        if (!std::exchange(m_damagedFiles, true))
            damageSaid(QString());
        // At the start the lists still have to be handed over; later on the window already has its
        // rows and needs nothing.
        if (!m_openedOnce)
            opened(contentsOf(*m_salvage), readOnlySource(m_path, true));
    }

    void drain()
    {
        QList<Change> taken;
        std::function<void()> hold;
        {
            // The whole queue is taken at once, so hand() is not held up while statements run. The
            // flag is cleared under the same lock: a change that comes after this posts a new
            // drain().
            QMutexLocker lock(&m_mutex);
            m_drainPosted = false;
            taken = std::exchange(m_waiting, {});
            hold = m_hold;
        }
        // Changes handed over before the opening wait for it.
        if (taken.isEmpty() || !m_openedOnce) {
            m_lastBusy = false;
            if (!taken.isEmpty()) {
                QMutexLocker lock(&m_mutex);
                // Put back in front of what was handed over meanwhile, which keeps the order.
                // m_unwritten still counts them.
                m_waiting = taken + m_waiting;
            }
            return;
        }
        QSqlError error;
        QSqlDatabase db = writable(error);
        qsizetype done = 0;
        QList<qint64> dropped;
        // Ordinary changes that follow each other share one transaction. With A, B, C, D waiting
        // and C bare, A and B are committed together, C runs by itself, and D gets a second
        // transaction.
        while (db.isOpen() && done < taken.size() && !error.isValid()) {
            if (taken.at(done).bare) {
                bool ok = true;
                // After a failed step the remaining ones are not called, because && stops there.
                for (const Step &step : taken.at(done).steps)
                    ok = ok && step(db);
                const QSqlError why = std::exchange(t_stepError, QSqlError());
                // Only a failure of the store keeps a bare change for another try; with any other
                // failure it counts as done, since trying again would fail in the same way and
                // block what waits behind it.
                if (!ok && why.isValid() && isStoreFailure(sqliteCode(why))) {
                    error = why;
                    break;
                }
                ++done;
                continue;
            }
            qsizetype end = done;
            while (end < taken.size() && !taken.at(end).bare)
                ++end;
            if (!transact(db, taken.mid(done, end - done), hold, error, dropped))
                break;
            done = end;
        }
        // The number of the last change dealt with, or -1 when this attempt got none through.
        const qint64 last = done > 0 ? taken.at(done - 1).id : -1;
        {
            QMutexLocker lock(&m_mutex);
            m_unwritten -= done;
            m_failed = error.isValid();
            // What was not written goes back ahead of newer changes, so an update cannot overtake
            // the insert it refers to.
            if (m_failed)
                m_waiting = taken.mid(done) + m_waiting;
            // Woken after success and failure alike, as waitWritten() ends on either.
            m_idle.wakeAll();
        }
        const bool ok = !error.isValid();
        const int code = ok ? 0 : sqliteCode(error);
        const QString why = ok ? QString() : error.text();
        m_lastBusy = isBusy(code);
        if (!ok) {
            // A connection opened while its folder was read-only stays
            // read-only: the next try opens afresh.
            m_connection.close();
            m_writable = false;
            // With m_damagedFiles set the rows were salvaged already and only the copy is missing,
            // so salvaging is not repeated; the retry takes care of it.
            if (isDamage(code) && !m_damagedFiles) {
                Logger::write(QStringLiteral("the list database %1 is damaged: %2").arg(m_path, why), true);
                replaceDamaged();
            }
            // Made here and not in the constructor, so that the timer belongs to the writer's
            // thread and fires there.
            if (!m_retry) {
                m_retry = std::make_unique<QTimer>();
                m_retry->setSingleShot(true);
                m_retry->setInterval(AppSettings::kRetryMs);
                QObject::connect(m_retry.get(), &QTimer::timeout, this, [this] { drain(); });
            }
            m_retry->start();
        }
        // One number is enough, because changes finish in the order of their numbers.
        if (last >= 0)
            m_face->m_lastCommitted.store(last);
        QMetaObject::invokeMethod(
            m_face,
            [face = m_face, ok, code, why, dropped] {
                // The dropped ones must be taken out first: their numbers are not above the last
                // one finished, so runCommitted() would otherwise report them as written.
                face->dropped(dropped);
                face->written(ok, code, why);
                face->runCommitted();
            },
            Qt::QueuedConnection);
    }

private:
    // The writable connection, opened when it is not; a failure in `error`.
    QSqlDatabase writable(QSqlError &error)
    {
        // A damaged file is not written to before it has been copied and replaced.
        if (m_damagedFiles && !tryReplace()) {
            error = storeError(kSqliteCantOpen, QStringLiteral("the damaged database could not be copied aside"));
            return QSqlDatabase();
        }
        QSqlDatabase db = m_connection.open(writableSource(m_path), error);
        // Once probed, the database is not probed again until a failure clears m_writable.
        if (!db.isOpen() || m_writable)
            return db;
        // Opening succeeds even for a file that cannot be used, so a read and the schema decide.
        // Only then is the reader sent to the same file.
        if (probe(db, error) && createSchema(db, error)) {
            m_writable = true;
            tellReader(writableSource(m_path));
            // The file is read where it lies from now on.
            m_privateCopy.reset();
            return db;
        }
        m_connection.close();
        return QSqlDatabase();
    }

    // Copies the damaged files aside and, only then, replaces them by what
    // could be read; false when no copy could be made.
    bool tryReplace()
    {
        // The copy comes before any removal: when it fails, the originals have not been touched.
        const QString copy = copyFilesAside(m_path);
        if (copy.isEmpty())
            return false;
        // The WAL and its index belong to the old file; left beside a new one they would not match
        // it.
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(m_path + suffix);
        QSqlError error;
        QSqlDatabase db = m_connection.open(writableSource(m_path), error);
        if (db.isOpen() && createSchema(db, error) && m_salvage)
            restore(db, *m_salvage);
        // True when the damage was reported before without a copy; then the late copy is only
        // logged, and no second message is sent.
        const bool wasDamaged = std::exchange(m_damagedFiles, false);
        m_writable = db.isOpen() && !error.isValid();
        tellReader(writableSource(m_path));
        if (!wasDamaged)
            damageSaid(copy);
        if (!m_openedOnce)
            opened(m_salvage ? contentsOf(*m_salvage) : Contents(), writableSource(m_path));
        else if (wasDamaged)
            Logger::write(QStringLiteral("the damaged list database was copied to %1 and replaced").arg(copy));
        m_salvage.reset();
        return true;
    }

    void damageSaid(const QString &copy)
    {
        QMetaObject::invokeMethod(m_face, [face = m_face, copy] { face->damageFound(copy); }, Qt::QueuedConnection);
    }

    // The reader reads the way the writer could.
    void tellReader(const Source &source)
    {
        // Posted like the page requests, so a page asked for after this is read from the new
        // source.
        QMetaObject::invokeMethod(m_face->m_reader, [reader = m_face->m_reader, source] { reader->setSource(source); },
                                  Qt::QueuedConnection);
    }

    void opened(Contents contents, const Source &source)
    {
        // Set before the drain() at the end, which would otherwise put the waiting changes back.
        m_openedOnce = true;
        // Posted before the face learns of the opening, so a page that a ready callback asks for
        // finds the source already set.
        tellReader(source);
        {
            QMutexLocker lock(&m_mutex);
            m_opened = std::move(contents);
            m_openedCondition.wakeAll();
        }
        // A copy for the lambda, which runs on the face's thread and must not read the writer's
        // member.
        const bool check = m_unclean;
        QMetaObject::invokeMethod(
            m_face,
            [face = m_face, check] {
                // Finds nothing when waitReady() or readForLastWrite() took the contents first;
                // the lists have been handed over then.
                if (std::optional<Contents> contents = face->m_writer->takeOpened())
                    face->handOver(std::move(*contents));
                // After an unclean end the whole file is checked, once the
                // lists are shown.
                if (check)
                    QMetaObject::invokeMethod(face->m_reader, [reader = face->m_reader] { reader->check(); },
                                              Qt::QueuedConnection);
            },
            Qt::QueuedConnection);
        drain();
    }

    // Writes the changes in one transaction, each inside a savepoint. If the second of three
    // breaks a rule of the table, the first and the third are committed and the number of the
    // second goes into `dropped`. A failure of the store undoes all three, and the caller queues
    // them again.
    bool transact(QSqlDatabase &db, const QList<Change> &changes, const std::function<void()> &hold, QSqlError &error,
                  QList<qint64> &dropped)
    {
        QSqlQuery begin(db);
        // IMMEDIATE takes the write lock right away, so a held database shows here, before any
        // step has run, and not in the middle of the changes.
        if (!begin.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
            error = begin.lastError();
            return false;
        }
        const auto fail = [&db, &error](QSqlError why) {
            // A failure without a reason gets an I/O code, so that `error` is valid and drain()
            // keeps the changes for another try.
            error = why.isValid() ? why : storeError(kSqliteIoErr, QStringLiteral("a step failed"));
            QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            t_renumbering.rollBack();
            return false;
        };
        for (const Change &change : changes) {
            QSqlQuery savepoint(db);
            if (!savepoint.exec(QStringLiteral("SAVEPOINT change")))
                return fail(savepoint.lastError());
            t_renumbering.beginChange();
            bool ok = true;
            for (const Step &step : change.steps) {
                if (!(ok = step(db)))
                    break;
            }
            if (ok) {
                QSqlQuery(db).exec(QStringLiteral("RELEASE change"));
                t_renumbering.releaseChange();
                continue;
            }
            // The moves noted by this change are forgotten with its rows, or later steps would be
            // sent to places where nothing was stored.
            t_renumbering.rollBackChange();
            const QSqlError why = std::exchange(t_stepError, QSqlError());
            if (why.isValid() && isStoreFailure(sqliteCode(why)))
                return fail(why);
            // A change that can never be written: it alone is dropped.
            QSqlQuery(db).exec(QStringLiteral("ROLLBACK TO change"));
            // ROLLBACK TO undoes the work but leaves the savepoint open; the release removes it
            // before the next change opens one of the same name.
            QSqlQuery(db).exec(QStringLiteral("RELEASE change"));
            Logger::write(QStringLiteral("a change of the stored lists cannot be written and was dropped: %1")
                              .arg(why.text()),
                          true);
            dropped.append(change.id);
        }
        // Called while the transaction is open, with the write lock held and nothing committed
        // yet.
        if (hold)
            hold();
        QSqlQuery end(db);
        if (!end.exec(QStringLiteral("COMMIT")))
            return fail(end.lastError());
        m_face->m_committed.fetch_add(1);
        // Only now are the moved rows in the file, so only now may their places outlive the
        // transaction.
        t_renumbering.commit();
        for (auto it = t_renumbering.taken.cbegin(); it != t_renumbering.taken.cend(); ++it)
            QMetaObject::invokeMethod(
                m_face,
                [face = m_face, table = it.key(), high = it->first, low = it->second] {
                    emit face->placesTaken(table, high, low);
                },
                Qt::QueuedConnection);
        t_renumbering.taken.clear();
        return true;
    }

    ListDatabase *m_face;
    QString m_path;
    Connection m_connection{"writer"};
    QMutex m_mutex;
    QWaitCondition m_idle;
    QWaitCondition m_openedCondition;
    // Rows in front of bounded lists that wait past their bound leave them,
    // the oldest first (under the mutex).
    void boundWaiting()
    {
        // Each list's waiting rows past its bound.
        QHash<std::pair<QString, QString>, qsizetype> excess;
        // Each list starts at minus its bound and adds its waiting rows: with a bound of 100 and
        // changes of 60 and 70 rows it comes to 30 too many. In the second pass the first change
        // loses its 30 oldest rows, and the other stays whole.
        for (const Change &change : std::as_const(m_waiting)) {
            for (const FrontRows &rows : change.front) {
                auto it = excess.find({rows.table, rows.account});
                if (it == excess.end())
                    it = excess.insert({rows.table, rows.account}, -rows.bound);
                *it += rows.size();
            }
        }
        // Lists within their bound are taken out, so what remains is above zero and the second
        // pass can stop as soon as the table is empty.
        for (auto it = excess.begin(); it != excess.end();)
            it = *it > 0 ? std::next(it) : excess.erase(it);
        for (Change &change : m_waiting) {
            if (excess.isEmpty())
                return;
            for (FrontRows &rows : change.front) {
                const auto it = excess.find({rows.table, rows.account});
                if (it == excess.end())
                    continue;
                const qsizetype n = std::min(*it, rows.size());
                rows.dropOldest(n);
                *it -= n;
                if (*it <= 0)
                    excess.erase(it);
            }
        }
    }

    QList<Change> m_waiting;
    // Changes handed over and not yet finished, including those drain() is working on; guarded by
    // the mutex like the queue.
    qsizetype m_unwritten = 0;
    // The last attempt failed: hand() posts nothing, and the retry timer or waitWritten() starts
    // the next one.
    bool m_failed = false;
    bool m_drainPosted = false;
    // The last attempt found the database held by another program.
    bool m_lastBusy = false;
    std::function<void()> m_hold;
    std::unique_ptr<QTimer> m_retry;
    std::optional<Contents> m_opened;
    bool m_openedTaken = false;
    // Used on the writer's thread alone, so without the mutex.
    bool m_openedOnce = false;
    bool m_writable = false;
    bool m_unclean = false;
    bool m_unreadableSaid = false;
    bool m_readOnlySaid = false;
    std::unique_ptr<QTemporaryDir> m_privateCopy;
    // The damaged files are still in place because no copy could be made; tryReplace() clears
    // this.
    bool m_damagedFiles = false;
    std::optional<Salvage> m_salvage;
    QString m_rowCopy;
    QElapsedTimer m_busySince;
    bool m_busySaid = false;
};

void ListDatabase::Reader::damageFound()
{
    // The reader lets go of the file first. The call to the writer is posted and not waited for,
    // because replaceDamaged() waits for the reader in turn and both threads would stand still.
    m_connection.close();
    QMetaObject::invokeMethod(m_face->m_writer, [writer = m_face->m_writer] { writer->replaceDamaged(); },
                              Qt::QueuedConnection);
}

namespace {
QPointer<ListDatabase> &shared()
{
    // The pointer becomes null when the object is deleted, by close() or by its parent, so
    // isOpen() stays true to the facts and instance() can open anew.
    static QPointer<ListDatabase> database;
    return database;
}
} // namespace

const QStringList &ListDatabase::listTables()
{
    // These names are put into statements as text, since SQL cannot bind a table name, so they
    // have to stay plain identifiers.
    static const QStringList tables{QStringLiteral("port_forward"), QStringLiteral("today_list"),
                                    QStringLiteral("api_today_list"), QString::fromLatin1(kHistoryTable)};
    return tables;
}

ListDatabase &ListDatabase::instance()
{
    if (!shared()) {
        const QFileInfo settings(config::settings().fileName());
        // The database lies beside the settings file and takes its name: settings in "my.app.ini"
        // give "my.app.lists.sqlite".
        const QString path = settings.absoluteDir().filePath(settings.completeBaseName() + QStringLiteral(".lists.sqlite"));
        shared() = new ListDatabase(path, QCoreApplication::instance());
    }
    return *shared();
}

bool ListDatabase::isOpen() { return !shared().isNull(); }

void ListDatabase::close() { delete shared().data(); }

ListDatabase::ListDatabase(const QString &path, QObject *parent) : QObject(parent), m_path(path)
{
    static quint64 openings = 0;
    m_opening = ++openings;
    // The reader is made before the writer, whose opening already posts calls to it.
    m_reader = new Reader(this);
    m_reader->moveToThread(&m_readerThread);
    // `finished` is emitted on the ending thread, and the direct connection runs finish() right
    // there, where the connection was opened.
    connect(&m_readerThread, &QThread::finished, m_reader, [reader = m_reader] { reader->finish(); },
            Qt::DirectConnection);
    m_readerThread.setObjectName(QStringLiteral("list reader"));
    m_readerThread.start(QThread::LowPriority);
    m_writer = new Writer(this, m_path);
    m_writer->moveToThread(&m_thread);
    // The last attempt runs as the writer's thread ends, on that thread: a
    // call posted to it would be dropped once the application object is
    // going away, and the writer's timer must stop where it runs.
    connect(&m_thread, &QThread::finished, m_writer, [writer = m_writer] { writer->finish(); }, Qt::DirectConnection);
    m_thread.setObjectName(QStringLiteral("list writer"));
    m_thread.start();
    QMetaObject::invokeMethod(m_writer, [writer = m_writer] { writer->openStore(); }, Qt::QueuedConnection);
}

ListDatabase::~ListDatabase()
{
    m_closing = true;
    // The writer ends first while the reader still runs: its last attempt may meet damage, and
    // replaceDamaged() then waits for an answer from the reader's thread.
    m_thread.quit();
    m_thread.wait();
    m_readerThread.quit();
    m_readerThread.wait();
    // Deleted only after both threads have ended, so no call of theirs is still running on them.
    delete m_writer;
    delete m_reader;
    // At the program's end the settings may be gone already: the next start
    // finishes what waited (a move out of the preference file).
    if (!QCoreApplication::closingDown())
        runCommitted();
}

void ListDatabase::handOver(Contents contents)
{
    m_writer->markTaken();
    // The contents can arrive by the queued call or by a wait; the first to come counts. The flag
    // is set before the callbacks run, so whenReady() called from within one of them runs at once.
    if (std::exchange(m_ready, true))
        return;
    m_contents = std::move(contents);
    for (auto *turn : {&m_whenReady, &m_whenReadyLate}) {
        // The list is emptied before its callbacks run. Those meant to go in order run before the
        // late ones, and one whose context is gone is left out.
        const auto waiting = std::exchange(*turn, {});
        for (const auto &[context, ready] : waiting) {
            if (context)
                ready();
        }
    }
    emit this->ready();
}

void ListDatabase::whenReady(QObject *context, std::function<void()> ready, Turn turn)
{
    // Once the lists are there the callback runs within this call, before it returns, and `turn`
    // no longer matters.
    if (m_ready) {
        ready();
        return;
    }
    (turn == Turn::InOrder ? m_whenReady : m_whenReadyLate).append({QPointer<QObject>(context), std::move(ready)});
}

bool ListDatabase::readForLastWrite()
{
    if (m_ready)
        return true;
    bool opened = false;
    // Waits for the writer's thread, which is why the lambda may write to a local variable; the
    // writer must not call this itself.
    QMetaObject::invokeMethod(
        m_writer, [writer = m_writer, &opened] { opened = writer->openAtLast(kLastWriteWaitMs); },
        Qt::BlockingQueuedConnection);
    if (opened) {
        // Taken directly, since the queued hand-over needs an event loop that may not turn again
        // at the end. Changes that the ready callbacks make now are still queued before the
        // writer's last attempt.
        if (std::optional<Contents> contents = m_writer->takeOpened())
            handOver(std::move(*contents));
    }
    if (!m_ready)
        Logger::write(QStringLiteral("the list database %1 could not be read before the end: the changes of this run "
                                     "that waited for it are not written")
                          .arg(m_path),
                      true);
    return m_ready;
}

bool ListDatabase::waitReady(int timeoutMs)
{
    if (m_ready)
        return true;
    if (!m_writer->waitOpened(timeoutMs))
        return false;
    // The hand-over happens inside this call, so the ready callbacks run before it returns.
    if (std::optional<Contents> contents = m_writer->takeOpened())
        handOver(std::move(*contents));
    return m_ready;
}

// Answers from what the opening read; a markList() written since does not show here.
bool ListDatabase::hasList(const QString &table, const QString &account) const
{
    return m_contents.lists.contains({table, accountOf(account)});
}

QList<ListDatabase::Row> ListDatabase::takeRows(const QString &table, const QString &account)
{
    // Moves the rows out, so the memory is not held twice; a second call for the same list gets an
    // empty one.
    return m_contents.rows.take({table, accountOf(account)});
}

std::pair<qint64, qint64> ListDatabase::placeBounds(const QString &table) const
{
    return m_contents.bounds.value(table, {0, 0});
}

std::optional<QString> ListDatabase::text(const QString &name) const
{
    const auto it = m_contents.texts.constFind(name);
    return it == m_contents.texts.cend() ? std::nullopt : std::optional(*it);
}

std::optional<QString> ListDatabase::movedDigest(const QString &key) const
{
    const auto it = m_contents.moved.constFind(key);
    return it == m_contents.moved.cend() ? std::nullopt : std::optional(*it);
}

qint64 ListDatabase::historyCount(const QString &account) const
{
    // The number at the time of opening; changes written later do not alter it.
    return m_contents.historyCounts.value(accountOf(account), 0);
}

void ListDatabase::readPage(const QString &account, std::optional<qint64> belowSeq, int limit, QObject *context,
                            PageRead read)
{
    QMetaObject::invokeMethod(
        m_reader,
        [reader = m_reader, account, belowSeq, limit, context = QPointer<QObject>(context),
         read = std::move(read)]() mutable { reader->readPage(account, belowSeq, limit, context, std::move(read)); },
        Qt::QueuedConnection);
}

void ListDatabase::write(QList<Step> steps, std::function<void()> committed, QList<FrontRows> front)
{
    // A callback without steps still goes through the queue, and so runs after the changes handed
    // over before it have been dealt with.
    if (steps.isEmpty() && !committed)
        return;
    const qint64 id = ++m_nextChange;
    if (committed)
        m_onCommitted.insert(id, std::move(committed));
    m_writer->hand({id, std::move(steps), false, std::move(front)});
}

namespace {
// Rows updated in order, one statement each, named as the window names them.
ListDatabase::Step updateStatements(QString table, QList<ListDatabase::Row> rows, QString account)
{
    return [table = std::move(table), rows = std::move(rows), account = std::move(account)](QSqlDatabase &db) {
        QSqlQuery query(db);
        query.prepare(QStringLiteral("UPDATE %1 SET json = ? WHERE seq = ? AND account = ?").arg(table));
        for (const ListDatabase::Row &row : rows) {
            query.bindValue(0, textOf(row.json));
            // Looked up when the step runs and not when it is made: whether a row was moved is
            // known only after its insert was written. A place that no longer exists changes no
            // row and is no failure.
            query.bindValue(1, t_renumbering.resolve(table, row.seq));
            query.bindValue(2, accountOf(account));
            if (!exec(query))
                return false;
        }
        return true;
    };
}

// The places new rows take in the table as the writer finds it: the rows
// put in front go above every stored row and those put at the end below
// them, each block in its own order, shifted as a whole where the window's
// places are taken (by rows another program or an earlier opening wrote,
// or read when the window's read could not see them).
bool takePlaces(QSqlDatabase &db, const QString &table, QList<qint64> &rows)
{
    // Moves whole blocks so that their inner order stays. With stored places from -3 to 12, front
    // rows 11 and 12 shift by 12 + 1 - 11 = 2 to 13 and 14, and end rows -2 and -3 shift by -3 - 1
    // + 2 = -2 to -4 and -5.
    if (rows.isEmpty())
        return true;
    QSqlQuery bounds(db);
    if (!exec(bounds, QStringLiteral("SELECT coalesce(max(seq), 0), coalesce(min(seq), 0) FROM %1").arg(table))
        || !bounds.next()) {
        if (!t_stepError.isValid())
            t_stepError = bounds.lastError();
        return false;
    }
    // Zero divides the two sides: places above it were put in front, the others at the end. The
    // clamps hold to that even when the table has rows on one side only.
    const qint64 high = std::max<qint64>(bounds.value(0).toLongLong(), 0);
    const qint64 low = std::min<qint64>(bounds.value(1).toLongLong(), 0);
    // Empty when the block has no row on that side, which then needs no shift.
    std::optional<qint64> lowestFront;
    std::optional<qint64> highestEnd;
    for (const qint64 seq : std::as_const(rows)) {
        if (seq > 0)
            lowestFront = std::min(lowestFront.value_or(seq), seq);
        else
            highestEnd = std::max(highestEnd.value_or(seq), seq);
    }
    const qint64 up = lowestFront && *lowestFront <= high ? high + 1 - *lowestFront : 0;
    const qint64 down = highestEnd && *highestEnd >= low ? low - 1 - *highestEnd : 0;
    if (up == 0 && down == 0)
        return true;
    auto &moved = t_renumbering.change[table];
    auto &[highest, lowest] = t_renumbering.takenInChange[table];
    for (qint64 &seq : rows) {
        const qint64 shift = seq > 0 ? up : down;
        if (shift == 0)
            continue;
        // Remembered under the window's place, since later changes will still name the row by it.
        moved.insert(seq, seq + shift);
        seq += shift;
        highest = std::max(highest, seq);
        lowest = std::min(lowest, seq);
    }
    return true;
}

// One statement with its values bound in order.
ListDatabase::Step boundStep(QString sql, QVariantList values)
{
    // The values are bound by position, so their number and order must match the question marks in
    // the statement.
    return [sql = std::move(sql), values = std::move(values)](QSqlDatabase &db) {
        QSqlQuery query(db);
        query.prepare(sql);
        for (const QVariant &value : values)
            query.addBindValue(value);
        return exec(query);
    };
}
} // namespace

ListDatabase::Step ListDatabase::insertRows(const QString &table, const QString &account, QList<Row> rows)
{
    QList<qint64> seqs;
    seqs.reserve(rows.size());
    for (const Row &row : std::as_const(rows))
        seqs.append(row.seq);
    return insertRows(table, account, std::move(seqs),
                      [rows = std::move(rows)](qsizetype i) { return rows.at(i).json; });
}

// `jsonOf` is called on the writer's thread when the step runs, and again if the transaction is
// tried again. It must give the same text for the same index each time and rely on nothing the
// window may change.
ListDatabase::Step ListDatabase::insertRows(const QString &table, const QString &account, QList<qint64> seqs,
                                            std::function<QString(qsizetype)> jsonOf)
{
    return [table, account, seqs = std::move(seqs), jsonOf = std::move(jsonOf)](QSqlDatabase &db) {
        // Works on a copy, because a step that was rolled back runs again and has to start from
        // the window's own places.
        QList<qint64> placed = seqs;
        if (!takePlaces(db, table, placed))
            return false;
        QSqlQuery query(db);
        query.prepare(QStringLiteral("INSERT INTO %1 (seq, account, json) VALUES (?, ?, ?)").arg(table));
        for (qsizetype i = 0; i < placed.size(); ++i) {
            query.bindValue(0, placed.at(i));
            query.bindValue(1, accountOf(account));
            query.bindValue(2, textOf(jsonOf(i)));
            if (!exec(query))
                return false;
        }
        return true;
    };
}

ListDatabase::Step ListDatabase::updateRows(const QString &table, const QString &account, QList<Row> rows)
{
    return updateStatements(table, std::move(rows), account);
}

ListDatabase::Step ListDatabase::dropRows(const QString &table, const QString &account, QList<qint64> seqs)
{
    return [table, account, seqs = std::move(seqs)](QSqlDatabase &db) {
        QSqlQuery query(db);
        query.prepare(QStringLiteral("DELETE FROM %1 WHERE seq = ? AND account = ?").arg(table));
        for (const qint64 seq : seqs) {
            query.bindValue(0, t_renumbering.resolve(table, seq));
            query.bindValue(1, accountOf(account));
            if (!exec(query))
                return false;
        }
        return true;
    };
}

ListDatabase::Step ListDatabase::dropThrough(const QString &table, const QString &account, qint64 seq)
{
    return [table, account, seq](QSqlDatabase &db) {
        // The statement is built inside the step so that the place is resolved when it runs, after
        // the inserts before it.
        return boundStep(QStringLiteral("DELETE FROM %1 WHERE account = ? AND seq <= ?").arg(table),
                         {accountOf(account), t_renumbering.resolve(table, seq)})(db);
    };
}

ListDatabase::Step ListDatabase::dropIps(const QString &table, const QString &account, QStringList ips)
{
    return [table, account, ips = std::move(ips)](QSqlDatabase &db) {
        QSqlQuery query(db);
        // json_extract() fails on text that is no JSON; the CASE gives NULL there instead, which
        // equals no IP, so such rows stay where they are.
        query.prepare(QStringLiteral("DELETE FROM %1 WHERE account = ? AND CASE WHEN json_valid(json) THEN "
                                     "json_extract(json, '$.ip') END = ?")
                          .arg(table));
        for (const QString &ip : ips) {
            query.bindValue(0, accountOf(account));
            query.bindValue(1, ip);
            if (!exec(query))
                return false;
        }
        return true;
    };
}

ListDatabase::Step ListDatabase::keepFront(const QString &table, const QString &account, qint64 keep)
{
    // The subquery finds the newest row beyond those kept: with places 9, 7, 6, 4, 2 and `keep` 3
    // it is 4, so 4 and 2 go. With `keep` rows or fewer it is NULL, the comparison matches
    // nothing, and no row is deleted.
    return boundStep(QStringLiteral("DELETE FROM %1 WHERE account = ? AND seq <= (SELECT seq FROM %1 WHERE "
                                    "account = ? ORDER BY seq DESC LIMIT 1 OFFSET ?)")
                         .arg(table),
                     {accountOf(account), accountOf(account), keep});
}

ListDatabase::Step ListDatabase::clearList(const QString &table, const QString &account)
{
    return boundStep(QStringLiteral("DELETE FROM %1 WHERE account = ?").arg(table), {accountOf(account)});
}

ListDatabase::Step ListDatabase::markList(const QString &table, const QString &account)
{
    // Records that the list exists, so that a stored but empty list can be told from one never
    // stored; marking it again changes nothing.
    return boundStep(QStringLiteral("INSERT OR IGNORE INTO lists (name, account) VALUES (?, ?)"),
                     {table, accountOf(account)});
}

ListDatabase::Step ListDatabase::putText(const QString &name, const QString &text)
{
    return boundStep(QStringLiteral("INSERT OR REPLACE INTO texts (name, value) VALUES (?, ?)"), {name, text});
}

ListDatabase::Step ListDatabase::markMoved(const QString &key, const QString &digest)
{
    return boundStep(QStringLiteral("INSERT OR REPLACE INTO moved (name, digest) VALUES (?, ?)"), {key, digest});
}

ListDatabase::Step ListDatabase::clearAll()
{
    return [](QSqlDatabase &db) {
        // Empties the tables but leaves them and their indexes in place, so no schema has to be
        // made again.
        QStringList tables = listTables();
        tables << QStringLiteral("lists") << QStringLiteral("texts") << QStringLiteral("moved");
        for (const QString &table : std::as_const(tables)) {
            QSqlQuery query(db);
            if (!exec(query, QStringLiteral("DELETE FROM %1").arg(table)))
                return false;
        }
        return true;
    };
}

void ListDatabase::rowsUnreadable(const QString &table, const QString &account, QList<qint64> seqs)
{
    Logger::write(QStringLiteral("%1 rows of %2 in the list database %3 cannot be read").arg(seqs.size()).arg(table, m_path),
                  true);
    // The copy is the database as it stands, made by the writer, which no
    // change can come between; the rows go only once it is made.
    m_writer->hand({++m_nextChange,
                    {[writer = m_writer, table, account, seqs](QSqlDatabase &db) {
                         // The && keeps the rows when no copy could be made. The change is bare
                         // because the copy cannot be made inside a transaction.
                         return writer->copyAsItStands(db) && dropRows(table, account, seqs)(db);
                     }},
                    true});
}

void ListDatabase::damageFound(const QString &copy)
{
    // One damage, one message.
    if (std::exchange(m_damageSaid, true))
        return;
    if (copy.isEmpty()) {
        Logger::write(QStringLiteral("the list database %1 was damaged: what could be read is kept, but no copy of it "
                                     "could be made")
                          .arg(m_path),
                      true);
        toast(TranslationMgr::instance().text(kDamagedNoCopyText));
    } else {
        Logger::write(QStringLiteral("the list database %1 was damaged: what could be read is kept, and the damaged "
                                     "database was copied to %2")
                          .arg(m_path, copy),
                      true);
        toast(TranslationMgr::instance().text(kDamagedText).arg(copy));
    }
    emit damaged(copy);
}

void ListDatabase::unreadable()
{
    // The report is queued, so the lists may have been read by the time it arrives; then there is
    // nothing left to say.
    if (std::exchange(m_unreadableSaid, true) || m_ready)
        return;
    toast(TranslationMgr::instance().text(kUnreadableText));
}

void ListDatabase::held()
{
    // As with an unreadable file, the message comes once and not after the lists are there.
    if (std::exchange(m_heldSaid, true) || m_ready)
        return;
    Logger::write(QStringLiteral("the list database %1 is held by another program: the stored lists show as soon as "
                                 "it lets go")
                      .arg(m_path),
                  true);
    toast(TranslationMgr::instance().text(kHeldText));
}

void ListDatabase::dropped(QList<qint64> changes)
{
    // Their callbacks stand for a write that did not happen, so they are removed without being
    // called.
    for (const qint64 id : changes)
        m_onCommitted.remove(id);
}

QString ListDatabase::damagedCopyPattern(const QString &path)
{
    return QFileInfo(path).fileName() + QStringLiteral(".damaged-*");
}

bool ListDatabase::waitWritten() { return m_writer->waitWritten(); }

void ListDatabase::closeConnections()
{
    // Both calls wait, so on return neither thread has the file open. The next write or page opens
    // it again.
    QMetaObject::invokeMethod(m_writer, [writer = m_writer] { writer->closeConnection(); }, Qt::BlockingQueuedConnection);
    QMetaObject::invokeMethod(m_reader, [reader = m_reader] { reader->closeConnection(); }, Qt::BlockingQueuedConnection);
}

void ListDatabase::holdWriterInTransaction(std::function<void()> hold) { m_writer->setHold(std::move(hold)); }

void ListDatabase::checkpoint()
{
    // With the writer idle, a step of its own writes the WAL back.
    m_writer->hand({++m_nextChange,
                    {[](QSqlDatabase &db) {
                        // SQLite does not checkpoint inside a transaction, so the change is bare.
                        // The result is not looked at: the change counts as done even if the WAL
                        // could not be emptied.
                        run(db, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
                        return true;
                    }},
                    true});
    waitWritten();
}

void ListDatabase::runCommitted()
{
    const qint64 last = m_lastCommitted.load();
    for (auto it = m_onCommitted.begin(); it != m_onCommitted.end();) {
        // Numbers up to the last one finished are due; those above it wait for a later attempt.
        if (it.key() <= last) {
            const std::function<void()> committed = it.value();
            // Taken out before it is called, so it does not run a second time.
            it = m_onCommitted.erase(it);
            committed();
        } else {
            ++it;
        }
    }
}

void ListDatabase::written(bool ok, int sqliteError, const QString &why)
{
    // Only a change of state is reported: ten failed attempts in a row give one message, and the
    // first success after them gives one notice that writing works again.
    if (ok) {
        if (std::exchange(m_failing, false)) {
            Logger::write(QStringLiteral("the stored lists are written again to %1").arg(m_path));
            emit writeRestored();
        }
        return;
    }
    if (std::exchange(m_failing, true))
        return;
    const AppSettings::WriteFailure failure = failureOf(sqliteError, m_path);
    const char *text = AppSettings::failureText(failure);
    Logger::write(QStringLiteral("%1 (%2: %3); they are kept in memory and saved as soon as the database can be "
                                 "written")
                      .arg(QString::fromLatin1(text), m_path, why),
                  true);
    // Nothing is shown while the object is being destroyed, but the signal below is still emitted.
    if (!m_closing)
        toast(TranslationMgr::instance().text(text));
    emit writeFailed(failure);
}

void ListDatabase::toast(const QString &text)
{
    if (m_closing)
        return;
    config::sayError(text);
}
