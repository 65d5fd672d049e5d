#pragma once

#include "common/app_settings.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QThread>

#include <atomic>
#include <functional>
#include <optional>
#include <utility>

class QSqlDatabase;

// The database of the stored lists (local_storage): an SQLite file next to
// the preference file, in WAL mode.
//
// The user-interface thread never opens, checks or reads it.  The writer's
// thread opens it, reads what a start needs (every list but the API
// history, whose rows stay in the file, and of the API today list each
// IP's newest row) and hands that over; until then the database is not
// ready, and whenReady() holds what needs the lists.  A file that cannot be
// read at all is no read: the lists stay not ready (said once), it is tried
// again every few seconds, and what waited runs once it was read.  The
// API history is read a page at a time by a reader connection of its own,
// on a third thread.
//
// A new row's place is the writer's to take, in the database it writes to:
// the place the window gave it when it is free and in its turn (above every
// stored row for the front of a list, below them for its end), else the
// next free one there.  The window names its rows by the places it gave
// them; the writer keeps which of those it moved, for the opening.
//
// The writer writes each change in one transaction (a savepoint of its own
// inside a transaction that takes every change waiting).  A change that
// fails for a reason of its own (a constraint, a value of the wrong kind) is
// dropped with one console line and the others are written.  A store that
// cannot be written (busy, read-only, full, cannot be opened for writing)
// is no damage: what it holds is read anyway (a read-only connection, a
// private copy of the file and its WAL where the folder holds no index for
// the WAL, or an immutable connection), the changes wait in
// memory, in order, the failure is said once per spell, and they are
// written as soon as the store can be written again (tried every few
// seconds).  One attempt waits at a time, whatever the number of changes
// that wait, and rows put in front of a bounded list drop out of the
// waiting changes as they would drop out of the table.  The end of the
// program writes what is still waiting, reading the database first when
// it was not read yet.
//
// Only a database that opened and reports corruption (SQLITE_CORRUPT,
// SQLITE_NOTADB, a failed quick check) is damaged.  The full check runs
// after an unclean end only (a WAL left behind), on the reader's thread,
// once the lists were handed over.  A damaged database is copied aside byte
// for byte with the time in its name (the newest AppSettings::kDamagedCopies
// copies are kept); only then is it replaced by one holding the rows that
// could still be read.  When no copy can be made the files stay as they
// are, the program runs from what could be read, and the copy is tried
// again with the writes.  A row that cannot be read counts as damage too:
// the database is copied aside as it stands, and only then is the row
// dropped.  Damage is said once per opening.
class ListDatabase : public QObject
{
    Q_OBJECT

public:
    // One piece of a change, run by the writer inside its transaction;
    // false when a statement failed.
    using Step = std::function<bool(QSqlDatabase &)>;
    // Rows put in front of a list that keeps its `bound` newest rows: while
    // they wait to be written, the oldest past the bound leave them.
    struct FrontRows
    {
        QString table;
        QString account;
        qint64 bound = 0;
        // How many rows wait, and drops the `n` oldest of them.
        std::function<qsizetype()> size;
        std::function<void(qsizetype n)> dropOldest;
    };
    // When a closure given to whenReady runs: in the order asked, or after
    // every change that waited for the lists (a view reset with what they
    // then hold).
    enum class Turn { InOrder, AfterChanges };
    // A row of a list: its place (higher is nearer the front) and its JSON.
    struct Row
    {
        qint64 seq = 0;
        QString json;
    };
    // The place of a list: its table and its account ("" for the lists
    // shared by every account).
    using ListKey = std::pair<QString, QString>;
    // What a start reads of the database.
    struct Contents
    {
        // The rows of each list but the API history, front first.
        QHash<ListKey, QList<Row>> rows;
        // The lists that are stored (an empty one counts).
        QSet<ListKey> lists;
        QHash<QString, QString> texts;
        QHash<QString, QString> moved;
        // The highest and lowest place of each table's rows (0 when none).
        QHash<QString, std::pair<qint64, qint64>> bounds;
        // The rows of each list of the API history.
        QHash<QString, qint64> historyCounts;
    };
    // The list tables: every row has an account ("" for the lists shared by
    // every account), a place and a JSON text.
    static const QStringList &listTables();
    static constexpr auto kHistoryTable = "api_history";
    static constexpr auto kApiTodayTable = "api_today_list";

