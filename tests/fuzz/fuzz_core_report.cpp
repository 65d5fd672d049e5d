// Feeds any bytes to the reader of the proxy core's report datagrams, as the
// report listener reads them.  The lines of a report that was read, written
// back as a report, read again as the same lines.
#include "utils/core_report.h"

#include <cstdio>
#include <cstdlib>

using Json = nlohmann::ordered_json;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::optional<Json> report =
        core_report::parse(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (!report)
        return 0;
    const std::optional<QList<TodayListModel>> lines = core_report::reportedLines(*report);
    if (!lines)
        return 0;
    if (lines->isEmpty())
        std::abort();
    Json records = Json::array();
    for (const TodayListModel &line : *lines)
        records.push_back(line.toJson());
    const QByteArray written = QByteArray::fromStdString(Json{{"code", 0}, {"data", records}}.dump());
    const std::optional<Json> again = core_report::parse(written);
    const std::optional<QList<TodayListModel>> back = again ? core_report::reportedLines(*again) : std::nullopt;
    if (!back || back->size() != lines->size()) {
        std::fprintf(stderr, "written: %s\n", written.constData());
        std::abort();
    }
    for (qsizetype i = 0; i < lines->size(); ++i) {
        if (back->at(i).toJson() != records.at(std::size_t(i))) {
            std::fprintf(stderr, "written: %s\n", written.constData());
            std::abort();
        }
    }
    return 0;
}
