/*
 * Describes the advert popup as a copyable value compared field by field, in which a field without
 * a value differs from one holding an empty text or 0.
 */
#pragma once

#include "common/gadget_field.h"
#include "common/json_fields.h"

#include <QObject>
#include <QString>

// The advert popup, the payload of /api/advert.  Every key is optional.
struct PopupModel
{
    Q_GADGET
    QEV_OPTIONAL(qint64, id)
    QEV_OPTIONAL(QString, img)
    QEV_OPTIONAL(QString, left_img)
    QEV_OPTIONAL(QString, name)
    QEV_OPTIONAL(QString, jump_url)
    QEV_OPTIONAL(QString, jump_type)
    QEV_OPTIONAL(QString, place)

public:
    static std::optional<PopupModel> fromJson(const json_fields::Json &json);
    json_fields::Json toJson() const;
    bool operator==(const PopupModel &) const = default;
};
