#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

// Values of the JSON the core is given, where a number may also come as a
// decimal text (the client's start arguments are texts).
namespace JsonValues {

std::optional<qint64> integer(const nlohmann::ordered_json &value);
// A text, or an integer written as one.
std::optional<QString> text(const nlohmann::ordered_json &value);

} // namespace JsonValues
