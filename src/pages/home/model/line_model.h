#pragma once

#include "common/gadget_field.h"
#include "common/json_fields.h"

#include <QObject>
#include <QString>

// One proxy line of the service's line list; also kept inside a port-table
// entry that binds it.
struct LineModel
{
    Q_GADGET
    QEV_FIELD(QString, ip)
    QEV_FIELD(QString, country)
    QEV_FIELD(QString, state)
    QEV_FIELD(QString, city)
    QEV_FIELD(QString, sn)
    // The proxy server entry, passed to the local proxy core as delivered.
    QEV_FIELD(QString, server)
    QEV_OPTIONAL(QString, ping)
    QEV_OPTIONAL(QString, code)
    QEV_OPTIONAL(QString, isp)
    QEV_OPTIONAL(QString, postal)
    QEV_OPTIONAL(QString, forward)
    QEV_OPTIONAL(QString, continent)
    // Region passed to the local proxy core when binding.
    QEV_OPTIONAL(QString, server_region)
    QEV_OPTIONAL(qint64, expireTime)

public:
    static std::optional<LineModel> fromJson(const json_fields::Json &json);
    // Missing texts are written as "", a missing expireTime as 0.
    json_fields::Json toJson() const;
    bool operator==(const LineModel &) const = default;
};
