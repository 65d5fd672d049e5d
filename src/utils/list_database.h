#pragma once

#include "common/app_settings.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QThread>

#include <atomic>
#include <functional>
#include <optional>

class QSqlDatabase;

// The database of the stored lists (local_storage): an SQLite file next to
// the preference file, in WAL mode.
//
// One writer connection lives on a thread of its own and writes each change
// in one transaction; the user-interface thread reads through a connection
// of its own, which a write under way never blocks, and never waits for the
// writer.  A write that fails (a full disk, a read-only folder) is said once
// per spell and tried again every few seconds and at the next change; the
// changes wait, in order, until they are written.  The end of the program
// writes what is still waiting.
//
// A database that cannot be opened, or fails its quick check, is copied
// aside with the time in its name (the newest AppSettings::kDamagedCopies
// copies are kept), the rows that can still be read are put in a new one,
// and the damage is said once.  A row that cannot be read counts as damage
// too: the database is copied aside as it stands, the row is dropped and
// the damage is said once.
class ListDatabase : public QObject
{
    Q_OBJECT

public:
    // One piece of a change, run by the writer inside its transaction;
    // false when a statement failed.
    using Step = std::function<bool(QSqlDatabase &)>;
    // A row of a list: its place (higher is nearer the front) and its JSON.
    struct Row
    {
        qint64 seq = 0;
        QString json;
    };
    // The list tables: every row has an account ("" for the lists shared by
    // every account), a place and a JSON text.
    static const QStringList &listTables();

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

    // --- reading, on the user-interface thread ---
    // Whether the list is stored (an empty one counts), and its rows in list
    // order (front first).
    bool hasList(const QString &table, const QString &account);
    QList<Row> rows(const QString &table, const QString &account);
    // The highest and lowest place of a table's rows; 0 when it has none.
    std::pair<qint64, qint64> placeBounds(const QString &table);
    // A text of the small table of whole texts; none when unset.
    std::optional<QString> text(const QString &name);
    // The digest under which a preference key's text was moved in; none
    // when it was not.
    std::optional<QString> movedDigest(const QString &key);

    // --- writing ---
    // Hands the steps of one change to the writer: one transaction.
    // `committed` runs on this thread after it was written.
    void write(QList<Step> steps, std::function<void()> committed = {});
    // A row that could not be read: the damage is said (once) and the
    // database copied aside as it stands.
    void rowUnreadable(const QString &table);

    // Steps.
    static Step putRows(const QString &table, const QString &account, QList<Row> rows);
    static Step dropRows(const QString &table, const QString &account, QList<qint64> seqs);
    static Step dropRowsBelow(const QString &table, const QString &account, qint64 seq);
    static Step clearList(const QString &table, const QString &account);
    static Step markList(const QString &table, const QString &account);
    static Step putText(const QString &name, const QString &text);
    static Step markMoved(const QString &key, const QString &digest);
    static Step clearAll();

    // Blocks until every change handed over so far is written, or the
    // writer fails (tests, benchmarks, the end of the program); true when
    // written.
    bool waitWritten();
    // Closes both connections, leaving no file of the database open (tests:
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
    // The name pattern of the damaged copies.
    static QString damagedCopyPattern(const QString &path);

signals:
    void writeFailed(AppSettings::WriteFailure failure);
    void writeRestored();
    void damaged(const QString &copy);

private:
    explicit ListDatabase(const QString &path, QObject *parent);
    ~ListDatabase() override;

    QSqlDatabase reader() const;
    void open();
    void damageFound(const QString &copy);
    void written(bool ok, int sqliteError, const QString &why);
    // Runs what waits for the changes written so far.
    void runCommitted();
    void toast(const QString &text);

    class Writer;
    QString m_path;
    quint64 m_opening = 0;
    QString m_reader;
    QThread m_thread;
    Writer *m_writer = nullptr;
    std::atomic<quint64> m_committed{0};
    std::atomic<qint64> m_lastCommitted{-1};
    bool m_failing = false;
    bool m_damageSaid = false;
    bool m_closing = false;
    QHash<qint64, std::function<void()>> m_onCommitted;
    qint64 m_nextChange = 0;
};
