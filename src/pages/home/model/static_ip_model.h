#pragma once

#include "common/gadget_field.h"
#include "common/json_fields.h"

#include <QObject>
#include <QString>

// One static residential IP of the account.
struct StaticIPModel
{
    Q_GADGET
    QEV_OPTIONAL(qint64, id)
    QEV_OPTIONAL(QString, isp)
    QEV_OPTIONAL(QString, ip)
    // A country code, a "-" and the rest.
    QEV_OPTIONAL(QString, region)
    QEV_OPTIONAL(QString, charge_type)
    QEV_OPTIONAL(qint64, quantity)
    // Unix seconds.
    QEV_FIELD(qint64, expire_time, 0)
    // Shown only, not stored: the latency drawn when the list is loaded, and
    // the local port bound to this IP, from the port table.
    QEV_FIELD(QString, latency)
    QEV_FIELD(QString, bindPort)

public:
    static std::optional<StaticIPModel> fromJson(const json_fields::Json &json);
    json_fields::Json toJson() const;
    bool operator==(const StaticIPModel &) const = default;
};
