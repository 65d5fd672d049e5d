/*
 * Converts a favourite between JSON and the model. The server, serial, address and location texts
 * are read as required, most of the rest as optional. The type follows a rule of its own in
 * favoriteType, whose failure refuses the whole favourite.
 */
#include "pages/home/model/favorite_list_model.h"

using json_fields::FieldReader;
using json_fields::Json;
using json_fields::value;

namespace {
// The favourite's type: an integer, or a text holding one; missing or null
// gives 0.
std::optional<int> favoriteType(const Json &json)
{
    // Comes before the lookup, as only an object has keys; any other value refuses the favourite.
    if (!json.is_object())
        return std::nullopt;
    const auto it = json.find("type");
    // An entry without a type still loads, as type 0; only a type that is present but unreadable
    // is an error.
    if (it == json.end() || it->is_null())
        return 0;
    bool ok = false;
    // Going through the text form lets 2 and "2" both give 2. An empty text, "abc", "2.5" or a
    // number too large for int fails the conversion and gives none.
    const int type = json_fields::textForm(*it).toInt(&ok, 10);
    return ok ? std::optional(type) : std::nullopt;
}
} // namespace

std::optional<FavoriteListModel> FavoriteListModel::fromJson(const Json &json)
{
    FieldReader r(json);
    FavoriteListModel m;
    m.server = r.text("server");
    m.sn = r.text("sn");
    m.ip = r.text("ip");
    m.country = r.text("country");
    m.state = r.text("state");
    m.city = r.text("city");
    m.postal = r.text("postal");
    m.area = r.optText("area");
    m.isp = r.optText("isp");
    m.online = r.optText("online");
    m.forward = r.optText("forward");
    m.ping = r.optText("ping");
    m.bind_time = r.anyText("bind_time");
    m.username = r.optText("username");
    m.name = r.optText("name");
    m.continent = r.optText("continent");
    m.iso = r.optText("iso");
    m.server_ip = r.optText("server_ip");
    m.session_id = r.optText("session_id");
    m.status = r.optText("status");
    m.remark = r.optText("remark");
    m.server_region = r.optText("server_region");
    const std::optional<int> type = favoriteType(json);
    // Checked apart from the reader, which does not know of this failure; without the early return
    // a bad type would be dereferenced from an empty optional below.
    if (!type)
        return std::nullopt;
    m.type = *type;
    return r.result(std::move(m));
}

Json FavoriteListModel::toJson() const
{
    return {
        {"sn", value(sn)},
        {"server", value(server)},
        {"ip", value(ip)},
        {"ping", value(country)},
        {"country", value(country)},
        {"state", value(state)},
        {"city", value(city)},
        {"area", value(area)},
        {"isp", value(isp)},
        {"postal", value(postal)},
        {"online", value(online)},
        {"forward", value(forward)},
        {"remark", value(remark)},
        {"bind_time", value(bind_time)},
        {"username", value(username)},
        {"name", value(name)},
        {"continent", value(continent)},
        {"iso", value(iso)},
        {"server_ip", value(server_ip)},
        {"session_id", value(session_id)},
        {"type", value(type)},
        {"status", value(status)},
        {"server_region", value(server_region)},
    };
}
