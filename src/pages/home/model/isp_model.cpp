/*
 * Converts the entries of the ISP and postal-code dropdowns between JSON and their models.
 */
#include "pages/home/model/isp_model.h"

using json_fields::FieldReader;
using json_fields::Json;
using json_fields::value;

std::optional<IspModel> IspModel::fromJson(const Json &json)
{
    FieldReader r(json);
    IspModel m;
    m.code = r.textOr("code");
    m.name = r.textOr("name");
    return r.result(std::move(m));
}

Json IspModel::toJson() const { return {{"code", value(code)}, {"name", value(name)}}; }

std::optional<PostalModel> PostalModel::fromJson(const Json &json)
{
    FieldReader r(json);
    PostalModel m;
    // Read with text, whereas the two ISP texts go through textOr and fall back to "".
    m.name = r.text("name");
    return r.result(std::move(m));
}

Json PostalModel::toJson() const { return {{"name", value(name)}}; }
