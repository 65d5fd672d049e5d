#pragma once

#include "common/gadget_field.h"
#include "common/json_fields.h"

#include <QObject>
#include <QString>

// The service configuration, the payload of /api/config.  Every key is
// optional.  Its area_json, isp_json and postal_json are values of the
// service, not the preferences of the same names.
struct ConfigModel
{
    Q_GADGET
    QEV_OPTIONAL(bool, api_check_type)
    QEV_OPTIONAL(bool, api_show)
    QEV_OPTIONAL(QString, area_json)
    QEV_OPTIONAL(QString, email)
    // Seconds between reloads of the country list, the ISP list and the lines.
    QEV_OPTIONAL(qint64, flush_country)
    // Seconds between reloads of the today list.
    QEV_OPTIONAL(qint64, flush_today)
    QEV_OPTIONAL(QString, isp_json)
    QEV_OPTIONAL(QString, postal_json)
    QEV_OPTIONAL(QString, s5_help_url)
    QEV_OPTIONAL(QString, telegram)
    QEV_OPTIONAL(qint64, time)
    QEV_OPTIONAL(bool, today_list)
    QEV_OPTIONAL(QString, ucenter_url)
    QEV_OPTIONAL(QString, verify_domian)
    QEV_OPTIONAL(QString, website)
    QEV_OPTIONAL(QString, country_url)
    // A text holding an integer, passed to the proxy core at its start; the
    // service may also send it as an integer, which is kept as its text.
    QEV_OPTIONAL(QString, effective_time)
    QEV_OPTIONAL(QString, guide_url)
    // Minutes after binding during which an offline IP may be refunded (text
    // holding an integer, or an integer).
    QEV_OPTIONAL(QString, return_ip_time)
    QEV_OPTIONAL(QString, s5_app_url)
    // Price pictures of the top bar under IP and under traffic billing.
    QEV_OPTIONAL(QString, ip_price_image_url)
    QEV_OPTIONAL(QString, flow_price_image_url)

public:
    static std::optional<ConfigModel> fromJson(const json_fields::Json &json);
    // The link texts default to "", effective_time and return_ip_time to
    // the integer 0, the others to null.
    json_fields::Json toJson() const;
    bool operator==(const ConfigModel &) const = default;
};
