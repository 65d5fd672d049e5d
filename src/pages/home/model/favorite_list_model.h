#pragma once

#include "common/gadget_field.h"
#include "common/json_fields.h"

#include <QObject>
#include <QString>

// One favourite line with its remark.
struct FavoriteListModel
{
    Q_GADGET
    QEV_FIELD(QString, server)
    QEV_FIELD(QString, sn)
    QEV_FIELD(QString, ip)
    QEV_FIELD(QString, country)
    QEV_FIELD(QString, state)
    QEV_FIELD(QString, city)
    QEV_FIELD(QString, postal)
    QEV_OPTIONAL(QString, area)
    QEV_OPTIONAL(QString, isp)
    QEV_OPTIONAL(QString, online)
    QEV_OPTIONAL(QString, forward)
    QEV_OPTIONAL(QString, ping)
    QEV_FIELD(QString, bind_time)
    QEV_OPTIONAL(QString, username)
    QEV_OPTIONAL(QString, name)
    QEV_OPTIONAL(QString, continent)
    QEV_OPTIONAL(QString, iso)
    QEV_OPTIONAL(QString, server_ip)
    QEV_OPTIONAL(QString, session_id)
    QEV_FIELD(int, type, 0)
    QEV_OPTIONAL(QString, status)
    QEV_OPTIONAL(QString, remark)
    QEV_OPTIONAL(QString, server_region)

public:
    // `type` may be an integer or its decimal text; a record without it is
    // of type 0.  `bind_time` takes any value in its text form.
    static std::optional<FavoriteListModel> fromJson(const json_fields::Json &json);
    // 22 keys in their fixed order, then server_region.  The fourth key,
    // "ping", carries the country code, as the service's favourite records
    // do; the ping value itself is not written.
    json_fields::Json toJson() const;
    bool operator==(const FavoriteListModel &) const = default;
};
