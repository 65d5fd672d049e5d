/*
 * Converts extracted lines between JSON and the model and judges their age against a limit of one
 * day. fromJson accepts more key spellings than toJson writes, so records with plain keys and
 * stored entries both load, while saving settles on one form. Both age tests go through ageAt,
 * which parses bind_time on each call, so no separate age has to be kept up to date.
 */
#include "pages/home/model/today_list_model.h"

using json_fields::FieldReader;
using json_fields::Json;
using json_fields::value;

// All arguments are QStrings and their order differs from the fields' (bindTime comes fourth,
// bind_time first), so a swapped pair still compiles. Inside the parentheses the names mean the
// parameters, not the fields.
TodayListModel::TodayListModel(QString sn, QString server, QString ip, QString bindTime, QString country,
                               QString state, QString city, QString postal)
    : bind_time(std::move(bindTime)), server(std::move(server)), sn(std::move(sn)), ip(std::move(ip)),
      country(std::move(country)), state(std::move(state)), city(std::move(city)), postal(std::move(postal))
{
}

std::optional<TodayListModel> TodayListModel::fromJson(const Json &json)
{
    FieldReader r(json);
    TodayListModel m;
    m.bind_time = r.anyText("bind_time");
    m.server = r.text("server");
    m.sn = r.text("sn");
    m.ip = r.text("ip");
    m.country = r.text("country");
    m.state = r.text("state");
    m.city = r.text("city");
    m.postal = r.text("postal");
    // The second spelling is the one toJson writes; without it a saved code would not be found on
    // loading. The same holds for isp, forward and ping.
    m.code = r.optText({"code", "code,"});
    m.area = r.optText("area");
    m.isp = r.optText({"isp", "isp,"});
    m.online = r.optText("online");
    m.forward = r.optText({"forward", "forward,"});
    m.expire_time = r.optNumber("expire_time");
    m.username = r.optText("username");
    m.name = r.optText("name");
    m.continent = r.optText("continent");
    m.iso = r.optText("iso");
    m.server_ip = r.optText("server_ip");
    m.session_id = r.optText("session_id");
    m.type = r.optInteger("type");
    m.status = r.optText("status");
    m.ping = r.optText({"ping", "ping,"});
    m.usable = r.optFlag("usable");
    m.isBind = r.optFlag("isBind");
    m.BindPort = r.optText("BindPort");
    m.server_region = r.optText("server_region");
    m.isIPBind = r.optFlag("isIPBind");
    m.port = r.optInteger("port");
    m.sotr = r.optInteger("sotr");
    return r.result(std::move(m));
}

// Display marks and the invalid-list stamp have no key: an entry saved with isFavorite true loads
// with false and no longer equals the original.
Json TodayListModel::toJson() const
{
    return {
        {"sn", value(sn)},
        {"server", value(server)},
        {"ip", value(ip)},
        {"bind_time", value(bind_time)},
        {"country", value(country)},
        {"state", value(state)},
        {"city", value(city)},
        {"postal", value(postal)},
        {"username", value(username)},
        {"name", value(name)},
        {"continent", value(continent)},
        {"iso", value(iso)},
        {"server_ip", value(server_ip)},
        {"session_id", value(session_id)},
        {"type", value(type)},
        {"status", value(status)},
        {"ping,", value(ping)},
        {"usable", value(usable)},
        {"code,", value(code)},
        {"area", value(area)},
        {"isp,", value(isp)},
        {"online", value(online)},
        {"forward,", value(forward)},
        {"expire_time", value(expire_time)},
        {"isIPBind", value(isIPBind)},
        {"BindPort", value(BindPort)},
        {"isBind", value(isBind)},
        {"port", value(port)},
        {"sotr", value(sotr)},
        {"server_region", value(server_region)},
    };
}

// Empty, non-decimal or overflowing text gives none, and a bind_time later than now gives a
// negative age. With now 200000 and "190000" the age is 10000.
std::optional<qint64> TodayListModel::ageAt(qint64 now) const
{
    bool ok = false;
    const qint64 bound = bind_time.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return now - bound;
}

// The limit itself is excluded: with now 200000, "113601" is 86399 seconds old and passes,
// "113600" is exactly a day old and does not.
bool TodayListModel::isYoungerThanDay(qint64 now) const
{
    const std::optional<qint64> age = ageAt(now);
    return age && *age < kDaySeconds;
}

// Not the negation of isYoungerThanDay: an age of exactly 86400 fails both tests, and an
// unreadable time counts as old.
bool TodayListModel::isOlderThanDay(qint64 now) const
{
    const std::optional<qint64> age = ageAt(now);
    return !age || *age > kDaySeconds;
}
