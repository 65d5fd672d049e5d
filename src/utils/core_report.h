#pragma once

#include "pages/home/model/today_list_model.h"

#include <QByteArray>
#include <QList>

#include <nlohmann/json.hpp>

#include <optional>

// The proxy core's report datagram: a JSON object {code, data: [extracted-line
// records]}.
namespace core_report {

// The datagram's bytes as JSON (read as UTF-8); none when they are not JSON.
std::optional<nlohmann::ordered_json> parse(const QByteArray &datagram);

// The records of a report, or none when it is not a report of newly bound
// lines (code other than the integer 0, no records, or a record that is not
// an extracted line).
std::optional<QList<TodayListModel>> reportedLines(const nlohmann::ordered_json &report);

} // namespace core_report
