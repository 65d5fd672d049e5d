/*
 * Maps the service configuration between JSON and the model, key by key. Reading leaves an absent
 * key as an empty optional, while writing gives some absent values a default, so a model that is
 * written and read again may differ from the first. The key texts are repeated in both methods and
 * have to match letter for letter, as with "verify_domian".
 */
#include "pages/home/model/config_model.h"

using json_fields::FieldReader;
using json_fields::Json;
using json_fields::value;
using json_fields::valueOr;

std::optional<ConfigModel> ConfigModel::fromJson(const Json &json)
{
    FieldReader r(json);
    ConfigModel m;
    m.api_check_type = r.optFlag("api_check_type");
    m.api_show = r.optFlag("api_show");
    m.area_json = r.optText("area_json");
    m.email = r.optText("email");
    m.flush_country = r.optInteger<qint64>("flush_country");
    m.flush_today = r.optInteger<qint64>("flush_today");
    m.isp_json = r.optText("isp_json");
    m.postal_json = r.optText("postal_json");
    m.s5_help_url = r.optText("s5_help_url");
    m.telegram = r.optText("telegram");
    m.time = r.optInteger<qint64>("time");
    m.today_list = r.optFlag("today_list");
    m.ucenter_url = r.optText("ucenter_url");
    m.verify_domian = r.optText("verify_domian");
    m.website = r.optText("website");
    m.country_url = r.optText("country_url");
    // Accepts both forms the service sends: an integer 30 is kept as the text "30", the same as a
    // text "30".
    m.effective_time = r.optTextOrInteger("effective_time");
    m.guide_url = r.optText("guide_url");
    m.return_ip_time = r.optTextOrInteger("return_ip_time");
    m.s5_app_url = r.optText("s5_app_url");
    m.ip_price_image_url = r.optText("ip_price_image_url");
    m.flow_price_image_url = r.optText("flow_price_image_url");
    return r.result(std::move(m));
}

Json ConfigModel::toJson() const
{
    // An absent link is written as "" and an absent return_ip_time as 0, so reading the result
    // gives a present "" and "0" in place of nothing. The refund rule treats an absent window as
    // "0" too, so its answer does not change.
    return {
        {"api_check_type", value(api_check_type)},
        {"api_show", value(api_show)},
        {"area_json", value(area_json)},
        {"email", value(email)},
        {"flush_country", value(flush_country)},
        {"flush_today", value(flush_today)},
        {"isp_json", value(isp_json)},
        {"postal_json", value(postal_json)},
        {"s5_help_url", value(s5_help_url)},
        {"telegram", value(telegram)},
        {"time", value(time)},
        {"today_list", value(today_list)},
        {"ucenter_url", value(ucenter_url)},
        {"verify_domian", value(verify_domian)},
        {"website", value(website)},
        {"country_url", valueOr(country_url, QString())},
        {"effective_time", valueOr(effective_time, 0)},
        {"guide_url", valueOr(guide_url, QString())},
        {"return_ip_time", valueOr(return_ip_time, 0)},
        {"s5_app_url", valueOr(s5_app_url, QString())},
        {"ip_price_image_url", valueOr(ip_price_image_url, QString())},
        {"flow_price_image_url", valueOr(flow_price_image_url, QString())},
    };
}
