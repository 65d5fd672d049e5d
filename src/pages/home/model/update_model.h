#pragma once

#include "common/gadget_field.h"
#include "common/json_fields.h"

#include <QObject>
#include <QString>

// The update notice, the payload of /api/check_update.  Every key is optional.
struct UpdateModel
{
    Q_GADGET
    // Release notes as an HTML fragment.
    QEV_OPTIONAL(QString, desc)
    QEV_OPTIONAL(QString, down_url)
    // "true" or "false".
    QEV_OPTIONAL(QString, force_update)
    QEV_OPTIONAL(QString, show_version)
    QEV_OPTIONAL(qint64, version)
    QEV_OPTIONAL(QString, download_path)
    QEV_OPTIONAL(QString, exec_type)
    QEV_OPTIONAL(QString, website_domain)

public:
    static std::optional<UpdateModel> fromJson(const json_fields::Json &json);
    // download_path, exec_type and website_domain default to "", the others
    // to null.
    json_fields::Json toJson() const;
    bool operator==(const UpdateModel &) const = default;
};
