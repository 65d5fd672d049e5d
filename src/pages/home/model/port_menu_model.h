#pragma once

#include "common/gadget_field.h"
#include "pages/home/model/favorite_list_model.h"
#include "pages/home/model/line_model.h"
#include "pages/home/model/static_ip_model.h"
#include "pages/home/model/today_list_model.h"

#include <QObject>
#include <QString>

#include <optional>

// One entry of the port menu: a local port of the port table, marked free
// or used.
struct PortMenuItem
{
    Q_GADGET
    QEV_FIELD(QString, port)
    // The port followed by its mark, as the menu shows it.
    QEV_FIELD(QString, text)
    QEV_FIELD(bool, used, false)

public:
    bool operator==(const PortMenuItem &) const = default;
};

// The context menu's one entry: the row leading to the port menu and, for
// proxy-list rows, the configured port range that opens the batch binding.
struct PortMenuEntry
{
    Q_GADGET
    QEV_FIELD(QString, firstPort)
    QEV_FIELD(QString, lastPort)
    QEV_FIELD(bool, showRange, false)
    QEV_FIELD(bool, isDark, false)

public:
    bool operator==(const PortMenuEntry &) const = default;
};

// The row a port menu was opened for: exactly one of the four is set.
struct IpMenuSource
{
    std::optional<FavoriteListModel> favorite;
    std::optional<LineModel> line;
    std::optional<StaticIPModel> staticIp;
    std::optional<TodayListModel> today;
};
