/*
 * Converts a port-table entry, including the record of the line bound to it, between JSON and the
 * model, and builds the entry of a free port.
 */
#include "pages/home/model/port_forward_model.h"

using json_fields::FieldReader;
using json_fields::Json;
using json_fields::value;

std::optional<PortForwardModel> PortForwardModel::fromJson(const Json &json)
{
    FieldReader r(json);
    PortForwardModel m;
    m.type = r.optInteger("type");
    m.port = r.text("port");
    m.bindIP = r.optText("bindIP");
    m.city = r.optText("city");
    m.Country = r.optText("Country");
    // The bound record has one slot per source, and type tells which source applies.
    m.lineModel = r.optModel<LineModel>("lineModel");
    m.todayListModel = r.optModel<TodayListModel>("todayListModel");
    m.favoriteListModel = r.optModel<FavoriteListModel>("favoriteListModel");
    m.staticIPModel = r.optModel<StaticIPModel>("staticIPModel");
    return r.result(std::move(m));
}

Json PortForwardModel::toJson() const
{
    return {
        {"type", value(type)},
        {"port", value(port)},
        {"bindIP", value(bindIP)},
        {"city", value(city)},
        {"Country", value(Country)},
        {"lineModel", value(lineModel)},
        {"todayListModel", value(todayListModel)},
        {"favoriteListModel", value(favoriteListModel)},
        {"staticIPModel", value(staticIPModel)},
    };
}

// Only type and port are set, so bindIP has no value and isBound() is false. unbind() passes its
// own port by reference; the text is copied into m before the old entry is overwritten.
PortForwardModel PortForwardModel::freePort(const QString &port)
{
    PortForwardModel m;
    m.type = 0;
    m.port = port;
    return m;
}
