#pragma once

#include "common/gadget_field.h"
#include "common/json_fields.h"

#include <QObject>
#include <QString>

// One ISP of a country, in the ISP dropdown.  Both texts default to "".
struct IspModel
{
    Q_GADGET
    QEV_FIELD(QString, code)
    QEV_FIELD(QString, name)

public:
    static std::optional<IspModel> fromJson(const json_fields::Json &json);
    json_fields::Json toJson() const;
    bool operator==(const IspModel &) const = default;
};

// One postal code of a country, in the postal-code dropdown.
struct PostalModel
{
    Q_GADGET
    QEV_FIELD(QString, name)

public:
    static std::optional<PostalModel> fromJson(const json_fields::Json &json);
    json_fields::Json toJson() const;
    bool operator==(const PostalModel &) const = default;
};
