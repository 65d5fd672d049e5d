#pragma once

#include "common/gadget_field.h"

#include <QObject>
#include <QString>

// The current filter of one list context (proxy list, today list,
// favourites, extraction link, automatic switching).  Every field starts
// with no value; the owners set their defaults.  No JSON form.
struct FilterModel
{
    Q_GADGET
    QEV_OPTIONAL(QString, country)
    QEV_OPTIONAL(QString, state)
    QEV_OPTIONAL(QString, city)
    // ISP code, sent as "isp".
    QEV_OPTIONAL(QString, ispCode)
    // ISP name as shown in the ISP field.
    QEV_OPTIONAL(QString, ispName)
    // Postal code: "postal" in the line list request, "zip" in the link.
    QEV_OPTIONAL(QString, zip)
    QEV_OPTIONAL(QString, startIp)
    QEV_OPTIONAL(QString, endIp)
    // First local port of an extraction.
    QEV_OPTIONAL(QString, port)
    // Number of lines or ports to extract.
    QEV_OPTIONAL(QString, num)
    // Output format of the extraction link: "txt" or "json".
    QEV_OPTIONAL(QString, format)

public:
    bool operator==(const FilterModel &) const = default;
};

// Where a line that is being bound to a local port comes from.
enum class SetPortType { fromProxyList, fromTodayList, fromFavoriteList, other };
