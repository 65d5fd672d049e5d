/*
 * Converts between text and JSON, and reads typed fields out of a JSON object. The field getters
 * share m_ok: a missing required field or a value of the wrong type clears it, nothing here sets
 * it again, and reading goes on with an empty result. One check of it after the last field
 * therefore covers them all.
 */
#include "common/json_fields.h"

#include <limits>

namespace json_fields {

std::optional<Json> parse(const QString &text)
{
    // The false turns exceptions off, so malformed text comes back as a discarded value.
    Json json = Json::parse(text.toStdString(), nullptr, false);
    if (json.is_discarded())
        return std::nullopt;
    return json;
}

QString dump(const Json &json) { return QString::fromStdString(json.dump()); }

// A string loses its quotes, so "7" and 7 both give 7.
QString textForm(const Json &value)
{
    if (value.is_string())
        return QString::fromStdString(value.get_ref<const std::string &>());
    return QString::fromStdString(value.dump());
}

FieldReader::FieldReader(const Json &object) : m_object(object), m_ok(object.is_object()) {}

const Json *FieldReader::find(const char *key, bool required)
{
    // The constructor has already cleared m_ok for a non-object.
    if (!m_object.is_object())
        return nullptr;
    const auto it = m_object.find(key);
    // A null counts as absent.
    if (it == m_object.end() || it->is_null()) {
        if (required)
            m_ok = false;
        return nullptr;
    }
    return &*it;
}

const Json *FieldReader::typed(const char *key, bool required, bool (Json::*isType)() const noexcept)
{
    const Json *value = find(key, required);
    // A wrong type fails even an optional field.
    if (value && !(value->*isType)()) {
        m_ok = false;
        return nullptr;
    }
    return value;
}

namespace {
QString stringOf(const Json &value) { return QString::fromStdString(value.get_ref<const std::string &>()); }
} // namespace

QString FieldReader::text(const char *key)
{
    const Json *value = typed(key, true, &Json::is_string);
    return value ? stringOf(*value) : QString();
}

std::optional<QString> FieldReader::optText(const char *key)
{
    // The braces pick the list overload; a plain key would call this one again without end.
    return optText({key});
}

std::optional<QString> FieldReader::optText(std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        // A non-string under an earlier key clears m_ok even when a later key matches.
        if (const Json *value = typed(key, false, &Json::is_string))
            return stringOf(*value);
    }
    return std::nullopt;
}

QString FieldReader::textOr(const char *key, const QString &fallback)
{
    return optText(key).value_or(fallback);
}

std::optional<QString> FieldReader::optTextOrInteger(const char *key)
{
    const Json *value = find(key, false);
    if (!value)
        return std::nullopt;
    if (value->is_string() || value->is_number_integer())
        return textForm(*value);
    m_ok = false;
    return std::nullopt;
}

// Leaves m_ok alone; a missing key reads the same as a stored null.
QString FieldReader::anyText(const char *key)
{
    if (!m_object.is_object())
        return QStringLiteral("null");
    const auto it = m_object.find(key);
    return it == m_object.end() ? QStringLiteral("null") : textForm(*it);
}

std::optional<qint64> FieldReader::integerValue(const char *key, bool required)
{
    const Json *value = typed(key, required, &Json::is_number_integer);
    if (!value)
        return std::nullopt;
    // 9223372036854775808 would turn negative in a qint64, so it is refused.
    if (value->is_number_unsigned() && value->get<quint64>() > quint64(std::numeric_limits<qint64>::max())) {
        m_ok = false;
        return std::nullopt;
    }
    return value->get<qint64>();
}

std::optional<double> FieldReader::optNumber(const char *key)
{
    // Integers pass too: 3 gives 3.0.
    const Json *value = typed(key, false, &Json::is_number);
    if (!value)
        return std::nullopt;
    return value->get<double>();
}

bool FieldReader::flag(const char *key)
{
    const Json *value = typed(key, true, &Json::is_boolean);
    // Only m_ok tells a stored false from a missing flag.
    return value && value->get<bool>();
}

std::optional<bool> FieldReader::optFlag(const char *key)
{
    const Json *value = typed(key, false, &Json::is_boolean);
    if (!value)
        return std::nullopt;
    return value->get<bool>();
}

} // namespace json_fields
