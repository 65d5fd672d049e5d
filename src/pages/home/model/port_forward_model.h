#pragma once

#include "common/gadget_field.h"
#include "common/json_fields.h"
#include "pages/home/model/favorite_list_model.h"
#include "pages/home/model/line_model.h"
#include "pages/home/model/static_ip_model.h"
#include "pages/home/model/today_list_model.h"

#include <QObject>
#include <QString>

// One local port of the port table and what is bound to it.
struct PortForwardModel
{
    Q_GADGET
    // What is bound: 0 free, 1 a proxy-list line, 2 a today-list line,
    // 3 a favourite, 4 a static IP.
    QEV_OPTIONAL(int, type)
    // The local port, decimal.
    QEV_FIELD(QString, port)
    // The exit IP bound to the port; empty or none means free.
    QEV_OPTIONAL(QString, bindIP)
    QEV_OPTIONAL(QString, city)
    QEV_OPTIONAL(QString, Country)
    QEV_OPTIONAL(LineModel, lineModel)
    QEV_OPTIONAL(TodayListModel, todayListModel)
    QEV_OPTIONAL(FavoriteListModel, favoriteListModel)
    QEV_OPTIONAL(StaticIPModel, staticIPModel)

public:
    static std::optional<PortForwardModel> fromJson(const json_fields::Json &json);
    json_fields::Json toJson() const;
    bool operator==(const PortForwardModel &) const = default;

    // A free entry for `port`.
    static PortForwardModel freePort(const QString &port);
    bool isBound() const { return bindIP && !bindIP->isEmpty(); }
    // Drops the binding and keeps the port.
    void unbind() { *this = freePort(port); }
};
