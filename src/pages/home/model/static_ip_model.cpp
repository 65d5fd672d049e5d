/*
 * Converts a static IP record between JSON and the model, leaving out the two fields that exist
 * for display.
 */
#include "pages/home/model/static_ip_model.h"

using json_fields::FieldReader;
using json_fields::Json;
using json_fields::value;

std::optional<StaticIPModel> StaticIPModel::fromJson(const Json &json)
{
    FieldReader r(json);
    StaticIPModel m;
    m.id = r.optInteger<qint64>("id");
    m.isp = r.optText("isp");
    m.ip = r.optText("ip");
    m.region = r.optText("region");
    m.charge_type = r.optText("charge_type");
    m.quantity = r.optInteger<qint64>("quantity");
    // The only field here without a "no value" state, hence integer and not optInteger.
    m.expire_time = r.integer<qint64>("expire_time");
    return r.result(std::move(m));
}

// latency and bindPort have no key, so they are empty after reading and must be filled in again.
Json StaticIPModel::toJson() const
{
    return {
        {"id", value(id)},
        {"isp", value(isp)},
        {"ip", value(ip)},
        {"region", value(region)},
        {"charge_type", value(charge_type)},
        {"quantity", value(quantity)},
        {"expire_time", value(expire_time)},
    };
}
