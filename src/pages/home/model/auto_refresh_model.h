/*
 * Holds the refresh switch and its optional interval as a value that can be compared and turned
 * into JSON and back.
 */
#pragma once

#include "common/gadget_field.h"
#include "common/json_fields.h"

#include <QObject>

// The automatic list-refresh setting; stored as the preference
// AutoRefreshModel.
struct AutoRefreshModel
{
    Q_GADGET
    QEV_FIELD(bool, isAutoRefresh, false)
    // Minutes: 5, 10, 20, 30 or 40.
    QEV_OPTIONAL(int, refreshTime)

public:
    // Has to be declared because the constructor below suppresses the implicit one, and fromJson
    // starts from an empty model.
    AutoRefreshModel() = default;
    AutoRefreshModel(bool isAutoRefresh, std::optional<int> refreshTime)
        : isAutoRefresh(isAutoRefresh), refreshTime(refreshTime)
    {
    }

    static std::optional<AutoRefreshModel> fromJson(const json_fields::Json &json);
    json_fields::Json toJson() const;
    bool operator==(const AutoRefreshModel &) const = default;
};
