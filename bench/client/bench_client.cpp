// The ISP matching over a large ASN list, decoding a large line list, and
// storing a UDP report of the proxy core on top of a long API history.
#include "line_list_reply.h"

#include "common/app_settings.h"
#include "common/config.h"
#include "http/reply_envelope.h"
#include "pages/home/model/line_model.h"
#include "pages/home/model/today_list_model.h"
#include "utils/local_storage.h"
#include "utils/public_methods.h"
#include "utils/socket_udp_utils.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QTimer>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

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

// A 100-record report stored on top of 5,000 API history entries: the
// listener's work (history, API today list, the write to the preference
// file) and the controller's reload of the history, all on the UI thread.
void udpReportOnLargeHistory(benchmark::State &state)
{
    QList<TodayListModel> history;
    for (int i = 0; i < 5000; ++i) {
        TodayListModel entry = reportedLine(100000 + i, 40000 + i % 100);
        entry.status = QStringLiteral("Online");
        entry.ping = QStringLiteral("42");
        entry.usable = true;
        history.append(entry);
    }
    const QByteArray datagram = report(100);
    for (auto _ : state) {
        state.PauseTiming();
        local_storage::updateApiHistoryList(history);
        local_storage::updateAPITodayList({});
        QCoreApplication::sendPostedEvents();
        // No write of the file is under way when the report comes.
        config::writeSettingsNow();
        state.ResumeTiming();

        SocketUDPUtils::instance().handleReport(datagram);
        // The event's delivery runs on the next turn of the event loop.
        QCoreApplication::sendPostedEvents();
        benchmark::DoNotOptimize(local_storage::getApiHistoryList());

        // The preference file is written a moment later, off this thread.
        state.PauseTiming();
        QEventLoop wait;
        QTimer::singleShot(AppSettings::kWriteDelayMs + 50, &wait, &QEventLoop::quit);
        wait.exec();
        config::writeSettingsNow();
        state.ResumeTiming();
    }
    state.counters["history"] = double(local_storage::getApiHistoryList().value_or(QList<TodayListModel>()).size());
}
BENCHMARK(udpReportOnLargeHistory)->Unit(benchmark::kMillisecond);

// The write of the preference file that follows such a report, which the
// settings' writer thread does: the whole file, written aside and renamed.
void preferenceFileWrite(benchmark::State &state)
{
    QList<TodayListModel> history;
    for (int i = 0; i < 5000; ++i)
        history.append(reportedLine(100000 + i, 40000 + i % 100));
    local_storage::updateApiHistoryList(history);
    config::writeSettingsNow();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        config::settings().setValue(QStringLiteral("bench/round"), ++round);
        state.ResumeTiming();
        config::writeSettingsNow();
    }
}
BENCHMARK(preferenceFileWrite)->Unit(benchmark::kMillisecond);

// Console lines of the client (the listener logs each report) are dropped.
void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

} // namespace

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
