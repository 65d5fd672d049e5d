#include "utils/core_report.h"

#include "common/json_fields.h"

namespace core_report {

std::optional<nlohmann::ordered_json> parse(const QByteArray &datagram)
{
    return json_fields::parse(QString::fromUtf8(datagram));
}

std::optional<QList<TodayListModel>> reportedLines(const nlohmann::ordered_json &report)
{
    if (!report.is_object())
        return std::nullopt;
    const auto code = report.find("code");
    const auto data = report.find("data");
    if (code == report.end() || !code->is_number_integer() || code->get<int>() != 0 || data == report.end()
        || !data->is_array() || data->empty())
        return std::nullopt;
    QList<TodayListModel> lines;
    for (const nlohmann::ordered_json &record : *data) {
        std::optional<TodayListModel> line = TodayListModel::fromJson(record);
        if (!line)
            return std::nullopt;
        lines.append(std::move(*line));
    }
    return lines;
}

} // namespace core_report
