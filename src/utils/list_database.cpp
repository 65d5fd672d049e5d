/*
 * Keeps lists by account, named texts and marks of moved data in one SQLite file, read on one
 * connection and written on another by a writer thread. write() hands over steps under an id;
 * Writer::drain() runs what waits in transactions, and after a failure puts it back and tries
 * again later. The outcome is posted to the database's own thread, where written() reports it and
 * runCommitted() calls the callbacks up to the last committed id. Reads therefore see a change
 * once it is committed, not when it is handed over. Opening checks the file and rebuilds a damaged
 * one from what can still be read.
 */
#include "utils/list_database.h"

#include "common/config.h"
#include "lang/translation_mgr.h"
#include "utils/logger_utils.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QWaitCondition>

#include <memory>
#include <tuple>
#include <utility>

namespace {

// SQLite's primary result codes that say why a write failed.
constexpr int kSqlitePerm = 3;
constexpr int kSqliteReadOnly = 8;
constexpr int kSqliteIoErr = 10;
constexpr int kSqliteFull = 13;
constexpr int kSqliteCantOpen = 14;

// The error of the last statement of a step that failed, on the writer's
// thread.
thread_local QSqlError t_stepError;

bool exec(QSqlQuery &query)
{
    if (query.exec())
        return true;
    t_stepError = query.lastError();
    return false;
}

bool exec(QSqlQuery &query, const QString &sql)
{
    if (query.exec(sql))
        return true;
    t_stepError = query.lastError();
    return false;
}

// The account as bound: "" for the shared lists (a null text would bind
// NULL).
QString accountOf(const QString &account) { return account.isNull() ? QStringLiteral("") : account; }

// Connection names are shared by the whole process, so they must differ. The counter is atomic
// because the writer takes its number on its own thread.
int connectionNumber()
{
    static std::atomic<int> next{0};
    return ++next;
}

QString placeholderError(const QSqlQuery &query) { return query.lastError().text(); }

int sqliteCode(const QSqlError &error)
{
    bool ok = false;
    // An extended SQLite code keeps the primary one in its low byte: 778 & 0xff is 10,
    // kSqliteIoErr. An error without a numeric code gives -1, which matches none of the constants.
    const int code = error.nativeErrorCode().toInt(&ok);
    return ok ? (code & 0xff) : -1;
}

// Run on existing files too, hence IF NOT EXISTS. The tables named by listTables() share their
// columns, so that one statement text serves them all. seq is the key of the whole table, not of
// one account: a row put under a seq that another account uses replaces that account's row. A row
// in lists says that a list was stored, even when it has no rows left.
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

bool run(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery query(db);
    return query.exec(sql);
}

bool createSchema(QSqlDatabase &db)
{
    QSqlQuery mode(db);
    // WAL mode lets the reader go on while the writer is in a transaction. It is recorded in the
    // file, so the writer's connection has it too; synchronous belongs to a connection, and
    // Writer::connection() sets it again.
    mode.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    run(db, QStringLiteral("PRAGMA synchronous=NORMAL"));
    for (const char *statement : kSchema) {
        if (!run(db, QString::fromLatin1(statement)))
            return false;
    }
    return true;
}

bool quickCheck(QSqlDatabase &db)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA quick_check")) || !query.next())
        return false;
    // A sound file gives the single row ok; problems come as rows of their own, so a second row
    // means damage.
    return query.value(0).toString() == QStringLiteral("ok") && !query.next();
}

// What could be read of a damaged database.
struct Salvage
{
    QHash<QString, QList<std::tuple<qint64, QString, QString>>> rows;
    QList<std::pair<QString, QString>> lists;
    QList<std::pair<QString, QString>> texts;
    QList<std::pair<QString, QString>> moved;
};

// Tables are read one by one, so one that cannot be read does not cost the others. Where reading
// breaks off inside a table, next() returns false and the rows got so far are kept.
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

