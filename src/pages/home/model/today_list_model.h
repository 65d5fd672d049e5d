#pragma once

#include "common/gadget_field.h"
#include "common/json_fields.h"

#include <QObject>
#include <QString>

// One extracted line: an entry of the today list, the API today list, the
// API history or the invalid list.
struct TodayListModel
{
    Q_GADGET
    // Unix seconds, as decimal text, when the line was extracted or bound.
    QEV_FIELD(QString, bind_time)
    QEV_FIELD(QString, server)
    QEV_FIELD(QString, sn)
    QEV_FIELD(QString, ip)
    QEV_FIELD(QString, country)
    QEV_FIELD(QString, state)
    QEV_FIELD(QString, city)
    QEV_FIELD(QString, postal)
    QEV_OPTIONAL(QString, code)
    QEV_OPTIONAL(QString, area)
    QEV_OPTIONAL(QString, isp)
    QEV_OPTIONAL(QString, online)
    QEV_OPTIONAL(QString, forward)
    QEV_OPTIONAL(double, expire_time)
    QEV_OPTIONAL(QString, username)
    QEV_OPTIONAL(QString, name)
    QEV_OPTIONAL(QString, continent)
    QEV_OPTIONAL(QString, iso)
    QEV_OPTIONAL(QString, server_ip)
    QEV_OPTIONAL(QString, session_id)
    // Origin tag: 1 API extraction, 3 traffic billing, 4 both.
    QEV_OPTIONAL(int, type)
    // "Online" or "Offline".
    QEV_OPTIONAL(QString, status)
    // The latency shown for the line, decimal text.
    QEV_OPTIONAL(QString, ping)
    QEV_OPTIONAL(bool, usable)
    // Display marks set by the today-list row; not stored.
    QEV_FIELD(bool, apiTag, false)
    QEV_FIELD(bool, trafficTag, false)
    QEV_FIELD(bool, isFavorite, false)
    QEV_OPTIONAL(bool, isBind)
    // The local port the line is bound to, decimal text.
    QEV_OPTIONAL(QString, BindPort)
    // Local time "MM-dd HH:mm:ss" when the entry first went on the invalid
    // list, and whether it has been set; not stored.
    QEV_FIELD(QString, invalidTime)
    QEV_FIELD(bool, invalidStamped, false)
    // Region code sent to the proxy core with a binding.
    QEV_OPTIONAL(QString, server_region)
    // Bound under IP billing (false: traffic billing).
    QEV_OPTIONAL(bool, isIPBind)
    // The local port reported by the proxy core.
    QEV_OPTIONAL(int, port)
    // Sort rank of the today list under traffic billing: 1 bound, 2 otherwise.
    QEV_OPTIONAL(int, sotr)

public:
    // A day in seconds: the age limit of the extracted-line lists.
    static constexpr qint64 kDaySeconds = 86400;

    TodayListModel() = default;
    TodayListModel(QString sn, QString server, QString ip, QString bindTime, QString country, QString state,
                   QString city, QString postal);

    // Reads the service's and the proxy core's records, and stored entries,
    // whose ping, code, isp and forward sit under keys ending in a comma.
    static std::optional<TodayListModel> fromJson(const json_fields::Json &json);
    // The stored form: 29 keys in their fixed order (ping, code, isp and
    // forward under "ping,", "code,", "isp,", "forward,"), then server_region.
    json_fields::Json toJson() const;
    bool operator==(const TodayListModel &) const = default;

    // Seconds since the line was bound, or none when bind_time is not a
    // decimal integer.
    std::optional<qint64> ageAt(qint64 now) const;
    // Bound less than a day before `now` (what the list readers keep).
    bool isYoungerThanDay(qint64 now) const;
    // Bound more than a day before `now`, or at an unreadable time (what the
    // clean-ups remove).
    bool isOlderThanDay(qint64 now) const;
};
