/*
 * Reads a JSON value as an integer or a text without throwing on another type, which gives
 * nullopt.
 */
#include "json_values.h"

namespace JsonValues {

std::optional<qint64> integer(const nlohmann::ordered_json &value)
{
    if (value.is_number_integer())
        return value.get<qint64>();
    if (value.is_string()) {
        bool ok = false;
        // " 42 " gives 42; "4.2", an empty text or a number beyond 64 bits gives nullopt.
        const qint64 n = QString::fromStdString(value.get<std::string>()).trimmed().toLongLong(&ok);
        if (ok)
            return n;
    }
    return std::nullopt;
}

std::optional<QString> text(const nlohmann::ordered_json &value)
{
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    // Fractions and booleans are not turned into text.
    if (value.is_number_integer())
        return QString::number(value.get<qint64>());
    return std::nullopt;
}

} // namespace JsonValues
