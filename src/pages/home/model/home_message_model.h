#pragma once

#include "common/gadget_field.h"
#include "common/json_fields.h"

#include <QObject>
#include <QString>

// One service message of /api/bulletin.  Every key is optional.
struct HomeMessageModel
{
    Q_GADGET
    QEV_OPTIONAL(qint64, been_read)
    // Message body as an HTML fragment.
    QEV_OPTIONAL(QString, describe)
    QEV_OPTIONAL(qint64, id)
    QEV_OPTIONAL(QString, subtitle)
    QEV_OPTIONAL(QString, title)
    QEV_OPTIONAL(qint64, top)
    // Set when the user has opened the message; kept in memory only.
    QEV_FIELD(bool, isRead, false)

public:
    static std::optional<HomeMessageModel> fromJson(const json_fields::Json &json);
    json_fields::Json toJson() const;
    bool operator==(const HomeMessageModel &) const = default;
};
