// The ISP matching over a large ASN list, and decoding a large line list.
#include "http/request.h"
#include "pages/home/model/line_model.h"
#include "utils/public_methods.h"

#include <QCoreApplication>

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

QByteArray lineListReply(int lines)
{
    Json list = Json::array();
    for (int i = 0; i < lines; ++i)
        list.push_back({{"ip", "198.51.100." + std::to_string(i % 250)},
                        {"code", "AS7922"},
                        {"ping", ""},
                        {"country", "US"},
                        {"city", "Seattle"},
                        {"isp", "AS7922"},
                        {"sn", "c24tMTIzNDU2Nzg5MGFiY2RlZmdoaWprbG1ub3BxcnN0dQ=="},
                        {"server", "eGx5VnlSJRYuJlVMflpwQykidFhTUlFSVFRWXVhdWVRdERAMHBxIAhAIBxsACA=="},
                        {"postal", "98101"},
                        {"state", "WA"},
                        {"forward", ""},
                        {"expireTime", 1900000000},
                        {"continent", "NA"},
                        {"server_region", "us-west"}});
    return QByteArray::fromStdString(Json{{"code", 0}, {"msg", "success"}, {"ret_data", list}}.dump());
}

void decodeLineList(benchmark::State &state)
{
    const QByteArray body = lineListReply(1000);
    for (auto _ : state) {
        const Json reply = Json::parse(body.constBegin(), body.constEnd(), nullptr, false);
        const QList<LineModel> lines = json_fields::readList<LineModel>(Request::payloadOf(reply));
        benchmark::DoNotOptimize(lines.size());
    }
    state.SetBytesProcessed(state.iterations() * body.size());
}
BENCHMARK(decodeLineList)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
