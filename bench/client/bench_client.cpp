// The ISP matching over a large ASN list, decoding a large line list,
// storing a UDP report of the proxy core on top of a long API history, and
// freeing a port beside it.
#include "line_list_reply.h"

#include "common/app_settings.h"
#include "common/config.h"
#include "common/list_model.h"
#include "http/reply_envelope.h"
#include "pages/home/model/line_model.h"
#include "pages/home/model/today_list_model.h"
#include "utils/event_bus.h"
#include "utils/public_methods.h"
#include "utils/socket_udp_utils.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QTimer>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

// The stored lists in a folder of their own, or still among the utilities
// (an earlier tree).
#if __has_include("store/local_storage.h")
#include "store/local_storage.h"
#define QEV_STORE(file) <store/file>
#else
#include "utils/local_storage.h"
#define QEV_STORE(file) <utils/file>
#endif
#if __has_include("store/list_database.h") || __has_include("utils/list_database.h")
#define QEV_LIST_DATABASE 1
#else
#define QEV_LIST_DATABASE 0
#endif
// A tree whose window pages the history from the database, or one that
// holds it whole.
#if __has_include("store/history_list_model.h") || __has_include("utils/history_list_model.h")
#define QEV_PAGED_HISTORY 1
#include QEV_STORE(history_list_model.h)
#else
#define QEV_PAGED_HISTORY 0
#endif
#if QEV_LIST_DATABASE
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#endif

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

using Json = nlohmann::ordered_json;

