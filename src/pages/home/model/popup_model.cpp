/*
 * Converts the advert popup between JSON and the model, using the same seven key names for reading
 * and writing.
 */
#include "pages/home/model/popup_model.h"

using json_fields::FieldReader;
using json_fields::Json;
using json_fields::value;

std::optional<PopupModel> PopupModel::fromJson(const Json &json)
{
    FieldReader r(json);
    PopupModel m;
    m.id = r.optInteger<qint64>("id");
    m.img = r.optText("img");
    m.left_img = r.optText("left_img");
    m.name = r.optText("name");
    m.jump_url = r.optText("jump_url");
    m.jump_type = r.optText("jump_type");
    m.place = r.optText("place");
    return r.result(std::move(m));
}

// Fields without a value are written as null under their key, not as "", so an empty text stays
// distinct from a missing one.
Json PopupModel::toJson() const
{
    return {
        {"id", value(id)},
        {"img", value(img)},
        {"left_img", value(left_img)},
        {"name", value(name)},
        {"jump_url", value(jump_url)},
        {"jump_type", value(jump_type)},
        {"place", value(place)},
    };
}
