/*
 * Converts the refresh setting from and to a JSON object of two keys, which must be spelled alike
 * in both directions to be read back.
 */
#include "pages/home/model/auto_refresh_model.h"

using json_fields::FieldReader;
using json_fields::Json;
using json_fields::value;

std::optional<AutoRefreshModel> AutoRefreshModel::fromJson(const Json &json)
{
    FieldReader r(json);
    AutoRefreshModel m;
    m.isAutoRefresh = r.flag("isAutoRefresh");
    m.refreshTime = r.optInteger("refreshTime");
    return r.result(std::move(m));
}

Json AutoRefreshModel::toJson() const
{
    return {{"isAutoRefresh", value(isAutoRefresh)}, {"refreshTime", value(refreshTime)}};
}