bool restore(QSqlDatabase &db, const Salvage &found)
{
    if (!run(db, QStringLiteral("BEGIN IMMEDIATE")))
        return false;
    for (auto it = found.rows.cbegin(); it != found.rows.cend(); ++it) {
        QSqlQuery query(db);
        query.prepare(QStringLiteral("INSERT OR REPLACE INTO %1 (seq, account, json) VALUES (?, ?, ?)").arg(it.key()));
        for (const auto &[seq, account, json] : it.value()) {
            query.bindValue(0, seq);
            query.bindValue(1, accountOf(account));
            query.bindValue(2, json);
            query.exec();
        }
    }
    const auto pairs = [&db](const QString &sql, const QList<std::pair<QString, QString>> &from) {
        QSqlQuery query(db);
        query.prepare(sql);
        for (const auto &[a, b] : from) {
            query.bindValue(0, a);
            query.bindValue(1, b);
            query.exec();
        }
    };
    pairs(QStringLiteral("INSERT OR REPLACE INTO lists (name, account) VALUES (?, ?)"), found.lists);
    pairs(QStringLiteral("INSERT OR REPLACE INTO texts (name, value) VALUES (?, ?)"), found.texts);
    pairs(QStringLiteral("INSERT OR REPLACE INTO moved (name, digest) VALUES (?, ?)"), found.moved);
    return run(db, QStringLiteral("COMMIT"));
}

QString stampedCopyName(const QString &path)
{
    // The time runs from year to millisecond, so sorting by name sorts by age, which boundCopies()
    // relies on.
    return path + QStringLiteral(".damaged-")
           + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
}

// Removes the oldest damaged copies past `keep`.
void boundCopies(const QString &path, int keep)
{
    QDir folder = QFileInfo(path).absoluteDir();
    QStringList copies =
        folder.entryList({ListDatabase::damagedCopyPattern(path)}, QDir::Files, QDir::Name);
    // The pattern matches the WAL companions as well; left in, they would count as copies. They go
    // with their main file below: with keep at 2 and copies from May, June and July, May's two
    // files are removed.
    copies.removeIf([](const QString &name) { return name.endsWith(QStringLiteral("-wal")); });
    while (copies.size() > keep) {
        const QString oldest = copies.takeFirst();
        folder.remove(oldest);
        folder.remove(oldest + QStringLiteral("-wal"));
    }
}

// Copies the database file and its WAL aside; the copy's path, or empty.
QString copyFilesAside(const QString &path)
{
    const QString copy = stampedCopyName(path);
    if (!QFile::copy(path, copy))
        return {};
    // The WAL may hold committed changes that the main file lacks. SQLite looks for it under the
    // database's name plus -wal, so the copy keeps that pairing.
    const QString wal = path + QStringLiteral("-wal");
    if (QFile::exists(wal))
        QFile::copy(wal, copy + QStringLiteral("-wal"));
    boundCopies(path, AppSettings::kDamagedCopies);
    return copy;
}

} // namespace

// The writer: the changes handed over, in order, and the connection that
// writes them, on the writer's thread.
class ListDatabase::Writer : public QObject
{
public:
    struct Change
    {
        qint64 id = 0;
        QList<Step> steps;
        // Run outside any transaction (a copy of the database).
        bool bare = false;
    };

    Writer(ListDatabase *face, QString path) : m_face(face), m_path(std::move(path)) {}

    void hand(Change change)
    {
        {
            QMutexLocker lock(&m_mutex);
            m_waiting.append(std::move(change));
            // Counted until it is committed, also while drain() has it out of m_waiting; otherwise
            // waitWritten() could return in between.
            ++m_unwritten;
        }
        QMetaObject::invokeMethod(this, [this] { drain(); }, Qt::QueuedConnection);
    }

    void setHold(std::function<void()> hold)
    {
        QMutexLocker lock(&m_mutex);
        m_hold = std::move(hold);
    }

    bool waitWritten()
    {
        QMutexLocker lock(&m_mutex);
        // The next attempt tells.
        m_failed = false;
        // After a failure the changes would otherwise lie until the retry timer fires. The wait
        // below releases the mutex, which lets drain() in; called on the writer's own thread it
        // would never end.
        QMetaObject::invokeMethod(this, [this] { drain(); }, Qt::QueuedConnection);
        while (m_unwritten > 0 && !m_failed)
            m_idle.wait(&m_mutex);
        return m_unwritten == 0;
    }

    // The last attempt, on the writer's thread at the end; then the
    // connection closes.
    void finish()
    {
        m_retry.reset();
        drain();
        // A drain() that failed has made the timer again, and a timer has to be stopped on its own
        // thread.
        m_retry.reset();
        if (!m_connection.isEmpty()) {
            QSqlDatabase::database(m_connection, false).close();
            QSqlDatabase::removeDatabase(m_connection);
            m_connection.clear();
        }
    }

    void closeConnection()
    {
        if (!m_connection.isEmpty())
            QSqlDatabase::database(m_connection, false).close();
    }

