/*
 * Describes a partner record as a copyable value whose fields may each be without a value, built
 * by fromJson and written by toJson.
 */
#pragma once

#include "common/gadget_field.h"
#include "common/json_fields.h"

#include <QObject>
#include <QString>

// One partner of /api/get_partner_info.  Every key is optional.
struct HomePartnerModel
{
    Q_GADGET
    QEV_OPTIONAL(qint64, id)
    QEV_OPTIONAL(QString, name)
    QEV_OPTIONAL(QString, img)
    QEV_OPTIONAL(QString, jump_url)
    QEV_OPTIONAL(qint64, create_time)

public:
    static std::optional<HomePartnerModel> fromJson(const json_fields::Json &json);
    json_fields::Json toJson() const;
    bool operator==(const HomePartnerModel &) const = default;
};
