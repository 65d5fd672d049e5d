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

// The longest text each field of a reported line may hold for what it holds
// (an address, a place name, a host name, a port...); the fields the
// listener sets itself are not bounded here.  A port holds digits only.
struct FieldBound
{
    const char *field;
    qsizetype maxChars;
    bool digitsOnly = false;
};
QList<FieldBound> fieldBounds();

// The first field of `line` longer than its bound (or, for a field of
// digits, holding anything else), with its length; none when every field
// fits.  A line with such a field is not stored.
struct OverBound
{
    QString field;
    qsizetype length;
    qsizetype maxChars;
    bool notDigits = false;
};
std::optional<OverBound> overBound(const TodayListModel &line);

} // namespace core_report