    // Writes what waits, in order, putting neighbouring changes into one transaction and running
    // bare ones between transactions. With ids 5, 6, 7 (bare) and 8 taken, 5 and 6 commit
    // together, 7 runs alone and 8 gets a transaction of its own. If that one fails, done is 3,
    // last is 7, and 8 goes back to the queue.
    void drain()
    {
        QList<Change> taken;
        std::function<void()> hold;
        {
            QMutexLocker lock(&m_mutex);
            taken = std::exchange(m_waiting, {});
            hold = m_hold;
        }
        if (taken.isEmpty())
            return;
        QSqlDatabase db = connection();
        QSqlError error;
        qsizetype done = 0;
        while (done < taken.size() && !error.isValid()) {
            if (taken.at(done).bare) {
                // What a bare step returns is not looked at: the change counts as done and is not
                // tried again.
                for (const Step &step : taken.at(done).steps)
                    step(db);
                ++done;
                continue;
            }
            qsizetype end = done;
            while (end < taken.size() && !taken.at(end).bare)
                ++end;
            if (!transact(db, taken.mid(done, end - done), hold, error))
                break;
            done = end;
        }
        const qint64 last = done > 0 ? taken.at(done - 1).id : -1;
        {
            QMutexLocker lock(&m_mutex);
            m_unwritten -= done;
            m_failed = error.isValid();
            // Put back in front of what came in meanwhile. Were the order lost, a later deletion
            // could run before the insertion it is meant to undo.
            if (m_failed)
                m_waiting = taken.mid(done) + m_waiting;
            m_idle.wakeAll();
        }
        const bool ok = !error.isValid();
        const int code = ok ? 0 : sqliteCode(error);
        const QString why = ok ? QString() : error.text();
        if (!ok) {
            // A connection opened while its folder was read-only stays
            // read-only: the next try opens afresh.
            closeConnection();
            if (!m_retry) {
                m_retry = std::make_unique<QTimer>();
                m_retry->setSingleShot(true);
                m_retry->setInterval(AppSettings::kRetryMs);
                QObject::connect(m_retry.get(), &QTimer::timeout, this, [this] { drain(); });
            }
            m_retry->start();
        }
        // Stored before the call is posted, since runCommitted() reads it. After a partial failure
        // it still moves on, so the callbacks of the part that was committed run.
        if (last >= 0)
            m_face->m_lastCommitted.store(last);
        // Goes to the database's thread, where its callbacks and signals run. Calls still queued
        // when the database is deleted are dropped, which is why the destructor runs the callbacks
        // itself.
        QMetaObject::invokeMethod(
            m_face,
            [face = m_face, ok, code, why] {
                face->written(ok, code, why);
                face->runCommitted();
            },
            Qt::QueuedConnection);
    }

private:
    // A connection may be used only on the thread that made it, so it is added at the first
    // drain() rather than in the constructor. After closeConnection() it is opened again here; if
    // that fails it is returned closed, and transact() reports the error.
    QSqlDatabase connection()
    {
        if (m_connection.isEmpty()) {
            m_connection = QStringLiteral("qev-lists-writer-%1").arg(connectionNumber());
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
            db.setDatabaseName(m_path);
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        }
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        if (!db.isOpen() && db.open())
            run(db, QStringLiteral("PRAGMA synchronous=NORMAL"));
        return db;
    }

    bool transact(QSqlDatabase &db, const QList<Change> &changes, const std::function<void()> &hold, QSqlError &error)
    {
        if (!db.isOpen()) {
            // With no error from the driver, the code for a file that cannot be opened is filled
            // in, so that written() has a cause to go by.
            error = db.lastError().isValid() ? db.lastError()
                                             : QSqlError(QString(), QStringLiteral("cannot open"),
                                                         QSqlError::ConnectionError, QString::number(kSqliteCantOpen));
            return false;
        }
        QSqlQuery begin(db);
        // IMMEDIATE takes the write lock now: a lock held elsewhere shows before the steps have
        // run rather than in the middle of them.
        if (!begin.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
            error = begin.lastError();
            return false;
        }
        bool ok = true;
        for (const Change &change : changes) {
            for (const Step &step : change.steps) {
                // The first failing step ends the whole stretch, and the rollback also undoes the
                // changes before it; they are all tried again together. So a step has to bear
                // being run twice.
                if (!(ok = step(db)))
                    break;
            }
            if (!ok)
                break;
        }
        if (ok && hold)
            hold();
        QSqlQuery end(db);
        if (ok && end.exec(QStringLiteral("COMMIT"))) {
            m_face->m_committed.fetch_add(1);
            return true;
        }
        error = ok ? end.lastError() : std::exchange(t_stepError, QSqlError());
        // drain() knows a failure by a valid error. If a step returned false without leaving one,
        // its changes would neither be written nor put back.
        if (!error.isValid())
            error = QSqlError(QString(), QStringLiteral("a step failed"), QSqlError::StatementError,
                              QString::number(kSqliteIoErr));
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        return false;
    }