    // The database of this program's settings folder, opened on first use.
    static ListDatabase &instance();
    // Whether it is open now.
    static bool isOpen();
    // Writes what is waiting and closes it; the next instance() opens it
    // anew (as the next start of the program does).
    static void close();

    QString path() const { return m_path; }
    // Tells this opening from the ones before it.
    quint64 opening() const { return m_opening; }

    // --- the lists as the start read them, on the user-interface thread ---
    // Whether they were handed over.
    bool isReady() const { return m_ready; }
    // Runs `ready` once they are (at once when they are now), in its turn;
    // dropped with `context`.
    void whenReady(QObject *context, std::function<void()> ready, Turn turn = Turn::InOrder);
    // The end of the program when the lists were not read yet: opens and
    // reads the database if it can (waiting a while for another program
    // that holds it), so that what waited is applied and written; true
    // when they are ready.
    bool readForLastWrite();
    // Blocks until they are handed over (tests, benchmarks); false when
    // they were not within `timeoutMs`.
    bool waitReady(int timeoutMs = 30000);
    // Whether the list is stored (an empty one counts).
    bool hasList(const QString &table, const QString &account) const;
    // A list's rows in list order (front first), taken: the caller holds
    // them from now on.
    QList<Row> takeRows(const QString &table, const QString &account);
    // The highest and lowest place of a table's rows; 0 when it has none.
    std::pair<qint64, qint64> placeBounds(const QString &table) const;
    // A text of the small table of whole texts; none when unset.
    std::optional<QString> text(const QString &name) const;
    // The digest under which a preference key's text was moved in; none
    // when it was not.
    std::optional<QString> movedDigest(const QString &key) const;
    // How many rows a list of the API history held when it was read.
    qint64 historyCount(const QString &account) const;

    // --- the API history, a page at a time ---
    // Reads up to `limit` rows of a history list below `belowSeq` (all when
    // none), front first, on the reader's thread; `read` runs on this
    // thread with them, and whether they could be read.
    using PageRead = std::function<void(QList<Row> rows, bool readable)>;
    void readPage(const QString &account, std::optional<qint64> belowSeq, int limit, QObject *context,
                  PageRead read);
    // Statements the reader ran since it opened (tests).
    quint64 readerStatements() const { return m_readerStatements.load(); }

    // --- writing ---
    // Hands the steps of one change to the writer: one transaction.
    // `committed` runs on this thread after it was written.  `front` names
    // the rows the steps put in front of bounded lists.
    void write(QList<Step> steps, std::function<void()> committed = {}, QList<FrontRows> front = {});
    // Rows that could not be read: the damage is said (once), the database
    // copied aside as it stands and then the rows dropped.
    void rowsUnreadable(const QString &table, const QString &account, QList<qint64> seqs);

    // Steps.  New rows are inserted at the places the writer takes for them
    // (a place above 0 puts its row at the front, one below 0 at the end;
    // the rows of one step keep their order); changed rows are updated
    // where they are.  Rows are named by the places the window gave them.
    static Step insertRows(const QString &table, const QString &account, QList<Row> rows);
    // The same for rows whose JSON is made as each is written (`jsonOf` of
    // its index), so that a write that fails stops the work there.
    static Step insertRows(const QString &table, const QString &account, QList<qint64> seqs,
                           std::function<QString(qsizetype)> jsonOf);
    static Step updateRows(const QString &table, const QString &account, QList<Row> rows);
    static Step dropRows(const QString &table, const QString &account, QList<qint64> seqs);
    // Drops the rows of a list whose JSON names one of `ips` as its IP.
    static Step dropIps(const QString &table, const QString &account, QStringList ips);
    // Drops the rows of a list at or below a place.
    static Step dropThrough(const QString &table, const QString &account, qint64 seq);
    // Keeps the `keep` rows nearest the front of a list.
    static Step keepFront(const QString &table, const QString &account, qint64 keep);
    static Step clearList(const QString &table, const QString &account);
    static Step markList(const QString &table, const QString &account);
    static Step putText(const QString &name, const QString &text);
    static Step markMoved(const QString &key, const QString &digest);
    static Step clearAll();

