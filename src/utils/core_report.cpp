/*
 * Takes a report datagram from bytes to checked records: parse gives the JSON, reportedLines turns
 * its data into models, and overBound measures one model against the table of fieldBounds. Each
 * step answers with an optional, but an empty one means refusal from the first two and a fitting
 * line from overBound.
 */
#include "utils/core_report.h"

#include "common/json_fields.h"

#include <QMetaProperty>

#include <algorithm>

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
    // The order matters: an iterator is compared with end() before it is read, and the integer
    // test comes before get<int>(), which would throw on "0" as text and turn 0.5 into 0.
    if (code == report.end() || !code->is_number_integer() || code->get<int>() != 0 || data == report.end()
        || !data->is_array() || data->empty())
        return std::nullopt;
    QList<TodayListModel> lines;
    for (const nlohmann::ordered_json &record : *data) {
        std::optional<TodayListModel> line = TodayListModel::fromJson(record);
        // One unreadable record refuses the whole report, and the lines gathered before it are
        // dropped with it.
        if (!line)
            return std::nullopt;
        lines.append(std::move(*line));
    }
    return lines;
}

QList<FieldBound> fieldBounds()
{
    constexpr qsizetype kHostName = 255;
    return {{"ip", 64},          {"sn", 128},          {"server", kHostName}, {"country", 64},
            {"state", 128},      {"city", 128},        {"postal", 32},        {"code", 64},
            {"area", 128},       {"isp", 256},         {"online", 32},        {"forward", kHostName},
            {"username", 256},   {"name", 256},        {"continent", 64},     {"iso", 16},
            {"server_ip", 64},   {"session_id", 256},  {"server_region", 32}, {"BindPort", 5, true}};
}

std::optional<OverBound> overBound(const TodayListModel &line)
{
    static const QList<FieldBound> bounds = fieldBounds();
    const QMetaObject &meta = TodayListModel::staticMetaObject;
    for (const FieldBound &bound : bounds) {
        // Fields are found by name through the meta-object. A name that matches no property would
        // read as an empty text and pass, so the names in fieldBounds must follow the model's
        // properties.
        const QMetaProperty property = meta.property(meta.indexOfProperty(bound.field));
        const QString text = property.readOnGadget(&line).toString();
        // Only ASCII digits count, and an empty text passes. With a bound of 5, "80a" fails on its
        // letter and "123456" on its length.
        const bool notDigits = bound.digitsOnly && !std::all_of(text.cbegin(), text.cend(), [](QChar c) {
            return c >= u'0' && c <= u'9';
        });
        if (text.size() > bound.maxChars || notDigits)
            return OverBound{QString::fromLatin1(bound.field), text.size(), bound.maxChars, notDigits};
    }
    return std::nullopt;
}

} // namespace core_report
