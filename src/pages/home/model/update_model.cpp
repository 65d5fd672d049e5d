/*
 * Converts the update notice between JSON and the model, with fields that may be missing on
 * reading and two kinds of default on writing.
 */
#include "pages/home/model/update_model.h"

using json_fields::FieldReader;
using json_fields::Json;
using json_fields::value;
using json_fields::valueOr;

std::optional<UpdateModel> UpdateModel::fromJson(const Json &json)
{
    FieldReader r(json);
    UpdateModel m;
    m.desc = r.optText("desc");
    m.down_url = r.optText("down_url");
    m.force_update = r.optText("force_update");
    m.show_version = r.optText("show_version");
    // The only number in the notice; force_update stays text, so callers compare it with "true"
    // and not with a bool.
    m.version = r.optInteger<qint64>("version");
    m.download_path = r.optText("download_path");
    m.exec_type = r.optText("exec_type");
    m.website_domain = r.optText("website_domain");
    return r.result(std::move(m));
}

// The last three fields use valueOr, so an unset download_path is written like an empty one, while
// an unset desc remains recognisable as null.
Json UpdateModel::toJson() const
{
    return {
        {"desc", value(desc)},
        {"down_url", value(down_url)},
        {"force_update", value(force_update)},
        {"show_version", value(show_version)},
        {"version", value(version)},
        {"download_path", valueOr(download_path, QString())},
        {"exec_type", valueOr(exec_type, QString())},
        {"website_domain", valueOr(website_domain, QString())},
    };
}
