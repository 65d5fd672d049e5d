// Feeds any bytes, decoded as the request layer decodes a reply body, to the
// reply envelope's readers and to every model's reader: as a bare value, as
// a list, and as the envelope's payload and ret_data.  A model that was read
// must read back once written, as the stored lists do.
#include "http/reply_envelope.h"
#include "pages/home/model/auto_refresh_model.h"
#include "pages/home/model/config_model.h"
#include "pages/home/model/country_model.h"
#include "pages/home/model/favorite_list_model.h"
#include "pages/home/model/home_message_model.h"
#include "pages/home/model/home_partner_model.h"
#include "pages/home/model/isp_model.h"
#include "pages/home/model/line_model.h"
#include "pages/home/model/popup_model.h"
#include "pages/home/model/port_forward_model.h"
#include "pages/home/model/setting_language_model.h"
#include "pages/home/model/static_ip_model.h"
#include "pages/home/model/today_list_model.h"
#include "pages/home/model/update_model.h"
#include "pages/login/model/login_model.h"

#include <cstdio>
#include <cstdlib>

using json_fields::Json;

namespace {
// A written model reads back, and from then on it is written the same (a
// default may change its form once: a missing integer text is written as 0).
template <typename M>
void roundTrip(const M &model)
{
    const std::optional<M> once = M::fromJson(Json::parse(model.toJson().dump()));
    const Json written = once ? once->toJson() : Json();
    const std::optional<M> back = once ? M::fromJson(Json::parse(written.dump())) : std::nullopt;
    if (!back || back->toJson() != written) {
        std::fprintf(stderr, "written: %s\nread back: %s\n", model.toJson().dump().c_str(),
                     back ? back->toJson().dump().c_str() : "(unreadable)");
        std::abort();
    }
}

template <typename M>
void readAll(const Json &json)
{
    if (std::optional<M> model = M::fromJson(json))
        roundTrip(*model);
    for (const M &model : json_fields::readList<M>(json))
        roundTrip(model);
}

template <typename... M>
void readEach(const Json &json)
{
    (readAll<M>(json), ...);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const Json json = reply_envelope::decode(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (json.is_discarded())
        return 0;
    std::vector<Json> values{json};
    if (reply_envelope::isEnvelope(json)) {
        reply_envelope::messageOf(json);
        values.push_back(reply_envelope::payloadOf(json));
        values.push_back(reply_envelope::retData(json));
        // The payload is ret_data whenever that holds a value.
        if (!values.back().is_null() && values[1] != values.back())
            std::abort();
    }
    for (const Json &value : values) {
        readEach<AutoRefreshModel, ConfigModel, CityModel, StateModel, CountryModel, FavoriteListModel,
                 HomeMessageModel, HomePartnerModel, IspModel, PostalModel, LineModel, PopupModel,
                 PortForwardModel, SettingLanguageModel, StaticIPModel, TodayListModel, UpdateModel,
                 LoginInfoModel, LoginModel>(value);
    }
    return 0;
}