namespace {

public_methods::AsnList asnLines(int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("AS%1,US,Provider number %1\n").arg(i);
    return public_methods::parseAsn(text);
}

Json ispMap(int isps)
{
    Json map = Json::object();
    const char *countries[] = {"US", "GB", "DE", "JP", "BR"};
    for (int i = 0; i < isps; ++i)
        map[countries[i % 5]].push_back({{"code", "AS" + std::to_string(i * 17)}});
    return map;
}

void ispMatching(benchmark::State &state)
{
    const public_methods::AsnList asn = asnLines(100000);
    const Json isps = ispMap(5000);
    for (auto _ : state)
        benchmark::DoNotOptimize(public_methods::mateQevAnsTxt(isps, asn));
    state.counters["asn_lines"] = double(asn.size());
    state.counters["isps"] = 5000;
}
BENCHMARK(ispMatching)->Unit(benchmark::kMillisecond);

void parseAsnList(benchmark::State &state)
{
    QString text;
    for (int i = 0; i < 100000; ++i)
        text += QStringLiteral("AS%1,US,Provider number %1\n").arg(i);
    for (auto _ : state)
        benchmark::DoNotOptimize(public_methods::parseAsn(text));
}
BENCHMARK(parseAsnList)->Unit(benchmark::kMillisecond);

void decodeLineList(benchmark::State &state)
{
    const QByteArray body = lineListReply(1000);
    for (auto _ : state) {
        const Json reply = reply_envelope::decode(body);
        const QList<LineModel> lines = json_fields::readList<LineModel>(reply_envelope::payloadOf(reply));
        benchmark::DoNotOptimize(lines.size());
    }
    state.SetBytesProcessed(state.iterations() * body.size());
}
BENCHMARK(decodeLineList)->Unit(benchmark::kMicrosecond);

// An extracted line as the core reports it, bound to `port`.
TodayListModel reportedLine(int i, int port)
{
    const QString ip = QStringLiteral("203.0.%1.%2").arg(i / 250 % 250).arg(i % 250);
    TodayListModel line(QStringLiteral("c24tMTIzNDU2Nzg5MGFiY2RlZmdoaWprbG1ub3Bx%1").arg(i),
                        QStringLiteral("eGx5VnlSJRYuJlVMflpwQykidFhTUlFSVFRWXVhdWVRdERAMHBxIAhAIBxsACA=="), ip,
                        QString::number(QDateTime::currentSecsSinceEpoch()), QStringLiteral("US"),
                        QStringLiteral("WA"), QStringLiteral("Seattle"), QStringLiteral("98101"));
    line.isp = QStringLiteral("AS7922");
    line.server_region = QStringLiteral("us-west");
    line.port = port;
    return line;
}

// One report of the core: {code: 0, data: [records]}, ports from 40000.
QByteArray report(int records)
{
    Json data = Json::array();
    for (int i = 0; i < records; ++i)
        data.push_back(reportedLine(i, 40000 + i).toJson());
    return QByteArray::fromStdString(Json{{"code", 0}, {"data", data}}.dump());
}

// The history's entries: `count` of them, as reports left them.
QList<TodayListModel> storedHistory(int count)
{
    QList<TodayListModel> history;
    history.reserve(count);
    for (int i = 0; i < count; ++i) {
        TodayListModel entry = reportedLine(100000 + i, 40000 + i % 100);
        entry.status = QStringLiteral("Online");
        entry.ping = QStringLiteral("42");
        entry.usable = true;
        history.append(entry);
    }
    return history;
}

// Waits until every stored change is on disk: the list database's writer
// (this tree), or the preference file's write a moment after the change
// (a tree that keeps the lists in the preference file).  The same source
// builds in both, so that one run of each compares them.
void writeAll()
{
#if QEV_LIST_DATABASE
    local_storage::writeListsNow();
    config::writeSettingsNow();
#else
    QEventLoop wait;
    QTimer::singleShot(AppSettings::kWriteDelayMs + 50, &wait, &QEventLoop::quit);
    wait.exec();
    config::writeSettingsNow();
#endif
}

// What the window holds of the history: the controller's list model, which
// takes a report's entries as new rows (or, in a tree without the
// database, reloads the whole list, as its controller does).
struct ShownHistory
{
    QObject context;
#if QEV_PAGED_HISTORY
    HistoryListModel model;
#elif QEV_LIST_DATABASE
    DequeListModel<TodayListModel> model;
#else
    GadgetListModel<TodayListModel> model;
#endif
    ShownHistory()
    {
        eventBus().clear();
        eventBus().on<ApiHistoryListEvent>(&context, [this](const ApiHistoryListEvent &event) {
#if QEV_PAGED_HISTORY
            model.prepend(event.added, event.seqs);
#elif QEV_LIST_DATABASE
            model.insertAll(0, event.added);
#else
            Q_UNUSED(event);
            model.reset(local_storage::getApiHistoryList().value_or(QList<TodayListModel>()));
#endif
        });
    }
    // What the window shows of the stored history before any report: the
    // first page (or, in a tree that holds it whole, nothing of it).
    void showStored()
    {
#if QEV_PAGED_HISTORY
        model.fetchMore();
        QElapsedTimer waited;
        waited.start();
        while (model.fetching() && waited.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
#elif !QEV_LIST_DATABASE
        model.reset(local_storage::getApiHistoryList().value_or(QList<TodayListModel>()));
#endif
    }
};

// How many entries the history holds, from the store.
qint64 historyCount()
{
#if QEV_PAGED_HISTORY
    return local_storage::apiHistoryCount();
#else
    return local_storage::getApiHistoryList().value_or(QList<TodayListModel>()).size();
#endif
}

void storeHistory(int stored)
{
    local_storage::updateApiHistoryList(storedHistory(stored));
    local_storage::updateAPITodayList({});
    writeAll();
}

// The stored lists as a start finds them: what waits is written, the
// database closed and its file dropped from the page cache, then opened
// anew and its lists read, as the program's start does.
#if QEV_LIST_DATABASE
QString listsPath()
{
    return QFileInfo(config::settings().fileName())
        .absoluteDir()
        .filePath(QFileInfo(config::settings().fileName()).completeBaseName() + QStringLiteral(".lists.sqlite"));
}
#endif

// A start up to the lists' reading, with no list taken yet: the database
// closed and its file dropped from the page cache, then opened anew.
void startAnewWithoutLists()
{
#if QEV_LIST_DATABASE
    local_storage::closeDatabase();
    for (const QString &suffix : {QString(), QStringLiteral("-wal")}) {
        const int fd = ::open(QFile::encodeName(listsPath() + suffix).constData(), O_RDONLY);
        if (fd >= 0) {
            ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
            ::close(fd);
        }
    }
#endif
#if QEV_PAGED_HISTORY
    local_storage::waitReady();
#endif
}

void startAnew()
{
    startAnewWithoutLists();
    // The lists a start reads (the port table and the today lists).
    local_storage::getPortForwardList();
    local_storage::getAPITodayList();
}

double residentMiB()
{
    ::malloc_trim(0);
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// One report, handed to the listener as the datagram comes, with the
// event's delivery to the window's list: its time on the window's thread.
qint64 reportNsOnTheWindow(const QByteArray &datagram)
{
    QElapsedTimer clock;
    clock.start();
    SocketUDPUtils::instance().handleReport(datagram);
    QCoreApplication::sendPostedEvents();
    return clock.nsecsElapsed();
}

// The first report of a run and the one after it, on a history of N
// entries read from the database file as a start reads it (not filled in
// memory): the listener's work and the event's delivery to the window's
// list, on the window's thread, and the client's resident memory after
// each.
void reportsAfterStart(benchmark::State &state)
{
    const int stored = int(state.range(0));
    storeHistory(stored);
    const QByteArray datagram = report(100);
    qint64 firstNs = 0;
    qint64 laterNs = 0;
    double firstRss = 0;
    double laterRss = 0;
    double startRss = 0;
    // One report, timed (the event's delivery to the window's list
    // included), then what it left in memory and its write, untimed.
    const auto timedReport = [&](qint64 &ns, double &rss) {
        ns += reportNsOnTheWindow(datagram);
        state.PauseTiming();
        rss = residentMiB();
        writeAll();
    };
    for (auto _ : state) {
        state.PauseTiming();
        startAnew();
        auto shown = std::make_unique<ShownHistory>();
        shown->showStored();
        startRss = residentMiB();
        state.ResumeTiming();
        timedReport(firstNs, firstRss);
        state.ResumeTiming();
        timedReport(laterNs, laterRss);
        // The history stays at its size.
        storeHistory(stored);
        shown.reset();
        state.ResumeTiming();
    }
    const double rounds = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["first_ms"] = double(firstNs) / rounds / 1e6;
    state.counters["later_ms"] = double(laterNs) / rounds / 1e6;
    state.counters["rss_start_mb"] = startRss;
    state.counters["rss_first_mb"] = firstRss;
    state.counters["rss_later_mb"] = laterRss;
    state.counters["history"] = double(historyCount());
}
BENCHMARK(reportsAfterStart)->Arg(0)->Arg(50000)->Arg(200000)->Iterations(3)->Unit(benchmark::kMillisecond);

// A 100-record report on top of a history of N entries, on the window's
// thread: the listener's work (API history, API today list, the change
// handed to the writer) and the event's delivery to the window's list.
void reportOnTheWindow(benchmark::State &state)
{
    const int stored = int(state.range(0));
    storeHistory(stored);
    ShownHistory shown;
    shown.showStored();
    const QByteArray datagram = report(100);
    int round = 0;
    // The slowest report: a list that must move its entries to make room
    // freezes the window once in a while, which the mean hides.
    qint64 longest = 0;
    QElapsedTimer clock;
    for (auto _ : state) {
        clock.start();
        SocketUDPUtils::instance().handleReport(datagram);
        // The event's delivery runs on the next turn of the event loop.
        QCoreApplication::sendPostedEvents();
        longest = std::max(longest, clock.nsecsElapsed());
        state.PauseTiming();
        writeAll();
        // The history stays near its size.
        if (++round % 50 == 0)
            storeHistory(stored);
        state.ResumeTiming();
    }
    state.counters["history"] = double(historyCount());
    state.counters["longest_ms"] = double(longest) / 1e6;
}
BENCHMARK(reportOnTheWindow)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);

// The write that follows such a report, off the window's thread: the rows
// of the report (or the whole preference file).
void reportOnTheWriter(benchmark::State &state)
{
    const int stored = int(state.range(0));
    storeHistory(stored);
    const QByteArray datagram = report(100);
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (++round % 50 == 0)
            storeHistory(stored);
        SocketUDPUtils::instance().handleReport(datagram);
        QCoreApplication::sendPostedEvents();
        state.ResumeTiming();
#if QEV_LIST_DATABASE
        local_storage::writeListsNow();
#else
        config::writeSettingsNow();
#endif
    }
}
BENCHMARK(reportOnTheWriter)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();

// A free of one bound port, with a history of N entries stored beside the
// port table: the window's part, then the write.
void portFree(benchmark::State &state, bool written)
{
    storeHistory(int(state.range(0)));
    config::saveBeginPort(QStringLiteral("40000"));
    config::savePortNum(QStringLiteral("100"));
    local_storage::updateBeginPortAndEndPort(40000, 40099);
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString port = QString::number(40000 + round++ % 100);
        local_storage::updatePortForwardList(1, port, QStringLiteral("203.0.113.%1").arg(round % 250),
                                             QStringLiteral("Seattle"), QStringLiteral("US"));
        writeAll();
        state.ResumeTiming();
        local_storage::updatePortForwardList(0, port, std::nullopt, std::nullopt, std::nullopt);
        local_storage::updateSetPort();
        if (written) {
#if QEV_LIST_DATABASE
            local_storage::writeListsNow();
#else
            config::writeSettingsNow();
#endif
        }
    }
}
void portFreeOnTheWindow(benchmark::State &state) { portFree(state, false); }
void portFreeWritten(benchmark::State &state) { portFree(state, true); }
BENCHMARK(portFreeOnTheWindow)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(portFreeWritten)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Console lines of the client (the listener logs each report) are dropped.
void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

} // namespace