    ListDatabase *m_face;
    QString m_path;
    QString m_connection;
    // Guards m_waiting, m_unwritten, m_failed and m_hold, which both threads use. m_connection and
    // m_retry belong to the writer's thread and go without it.
    QMutex m_mutex;
    QWaitCondition m_idle;
    QList<Change> m_waiting;
    qsizetype m_unwritten = 0;
    bool m_failed = false;
    std::function<void()> m_hold;
    std::unique_ptr<QTimer> m_retry;
};

namespace {
// A QPointer, so it turns null when the database is deleted, by close() or by its parent, and
// instance() can make a new one.
QPointer<ListDatabase> &shared()
{
    static QPointer<ListDatabase> database;
    return database;
}
} // namespace

const QStringList &ListDatabase::listTables()
{
    static const QStringList tables{QStringLiteral("port_forward"), QStringLiteral("today_list"),
                                    QStringLiteral("api_today_list"), QStringLiteral("api_history")};
    return tables;
}

ListDatabase &ListDatabase::instance()
{
    if (!shared()) {
        const QFileInfo settings(config::settings().fileName());
        // Settings in client.ini put the lists beside it, in client.lists.sqlite.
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
    m_reader = QStringLiteral("qev-lists-reader-%1").arg(connectionNumber());
    // Done before the writer exists, so that checking and rebuilding meet no write of its own, and
    // the tables are there for its first one.
    open();
    m_writer = new Writer(this, m_path);
    m_writer->moveToThread(&m_thread);
    // The last attempt runs as the writer's thread ends, on that thread: a
    // call posted to it would be dropped once the application object is
    // going away, and the writer's timer must stop where it runs.
    connect(&m_thread, &QThread::finished, m_writer, [writer = m_writer] { writer->finish(); }, Qt::DirectConnection);
    m_thread.setObjectName(QStringLiteral("list writer"));
    m_thread.start();
}

ListDatabase::~ListDatabase()
{
    m_closing = true;
    // The thread's finished signal runs Writer::finish(), so wait() returns after the last attempt
    // to write. Only then may the writer be deleted.
    m_thread.quit();
    m_thread.wait();
    delete m_writer;
    // At the program's end the settings may be gone already: the next start
    // finishes what waited (a move out of the preference file).
    if (!QCoreApplication::closingDown())
        runCommitted();
    {
        QSqlDatabase db = QSqlDatabase::database(m_reader, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_reader);
}

QSqlDatabase ListDatabase::reader() const { return QSqlDatabase::database(m_reader); }

void ListDatabase::open()
{
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_reader);
        db.setDatabaseName(m_path);
        // Asked before opening, which creates the file. A missing or empty file is new: it is
        // neither checked nor treated as damaged.
        const bool existed = QFileInfo(m_path).size() > 0;
        const bool sound = db.open() && (!existed || quickCheck(db)) && createSchema(db);
        if (sound || !existed)
            return;
        Logger::write(QStringLiteral("the list database %1 cannot be read whole: %2")
                          .arg(m_path, db.lastError().text()),
                      true);
        // The order matters: read what can be read, close, copy the files aside, and remove them
        // only then. A WAL left behind would be found beside the new file, to which it does not
        // belong.
        const Salvage found = db.isOpen() ? salvage(db) : Salvage();
        db.close();
        const QString copy = copyFilesAside(m_path);
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(m_path + suffix);
        if (db.open() && createSchema(db))
            restore(db, found);
        damageFound(copy);
    }
}

bool ListDatabase::hasList(const QString &table, const QString &account)
{
    // Tells a list that was stored empty from one never stored, which rows() cannot.
    QSqlQuery query(reader());
    query.prepare(QStringLiteral("SELECT 1 FROM lists WHERE name = ? AND account = ?"));
    query.addBindValue(table);
    query.addBindValue(accountOf(account));
    return query.exec() && query.next();
}

