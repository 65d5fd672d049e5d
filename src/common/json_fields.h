#pragma once

#include <nlohmann/json.hpp>

#include <QList>
#include <QString>

#include <concepts>
#include <initializer_list>
#include <optional>
#include <utility>

// The shared field readers and writers of the data models.
//
// Reading rules: a required field must be present with its JSON type; an
// optional one may also be missing or null, which gives no value.  A present
// value of another type makes the record unreadable.  Keys the model does not
// know are ignored.
namespace json_fields {

using Json = nlohmann::ordered_json;

// Parses JSON text without exceptions; none when the text is not JSON.
std::optional<Json> parse(const QString &text);
QString dump(const Json &json);

// A value in its text form: a string as it is, null as "null", a number in
// decimal, anything else as its JSON text.
QString textForm(const Json &value);

// Reads the fields of one JSON object.  Every reading call that breaks the
// rules marks the record as unreadable; the model's reader checks ok() once
// at the end.
class FieldReader
{
public:
    explicit FieldReader(const Json &object);

    bool ok() const { return m_ok; }
    // The finished model, or none when a field broke the rules.
    template <typename M>
    std::optional<M> result(M &&model) const
    {
        if (!m_ok)
            return std::nullopt;
        return std::optional<M>(std::move(model));
    }

    QString text(const char *key);
    std::optional<QString> optText(const char *key);
    // The value of the first of the keys that holds one: for a field that a
    // writer puts under another key than the service does.
    std::optional<QString> optText(std::initializer_list<const char *> keys);
    // A text whose missing or null value gives `fallback`.
    QString textOr(const char *key, const QString &fallback = {});
    // A text that may also arrive as an integer, held as its decimal text.
    std::optional<QString> optTextOrInteger(const char *key);
    // Any value, in its text form; a missing key gives "null".
    QString anyText(const char *key);

    template <std::integral I = int>
    I integer(const char *key)
    {
        return optInteger<I>(key, true).value_or(I{});
    }
    template <std::integral I = int>
    std::optional<I> optInteger(const char *key)
    {
        return optInteger<I>(key, false);
    }
    // An integer or a real, held as a real.
    std::optional<double> optNumber(const char *key);
    bool flag(const char *key);
    std::optional<bool> optFlag(const char *key);

    // A nested model; missing or null gives none, an unreadable one fails.
    template <typename M>
    std::optional<M> optModel(const char *key)
    {
        const Json *value = find(key, false);
        if (!value)
            return std::nullopt;
        std::optional<M> model = M::fromJson(*value);
        if (!model)
            m_ok = false;
        return model;
    }

    // A nested list of models: missing or null gives an empty list, a value
    // that is not an array fails, and unreadable items are skipped.
    template <typename M>
    QList<M> list(const char *key);

private:
    // The value under `key`, or null when it is missing or JSON null (which
    // fails the record when `required`).
    const Json *find(const char *key, bool required);
    const Json *typed(const char *key, bool required, bool (Json::*isType)() const noexcept);
    std::optional<qint64> integerValue(const char *key, bool required);

    template <std::integral I>
    std::optional<I> optInteger(const char *key, bool required)
    {
        const std::optional<qint64> value = integerValue(key, required);
        if (!value)
            return std::nullopt;
        if (!std::in_range<I>(*value)) {
            m_ok = false;
            return std::nullopt;
        }
        return I(*value);
    }

    const Json &m_object;
    bool m_ok;
};

// The models of a JSON array, in order; items that cannot be read are
// skipped.  A value that is not an array gives an empty list.
template <typename M>
QList<M> readList(const Json &array)
{
    QList<M> out;
    if (!array.is_array())
        return out;
    out.reserve(qsizetype(array.size()));
    for (const Json &item : array) {
        if (std::optional<M> model = M::fromJson(item))
            out.append(std::move(*model));
    }
    return out;
}

template <typename M>
QList<M> FieldReader::list(const char *key)
{
    const Json *value = find(key, false);
    if (!value)
        return {};
    if (!value->is_array()) {
        m_ok = false;
        return {};
    }
    return readList<M>(*value);
}

// Writers: a value as JSON, none as null.
inline Json value(const QString &text) { return text.toStdString(); }
inline Json value(bool flag) { return flag; }
inline Json value(double number) { return number; }
template <std::integral I>
    requires(!std::same_as<I, bool>)
Json value(I number)
{
    return number;
}
template <typename M>
    requires requires(const M &m) { { m.toJson() } -> std::convertible_to<Json>; }
Json value(const M &model)
{
    return model.toJson();
}
template <typename T>
Json value(const std::optional<T> &optional)
{
    return optional ? value(*optional) : Json(nullptr);
}
// The value, or `fallback` when there is none.
template <typename T, typename F>
Json valueOr(const std::optional<T> &optional, const F &fallback)
{
    return optional ? value(*optional) : value(fallback);
}
template <typename T>
Json value(const QList<T> &items)
{
    Json array = Json::array();
    for (const T &item : items)
        array.push_back(value(item));
    return array;
}

// The JSON array of a list of models.
template <typename M>
Json writeList(const QList<M> &items)
{
    return value(items);
}

} // namespace json_fields