#if QEV_LIST_DATABASE
// The API today list of a heavy extraction user: `rows` records the core
// reported today, over a thousand IPs, put in the file as a long run left
// them, each IP on a port of its own (the list of the account that is
// signed in, none here).
void storeApiToday(int rows)
{
    local_storage::updateAPITodayList({});
    writeAll();
    local_storage::closeDatabase();
    // Each IP bound to a port of its own, as the core binds them.
    TodayListModel model = reportedLine(0, 54321);
    model.ip = QStringLiteral("IP-HERE");
    model.isBind = true;
    model.BindPort = QStringLiteral("54321");
    const QString entry = QString::fromStdString(model.toJson().dump()).replace(u'\'', QStringLiteral("''"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-outside"));
        db.setDatabaseName(listsPath());
        db.open();
        QSqlQuery(db).exec(QStringLiteral("INSERT OR IGNORE INTO lists (name, account) VALUES ('api_today_list', '')"));
        if (rows > 0)
            QSqlQuery(db).exec(
                QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                               "INSERT INTO api_today_list (seq, account, json) SELECT i, '', replace(replace('%2', "
                               "'IP-HERE', '10.9.' || (i % 1000 / 250) || '.' || (i % 250)), '54321', 20000 + i % 1000) "
                               "FROM n")
                    .arg(rows)
                    .arg(entry));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench-outside"));
}

// A start on an API today list of N stored rows, read from the file as a
// start reads it: the today list's first load (the API today list as the
// window takes it), then the first report, on the window's thread, with the
// client's resident memory after each.
void apiTodayAfterStart(benchmark::State &state)
{
    const int stored = int(state.range(0));
    const QByteArray datagram = report(100);
    qint64 loadNs = 0;
    qint64 reportNs = 0;
    qint64 laterNs = 0;
    double loadRss = 0;
    double reportRss = 0;
    qsizetype shown = 0;
    for (auto _ : state) {
        state.PauseTiming();
        storeHistory(0);
        storeApiToday(stored);
        startAnewWithoutLists();
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        shown = local_storage::getAPITodayList().value_or(QList<TodayListModel>()).size();
        loadNs += clock.nsecsElapsed();
        state.PauseTiming();
        loadRss = residentMiB();
        state.ResumeTiming();
        reportNs += reportNsOnTheWindow(datagram);
        state.PauseTiming();
        reportRss = residentMiB();
        writeAll();
        // The next report, once the first one's write (which trims a list
        // stored past its bound) is done.
        laterNs += reportNsOnTheWindow(datagram);
        writeAll();
        state.ResumeTiming();
    }
    const double rounds = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["load_ms"] = double(loadNs) / rounds / 1e6;
    state.counters["report_ms"] = double(reportNs) / rounds / 1e6;
    state.counters["later_ms"] = double(laterNs) / rounds / 1e6;
    state.counters["rss_load_mb"] = loadRss;
    state.counters["rss_report_mb"] = reportRss;
    state.counters["shown"] = double(shown);
}
BENCHMARK(apiTodayAfterStart)->Arg(0)->Arg(50000)->Arg(400000)->Iterations(5)->Unit(benchmark::kMillisecond);

// N reports of 100 records on a full disk, then the end of the program:
// how long the quit takes (the timed part), and the memory that the
// changes waiting for room hold (`rss_waiting_mb`).  The disk is a small
// file system mounted over the settings folder, which needs root.
void reportsThenQuitOnAFullDisk(benchmark::State &state)
{
    if (::geteuid() != 0) {
        state.SkipWithError("mounting a file system over the settings folder needs root");
        return;
    }
    const int reports = int(state.range(0));
    const QString folder = QFileInfo(listsPath()).absolutePath();
    for (auto _ : state) {
        state.PauseTiming();
        local_storage::closeDatabase();
        config::writeSettingsNow();
        QFile::remove(listsPath());
        QFile settings(config::settings().fileName());
        const QByteArray kept = settings.open(QIODevice::ReadOnly) ? settings.readAll() : QByteArray();
        settings.close();
        QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                                    QStringLiteral("size=4m"), QStringLiteral("qev-bench"), folder});
        if (settings.open(QIODevice::WriteOnly))
            settings.write(kept);
        settings.close();
        local_storage::waitReady();
        SocketUDPUtils::instance().handleReport(report(100));
        writeAll();
        {
            QFile filler(folder + QStringLiteral("/filler"));
            filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
            const QByteArray block(4096, 'x');
            while (filler.write(block) == block.size()) {
            }
            while (filler.write("x", 1) == 1) {
            }
        }
        const double before = residentMiB();
        for (int i = 0; i < reports; ++i) {
            SocketUDPUtils::instance().handleReport(report(100));
            QCoreApplication::processEvents();
        }
        state.counters["rss_waiting_mb"] = residentMiB() - before;
        state.ResumeTiming();
        local_storage::closeDatabase();
        state.PauseTiming();
        QProcess::execute(QStringLiteral("umount"), {folder});
        state.ResumeTiming();
    }
}
BENCHMARK(reportsThenQuitOnAFullDisk)
    ->Arg(600)
    ->Arg(2000)
    ->Arg(2500)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
#endif

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The preference file of this run lives in a folder of its own.
    QTemporaryDir settingsDir;
    QCoreApplication::setOrganizationName(QStringLiteral("QEV"));
    QCoreApplication::setApplicationName(QStringLiteral("qev-bench"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
    qInstallMessageHandler(quiet);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