QList<ListDatabase::Row> ListDatabase::rows(const QString &table, const QString &account)
{
    QList<Row> found;
    QSqlQuery query(reader());
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT seq, json FROM %1 WHERE account = ? ORDER BY seq DESC").arg(table));
    query.addBindValue(accountOf(account));
    if (!query.exec()) {
        Logger::write(QStringLiteral("the list database cannot be read: %1").arg(placeholderError(query)), true);
        return found;
    }
    while (query.next())
        found.append({query.value(0).toLongLong(), query.value(1).toString()});
    return found;
}

std::pair<qint64, qint64> ListDatabase::placeBounds(const QString &table)
{
    QSqlQuery query(reader());
    // Taken over all accounts, because seq is unique in the table. Seqs 3, 7 and 12 give {12, 3}.
    // An empty table yields one row of nulls, read as {0, 0}, the same as a failed query.
    if (query.exec(QStringLiteral("SELECT max(seq), min(seq) FROM %1").arg(table)) && query.next())
        return {query.value(0).toLongLong(), query.value(1).toLongLong()};
    return {0, 0};
}

std::optional<QString> ListDatabase::text(const QString &name)
{
    QSqlQuery query(reader());
    query.prepare(QStringLiteral("SELECT value FROM texts WHERE name = ?"));
    query.addBindValue(name);
    if (query.exec() && query.next())
        return query.value(0).toString();
    return std::nullopt;
}

std::optional<QString> ListDatabase::movedDigest(const QString &key)
{
    QSqlQuery query(reader());
    query.prepare(QStringLiteral("SELECT digest FROM moved WHERE name = ?"));
    query.addBindValue(key);
    if (query.exec() && query.next())
        return query.value(0).toString();
    return std::nullopt;
}

void ListDatabase::write(QList<Step> steps, std::function<void()> committed)
{
    if (steps.isEmpty() && !committed)
        return;
    // A callback without steps takes its turn in the queue too, and so runs once the changes
    // before it are committed.
    const qint64 id = ++m_nextChange;
    if (committed)
        m_onCommitted.insert(id, std::move(committed));
    m_writer->hand({id, std::move(steps), false});
}

ListDatabase::Step ListDatabase::putRows(const QString &table, const QString &account, QList<Row> rows)
{
    // Runs later, on the writer's thread, and perhaps again after a rollback: it owns copies of
    // its values and does not use them up. A row whose seq is there already is replaced.
    return [table, account, rows = std::move(rows)](QSqlDatabase &db) {
        QSqlQuery query(db);
        query.prepare(QStringLiteral("INSERT OR REPLACE INTO %1 (seq, account, json) VALUES (?, ?, ?)").arg(table));
        for (const Row &row : rows) {
            query.bindValue(0, row.seq);
            query.bindValue(1, accountOf(account));
            query.bindValue(2, row.json);
            if (!exec(query))
                return false;
        }
        return true;
    };
}

ListDatabase::Step ListDatabase::dropRows(const QString &table, const QString &account, QList<qint64> seqs)
{
    return [table, account, seqs = std::move(seqs)](QSqlDatabase &db) {
        QSqlQuery query(db);
        query.prepare(QStringLiteral("DELETE FROM %1 WHERE seq = ? AND account = ?").arg(table));
        for (const qint64 seq : seqs) {
            query.bindValue(0, seq);
            query.bindValue(1, accountOf(account));
            if (!exec(query))
                return false;
        }
        return true;
    };
}

namespace {
// One statement with its values bound in order.
ListDatabase::Step boundStep(QString sql, QVariantList values)
{
    return [sql = std::move(sql), values = std::move(values)](QSqlDatabase &db) {
        QSqlQuery query(db);
        query.prepare(sql);
        for (const QVariant &value : values)
            query.addBindValue(value);
        return exec(query);
    };
}
} // namespace

ListDatabase::Step ListDatabase::dropRowsBelow(const QString &table, const QString &account, qint64 seq)
{
    // The bound itself stays: with seq 10, rows 8 and 9 go and 10 is kept.
    return boundStep(QStringLiteral("DELETE FROM %1 WHERE account = ? AND seq < ?").arg(table),
                     {accountOf(account), seq});
}

ListDatabase::Step ListDatabase::clearList(const QString &table, const QString &account)
{
    // A mark of the list in lists stays, so hasList() still answers true for it.
    return boundStep(QStringLiteral("DELETE FROM %1 WHERE account = ?").arg(table), {accountOf(account)});
}

