/*
 * Turns a service message from JSON into a model and back; a FieldReader gathers the fields and
 * its result() gives the outcome.
 */
#include "pages/home/model/home_message_model.h"

using json_fields::FieldReader;
using json_fields::Json;
using json_fields::value;

std::optional<HomeMessageModel> HomeMessageModel::fromJson(const Json &json)
{
    FieldReader r(json);
    HomeMessageModel m;
    m.been_read = r.optInteger<qint64>("been_read");
    m.describe = r.optText("describe");
    m.id = r.optInteger<qint64>("id");
    m.subtitle = r.optText("subtitle");
    m.title = r.optText("title");
    m.top = r.optInteger<qint64>("top");
    return r.result(std::move(m));
}

// isRead has no key here or in fromJson, so a message that is loaded again starts with false,
// whatever been_read holds.
Json HomeMessageModel::toJson() const
{
    return {
        {"been_read", value(been_read)},
        {"describe", value(describe)},
        {"id", value(id)},
        {"subtitle", value(subtitle)},
        {"title", value(title)},
        {"top", value(top)},
    };
}