    // Blocks until every change handed over so far is written, or the
    // writer fails (tests, benchmarks, the end of the program); true when
    // written.
    bool waitWritten();
    // Closes every connection, leaving no file of the database open (tests:
    // a file system is made read-only only then); each opens again at its
    // next use.
    void closeConnections();
    // Transactions committed since it opened.
    quint64 committed() const { return m_committed.load(); }
    // Whether the last write failed.
    bool failing() const { return m_failing; }
    // Runs `hold` inside each transaction of the writer, after its steps
    // and before its commit (tests hold the writer there).
    void holdWriterInTransaction(std::function<void()> hold);
    // Writes the WAL back into the database and empties it (tests that
    // count the pages a change writes).
    void checkpoint();

    // The toast's texts for a damaged database (translation keys), with the
    // copy's path as %1.
    static constexpr auto kDamagedText =
        "The list database was damaged: what could be read is kept, and the damaged database was copied to %1";
    static constexpr auto kDamagedNoCopyText =
        "The list database was damaged: what could be read is kept, but no copy of it could be made";
    // The file cannot be read (its rights, or the disk).
    static constexpr auto kUnreadableText =
        "The list database cannot be read: the stored lists show as soon as it can be";
    // Another program keeps the database from being read.
    static constexpr auto kHeldText =
        "Another program is using the list database: the stored lists show as soon as it lets go";
    // The name pattern of the damaged copies.
    static QString damagedCopyPattern(const QString &path);
    // How long a busy database is waited for at each try, and how long it
    // may stay busy before the program says so.
    static constexpr int kBusyTimeoutMs = 250;
    static constexpr int kBusyRetryMs = 500;
    static constexpr int kBusySayMs = 5000;
    // How long the program's end waits for a database another program
    // holds, for the last write of what is still waiting.
    static constexpr int kLastWriteWaitMs = 5000;

signals:
    void ready();
    void writeFailed(AppSettings::WriteFailure failure);
    void writeRestored();
    void damaged(const QString &copy);
    // A history list lost rows to its bound or was replaced: pages read
    // before no longer hold (the reader's next page is read anew).
    void historyReplaced(const QString &account);
    // The writer put new rows of a table above the window's places (up to
    // `high`) or below them (down to `low`), since others were stored there.
    void placesTaken(const QString &table, qint64 high, qint64 low);

private:
    explicit ListDatabase(const QString &path, QObject *parent);
    ~ListDatabase() override;

    void handOver(Contents contents);
    void damageFound(const QString &copy);
    void written(bool ok, int sqliteError, const QString &why);
    void held();
    void unreadable();
    void dropped(QList<qint64> changes);
    // Runs what waits for the changes written so far.
    void runCommitted();
    void toast(const QString &text);

    class Writer;
    class Reader;
    QString m_path;
    quint64 m_opening = 0;
    QThread m_thread;
    QThread m_readerThread;
    Writer *m_writer = nullptr;
    Reader *m_reader = nullptr;
    std::atomic<quint64> m_committed{0};
    std::atomic<qint64> m_lastCommitted{-1};
    std::atomic<quint64> m_readerStatements{0};
    bool m_ready = false;
    Contents m_contents;
    QList<std::pair<QPointer<QObject>, std::function<void()>>> m_whenReady;
    QList<std::pair<QPointer<QObject>, std::function<void()>>> m_whenReadyLate;
    bool m_failing = false;
    bool m_heldSaid = false;
    bool m_unreadableSaid = false;
    bool m_damageSaid = false;
    bool m_closing = false;
    QHash<qint64, std::function<void()>> m_onCommitted;
    qint64 m_nextChange = 0;
};