ListDatabase::Step ListDatabase::markList(const QString &table, const QString &account)
{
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

void ListDatabase::rowUnreadable(const QString &table)
{
    // Set by damageFound() too, so a database found damaged at opening does not announce its
    // unreadable rows again.
    if (m_damageSaid)
        return;
    m_damageSaid = true;
    Logger::write(QStringLiteral("a row of %1 in the list database %2 cannot be read").arg(table, m_path), true);
    // The copy is the database as it stands, made by the writer, which no
    // change can come between.
    const QString copy = stampedCopyName(m_path);
    const QString path = m_path;
    QPointer<ListDatabase> self(this);
    const qint64 id = ++m_nextChange;
    m_writer->hand({id,
                    {[copy, path, self](QSqlDatabase &db) {
                         QSqlQuery query(db);
                         // Handed over as bare because SQLite refuses VACUUM inside a transaction.
                         // The copy takes in what is still in the WAL and is one file, without a
                         // companion.
                         query.prepare(QStringLiteral("VACUUM INTO ?"));
                         query.addBindValue(copy);
                         const bool made = query.exec();
                         if (made)
                             boundCopies(path, AppSettings::kDamagedCopies);
                         QMetaObject::invokeMethod(
                             self, [self, copy, made] {
                                 if (self)
                                     self->damageFound(made ? copy : QString());
                             },
                             Qt::QueuedConnection);
                         return made;
                     }},
                    true});
}

void ListDatabase::damageFound(const QString &copy)
{
    m_damageSaid = true;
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

QString ListDatabase::damagedCopyPattern(const QString &path)
{
    return QFileInfo(path).fileName() + QStringLiteral(".damaged-*");
}

bool ListDatabase::waitWritten() { return m_writer->waitWritten(); }

void ListDatabase::closeConnections()
{
    // Waits until the writer has closed, so it must not be called on the writer's thread. Both
    // connections open again at their next use.
    QMetaObject::invokeMethod(m_writer, [writer = m_writer] { writer->closeConnection(); }, Qt::BlockingQueuedConnection);
    QSqlDatabase::database(m_reader, false).close();
}

void ListDatabase::holdWriterInTransaction(std::function<void()> hold) { m_writer->setHold(std::move(hold)); }

void ListDatabase::checkpoint()
{
    // With the writer idle, the reader's connection can write the WAL back.
    waitWritten();
    QSqlDatabase db = reader();
    run(db, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
}

void ListDatabase::runCommitted()
{
    const qint64 last = m_lastCommitted.load();
    for (auto it = m_onCommitted.begin(); it != m_onCommitted.end();) {
        // With 7 as the last committed id, the callbacks of 5 and 7 run and that of 9 stays. One
        // is taken out before it is called, so it runs once.
        if (it.key() <= last) {
            const std::function<void()> committed = it.value();
            it = m_onCommitted.erase(it);
            committed();
        } else {
            ++it;
        }
    }
}

void ListDatabase::written(bool ok, int sqliteError, const QString &why)
{
    if (ok) {
        // A success is reported only when it follows a failure, and below, a failure only when it
        // starts a run of them, so that retries do not repeat the message.
        if (std::exchange(m_failing, false)) {
            Logger::write(QStringLiteral("the stored lists are written again to %1").arg(m_path));
            emit writeRestored();
        }
        return;
    }
    if (std::exchange(m_failing, true))
        return;
    AppSettings::WriteFailure failure = AppSettings::WriteFailure::Other;
    const QFileInfo folder(QFileInfo(m_path).absolutePath());
    // Codes 8, 3 and 14 mean read-only, and so does another one, such as 10, when the folder
    // cannot be written to. A full disk is tested first, so it keeps its own message there.
    if (sqliteError == kSqliteFull)
        failure = AppSettings::WriteFailure::DiskFull;
    else if (sqliteError == kSqliteReadOnly || sqliteError == kSqlitePerm || sqliteError == kSqliteCantOpen
             || !folder.isWritable())
        failure = AppSettings::WriteFailure::ReadOnly;
    const char *text = AppSettings::failureText(failure);
    Logger::write(QStringLiteral("%1 (%2: %3); they are kept in memory and saved as soon as the database can be "
                                 "written")
                      .arg(QString::fromLatin1(text), m_path, why),
                  true);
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
