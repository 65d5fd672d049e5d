#pragma once

#include "common/gadget_field.h"
#include "common/json_fields.h"

#include <QList>
#include <QObject>
#include <QString>

// The location tree of the filters: countries, their states, the states'
// cities.  It arrives from the location list request and is cached as the
// preference area_json.

// A city keeps only its code; its object must also carry a text "name".
struct CityModel
{
    Q_GADGET
    QEV_FIELD(QString, code)

public:
    static std::optional<CityModel> fromJson(const json_fields::Json &json);
    // "code", then "name", both the city's code.
    json_fields::Json toJson() const;
    bool operator==(const CityModel &) const = default;
};

struct StateModel
{
    Q_GADGET
    QEV_FIELD(QString, code)
    QEV_FIELD(QString, name)
    QEV_FIELD(QList<CityModel>, city_list)

public:
    static std::optional<StateModel> fromJson(const json_fields::Json &json);
    json_fields::Json toJson() const;
    bool operator==(const StateModel &) const = default;
};

struct CountryModel
{
    Q_GADGET
    QEV_FIELD(QString, code)
    QEV_FIELD(QString, name)
    QEV_FIELD(QList<StateModel>, state_list)

public:
    static std::optional<CountryModel> fromJson(const json_fields::Json &json);
    json_fields::Json toJson() const;
    bool operator==(const CountryModel &) const = default;
};
