/*
 * Converts a partner record between JSON and the model, field by field under the same key names in
 * both directions.
 */
#include "pages/home/model/home_partner_model.h"

using json_fields::FieldReader;
using json_fields::Json;
using json_fields::value;

std::optional<HomePartnerModel> HomePartnerModel::fromJson(const Json &json)
{
    FieldReader r(json);
    HomePartnerModel m;
    m.id = r.optInteger<qint64>("id");
    m.name = r.optText("name");
    m.img = r.optText("img");
    m.jump_url = r.optText("jump_url");
    m.create_time = r.optInteger<qint64>("create_time");
    return r.result(std::move(m));
}

// A field without a value still gets its key, with null, so the object has the same five keys for
// every partner.
Json HomePartnerModel::toJson() const
{
    return {
        {"id", value(id)},
        {"name", value(name)},
        {"img", value(img)},
        {"jump_url", value(jump_url)},
        {"create_time", value(create_time)},
    };
}
