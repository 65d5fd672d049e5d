/*
 * Converts a proxy line between JSON and the model, keeping optional fields apart on reading but
 * giving them plain defaults on writing.
 */
#include "pages/home/model/line_model.h"

using json_fields::FieldReader;
using json_fields::Json;
using json_fields::value;
using json_fields::valueOr;

std::optional<LineModel> LineModel::fromJson(const Json &json)
{
    FieldReader r(json);
    LineModel m;
    m.ip = r.text("ip");
    m.country = r.text("country");
    m.state = r.text("state");
    m.city = r.text("city");
    m.sn = r.text("sn");
    m.server = r.text("server");
    // The optional fields start here; moving a field between the groups means changing its
    // declaration, its reader and its value or valueOr call together.
    m.ping = r.optText("ping");
    m.code = r.optText("code");
    m.isp = r.optText("isp");
    m.postal = r.optText("postal");
    m.forward = r.optText("forward");
    m.continent = r.optText("continent");
    m.server_region = r.optText("server_region");
    m.expireTime = r.optInteger<qint64>("expireTime");
    return r.result(std::move(m));
}

// The output does not tell a missing value from a default one: an unset code and an empty code
// both give "", an unset expireTime and 0 both give 0.
Json LineModel::toJson() const
{
    return {
        {"ip", value(ip)},
        {"code", valueOr(code, QString())},
        {"ping", valueOr(ping, QString())},
        {"country", value(country)},
        {"city", value(city)},
        {"isp", valueOr(isp, QString())},
        {"sn", value(sn)},
        {"server", value(server)},
        {"postal", valueOr(postal, QString())},
        {"state", value(state)},
        {"forward", valueOr(forward, QString())},
        {"expireTime", valueOr(expireTime, 0)},
        {"continent", valueOr(continent, QString())},
        {"server_region", valueOr(server_region, QString())},
    };
}
