/*
 * Sets up what the tests run in and gives them a view from outside the client.
 * prepareEnvironment() must run before the application object and prepareApplication() after it;
 * both point at one temporary folder made on first use. The stored-list readers first have pending
 * changes written, then look at the database file through a short-lived connection. Free ports
 * come from one pool per process, which locks blocks of ports against other processes and
 * remembers what it handed out. ConsoleLines swaps Qt's message handler for one that fills a
 * shared, mutex-guarded list.
 */
#include "test_env.h"

#include "common/json_fields.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include "common/macro.h"
#include "store/list_database.h"
#include "store/local_storage.h"

#include <algorithm>
#include <map>
#include <random>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QMutex>
#include <QDir>
#include <QMutex>
#include <QFile>
#include <QRandomGenerator>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QUdpSocket>

namespace qev::test {

namespace {
QTemporaryDir &sandbox()
{
    // Made at the first call, with the X's replaced by random characters, and deleted with its
    // contents when the process exits normally.
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/qev-test-XXXXXX"));
    return dir;
}
} // namespace

QString sandboxDir() { return sandbox().path(); }

void prepareEnvironment()
{
    // Qt reads the platform when the application object is built, so a later change would have no
    // effect.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt Test's watchdog ends a test function after five minutes on a quiet
    // machine: stretched by the time scale like every other limit.
    if (qEnvironmentVariableIsEmpty("QTEST_FUNCTION_TIMEOUT"))
        qputenv("QTEST_FUNCTION_TIMEOUT", QByteArray::number(scaled(5 * 60 * 1000)));
    const QString root = sandboxDir();
    for (const char *sub : {"home", "config", "data", "cache"})
        QDir(root).mkpath(QString::fromLatin1(sub));
    qputenv("HOME", (root + QStringLiteral("/home")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (root + QStringLiteral("/config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (root + QStringLiteral("/data")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (root + QStringLiteral("/cache")).toLocal8Bit());
}

void prepareApplication()
{
    // The names come first: the QSettings made in clearSettings() takes its file from them.
    QCoreApplication::setApplicationName(QString::fromUtf8(Macro::kAppName));
    QCoreApplication::setOrganizationName(QStringLiteral("QEV"));
    QStandardPaths::setTestModeEnabled(true);
    // setPath() affects only QSettings objects made afterwards, so both formats are redirected
    // before clearSettings() makes one.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       sandboxDir() + QStringLiteral("/config"));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                       sandboxDir() + QStringLiteral("/config"));
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    clearSettings();
}

void clearSettings()
{
    QSettings settings;
    settings.clear();
    settings.sync();
    local_storage::clearStoredLists();
}

namespace {
// Runs `read` on a read-only connection of its own to the list database's
// file, after every change was written.
template <typename Read>
void readListFile(Read &&read)
{
    // Changes still waiting to be written would be missing from the file.
    local_storage::writeListsNow();
    static int connections = 0;
    // A new number for each call, as adding a connection under a name in use would replace the
    // earlier one.
    const QString name = QStringLiteral("qev-test-lists-%1").arg(++connections);
    {
        // The inner scope ends this handle before removeDatabase(), which warns about a connection
        // still in use otherwise. For the same reason `read` must not keep a query beyond its own
        // call.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(ListDatabase::instance().path());
        // Read-only keeps a test from changing what it inspects; the timeout lets a read wait up
        // to 5 s for a lock instead of failing at once.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
        // When the file cannot be opened `read` is not called, so callers return their initial
        // value: no rows, or false.
        if (db.open())
            read(db);
        else
            qWarning("cannot open %s: %s", qPrintable(db.databaseName()), qPrintable(db.lastError().text()));
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}
} // namespace

QList<std::pair<qint64, QString>> storedPlacedRows(const QString &table, const QString &account)
{
    QList<std::pair<qint64, QString>> rows;
    readListFile([&](QSqlDatabase &db) {
        QSqlQuery query(db);
        // SQL cannot bind a table name, so it goes into the text; the account is bound. The
        // highest seq is the front of the list.
        query.prepare(QStringLiteral("SELECT seq, json FROM %1 WHERE account = ? ORDER BY seq DESC").arg(table));
        // A null QString would be bound as SQL NULL, which `=` never matches, so it becomes an
        // empty string.
        query.addBindValue(account.isNull() ? QStringLiteral("") : account);
        if (query.exec())
            while (query.next())
                rows.append({query.value(0).toLongLong(), query.value(1).toString()});
        else
            qWarning("cannot read %s: %s", qPrintable(table), qPrintable(query.lastError().text()));
    });
    return rows;
}

QStringList storedRows(const QString &table, const QString &account)
{
    QStringList rows;
    for (const auto &[seq, json] : storedPlacedRows(table, account))
        rows << json;
    return rows;
}

bool storedListMarked(const QString &table, const QString &account)
{
    bool stored = false;
    readListFile([&](QSqlDatabase &db) {
        QSqlQuery query(db);
        query.prepare(QStringLiteral("SELECT 1 FROM lists WHERE name = ? AND account = ?"));
        query.addBindValue(table);
        query.addBindValue(account.isNull() ? QStringLiteral("") : account);
        stored = query.exec() && query.next();
    });
    return stored;
}

std::optional<QList<TodayListModel>> storedApiHistory()
{
    // The mark tells a list never stored (none) from one stored without entries (an empty list);
    // the rows alone look the same in both cases.
    if (!storedListMarked(QString::fromLatin1(ListDatabase::kHistoryTable)))
        return std::nullopt;
    QList<TodayListModel> history;
    // A row that does not parse or convert is skipped, so the result can be shorter than
    // storedRows() for the same table.
    for (const QString &json : storedRows(QString::fromLatin1(ListDatabase::kHistoryTable)))
        if (const std::optional<json_fields::Json> parsed = json_fields::parse(json))
            if (std::optional<TodayListModel> entry = TodayListModel::fromJson(*parsed))
                history.append(*entry);
    return history;
}

void reopenLists()
{
    local_storage::closeDatabase();
    local_storage::waitReady();
}

int firstOutgoingPort()
{
    QFile file(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
    if (file.open(QIODevice::ReadOnly)) {
        bool ok = false;
        // The file holds two numbers separated by white space; simplified() turns that into one
        // space, so "32768\t60999" gives 32768.
        const int first = QString::fromLatin1(file.readAll()).simplified().section(u' ', 0, 0).toInt(&ok);
        if (ok)
            return first;
    }
    return 32768;
}

namespace {
// The probe socket closes on return, leaving the port free for the caller. The answer holds only
// for that moment; the block locks keep other test processes away afterwards.
bool bindable(quint16 port, PortKind kind)
{
    if (kind == PortKind::Udp) {
        QUdpSocket probe;
        return probe.bind(QHostAddress::LocalHost, port);
    }
    // As the programs bind: QTcpServer reuses a port left in TIME_WAIT.
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, port);
}

// The blocks' layout; tests/ui/qevui.py cuts them the same way.
constexpr int kLowestPort = 10000;
// The largest block; portBlocks() makes smaller ones when space is short.
constexpr int kBlockSize = 200;
// Blocks enough for a parallel run even on a machine whose outgoing range
// starts low, and the fewest ports a block is made of.
constexpr int kMinBlocks = 16;
// Both the smallest block and the least space that portBlocks() accepts.
constexpr int kHandful = 10;
// How long a process waits for a block while every block is held.
constexpr int kBlockWaitMs = 60000;

// The blocks this process holds and the ports it handed out.
class PortPool
{
public:
    PortPool() : m_layout(portBlocks(firstOutgoingPort())) {}

    quint16 take(int count, PortKind kind)
    {
        // Held for the whole call, waits included, so threads asking at once never get the same
        // port.
        const QMutexLocker lock(&m_mutex);
        if (m_layout.count == 0) {
            qCritical("No test ports: %s", qPrintable(m_layout.error));
            return 0;
        }
        if (count < 1 || count > m_layout.size * m_layout.count) {
            qCritical("No test ports: %d in a row asked, the blocks from %d hold %d", count, m_layout.lowest,
                      m_layout.size * m_layout.count);
            return 0;
        }
        // Rounded up: with blocks of 200, 200 ports need (200 + 199) / 200 = 1 block and 250 need
        // 2.
        const int blocksNeeded = (count + m_layout.size - 1) / m_layout.size;
        QDeadlineTimer deadline(kBlockWaitMs);
        for (;;) {
            // Held blocks are used up before more are locked. After takeBlocks() succeeds the
            // search runs again, as ports in the new blocks may be in use too; each success adds
            // blocks, so this cannot go on without end.
            if (const int first = findHeld(count, kind))
                return quint16(first);
            if (!takeBlocks(blocksNeeded)) {
                if (deadline.hasExpired()) {
                    qCritical("No test ports: every block of %d ports from %d (locks in %s) stayed held by other "
                              "processes for %d s",
                              m_layout.size, m_layout.lowest, qPrintable(portLockDir()), kBlockWaitMs / 1000);
                    return 0;
                }
                QThread::msleep(200);
            }
        }
    }

private:
    int blockOf(int port) const { return (port - m_layout.lowest) / m_layout.size; }
    int firstOf(int block) const { return m_layout.lowest + block * m_layout.size; }

    // The first of `count` consecutive ports of the held blocks that were
    // not handed out and can be bound now; they are handed out.  0 if none.
    int findHeld(int count, PortKind kind)
    {
        int runFirst = 0;
        int runLength = 0;
        int previous = 0;
        // The map is ordered by block, so a run may cross from one held block into the next. With
        // blocks of 200, 10199 is followed by 10200 if blocks 0 and 1 are held, but by 10400 if 0
        // and 2 are, which breaks the run.
        for (const auto &[block, fd] : m_held) {
            for (int port = firstOf(block); port < firstOf(block + 1); ++port) {
                if (port != previous + 1)
                    runLength = 0;
                previous = port;
                if (m_out.contains(port) || !bindable(quint16(port), kind)) {
                    runLength = 0;
                    continue;
                }
                // For three ports with 10001 in use, the run starts at 10000, is dropped at 10001,
                // restarts at 10002 and is complete at 10004.
                if (runLength++ == 0)
                    runFirst = port;
                if (runLength == count) {
                    for (int p = runFirst; p < runFirst + count; ++p)
                        m_out.insert(p);
                    return runFirst;
                }
            }
        }
        return 0;
    }

    // Locks `needed` adjacent blocks not held yet, starting at a block drawn
    // at random (so that processes starting together rarely try the same
    // file); false when no such run is free.
    bool takeBlocks(int needed)
    {
        const QString dir = portLockDir();
        ::mkdir(QFile::encodeName(dir).constData(), 0700);
        QList<int> starts;
        // Only starts whose whole run fits: 16 blocks with 2 needed give 0 to 14.
        for (int block = 0; block + needed <= m_layout.count; ++block)
            starts.append(block);
        std::shuffle(starts.begin(), starts.end(), *QRandomGenerator::global());
        for (const int start : std::as_const(starts)) {
            QList<int> taken;
            bool all = true;
            for (int block = start; block < start + needed && all; ++block) {
                if (m_held.contains(block)) {
                    all = false;
                    break;
                }
                // Named after the block's first port: block 3 of 200 ports is 10600.lock.
                const QByteArray path = QFile::encodeName(dir + QStringLiteral("/%1.lock").arg(firstOf(block)));
                // Not inherited by the programs a test starts: the lock goes
                // with this process.
                const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
                // LOCK_NB makes a block held elsewhere fail at once, so that the next start is
                // tried.
                if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
                    if (fd >= 0)
                        ::close(fd);
                    all = false;
                    break;
                }
                // The descriptor stays open because closing it would release the lock.
                m_held.emplace(block, fd);
                taken.append(block);
            }
            if (all)
                return true;
            // An incomplete run is given back, so that other processes can use its blocks.
            for (const int block : std::as_const(taken)) {
                ::close(m_held.at(block));
                m_held.erase(block);
            }
        }
        return false;
    }

    QMutex m_mutex;
    const PortBlocks m_layout;
    // Block number to its lock file, in the order of the ports.
    std::map<int, int> m_held;
    // Ports are never removed, even when a test has closed its socket. TCP and UDP share the set,
    // so a number given for one is not given for the other.
    QSet<int> m_out;
};

PortPool &portPool()
{
    // Lives as long as the process: its locks go when the process ends.
    static auto *pool = new PortPool;
    return *pool;
}
} // namespace

PortBlocks portBlocks(int firstOutgoingPort)
{
    // The cap keeps every port within 16 bits. A range starting below 10000 makes this negative
    // and ends in the error, with count left at 0.
    const int space = std::min(firstOutgoingPort, 65536) - kLowestPort;
    if (space < kHandful)
        return {.error = QStringLiteral("the kernel's range for outgoing connections starts at %1, leaving fewer "
                                        "than %2 ports from %3 up below it")
                             .arg(firstOutgoingPort)
                             .arg(kHandful)
                             .arg(kLowestPort)};
    // From 32768, space is 22768; a sixteenth is 1423, cut to 200, which gives 113 blocks and
    // leaves the last 168 ports unused. From 11024, space is 1024: 16 blocks of 64.
    const int size = std::clamp(space / kMinBlocks, kHandful, kBlockSize);
    return {.lowest = kLowestPort, .size = size, .count = space / size};
}

// The user id gives each user a folder of their own, as takeBlocks() creates it with access for
// its owner only.
QString portLockDir() { return QStringLiteral("/tmp/qev-ui-ports-%1").arg(::getuid()); }

quint16 freePorts(int count, PortKind kind) { return portPool().take(count, kind); }

quint16 freePort() { return freePorts(1, PortKind::Tcp); }

quint16 freeUdpPort() { return freePorts(1, PortKind::Udp); }

QString artifactPath(const QString &fileName)
{
    QString dir = qEnvironmentVariable("QEV_TEST_ARTIFACTS");
    if (dir.isEmpty())
        dir = QDir::currentPath() + QStringLiteral("/test-artifacts");
    QDir().mkpath(dir);
    return dir + u'/' + fileName;
}

namespace {
// A message handler is a plain function without an object, so its lines go to a static list.
QStringList &collected()
{
    static QStringList lines;
    return lines;
}
QtMessageHandler &previousHandler()
{
    static QtMessageHandler handler = nullptr;
    return handler;
}
// Lines come from every thread that logs (the proxy core's too).
QMutex &collectedLock()
{
    static QMutex lock;
    return lock;
}
// Does not pass the line on, so nothing reaches the earlier handler while a ConsoleLines lives.
void collect(QtMsgType, const QMessageLogContext &, const QString &line)
{
    const QMutexLocker locked(&collectedLock());
    collected().append(line);
}
} // namespace

ConsoleLines::ConsoleLines()
{
    // Emptied before the handler is installed, so no line logged from then on is lost. A second
    // object would also empty the first one's lines.
    collected().clear();
    previousHandler() = qInstallMessageHandler(collect);
}

ConsoleLines::~ConsoleLines() { qInstallMessageHandler(previousHandler()); }

const QStringList &ConsoleLines::lines() const { return collected(); }

QStringList ConsoleLines::containing(const QString &text) const
{
    const QMutexLocker locked(&collectedLock());
    return collected().filter(text);
}

void ConsoleLines::clear()
{
    const QMutexLocker locked(&collectedLock());
    collected().clear();
}

QString saveWindowImage(QQuickWindow *window, const QString &fileName)
{
    if (!window)
        return {};
    const QString path = artifactPath(fileName);
    return window->grabWindow().save(path) ? path : QString();
}

QByteArray pngBytes(const QImage &image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // The format is named because a buffer has no file suffix to derive it from. A null image
    // cannot be saved and gives an empty array.
    image.save(&buffer, "PNG");
    return png;
}

} // namespace qev::test
