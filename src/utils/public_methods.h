#pragma once

#include "pages/home/model/today_list_model.h"
#include "utils/asn_list.h"

#include <QList>
#include <QString>

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <optional>
#include <utility>
#include <vector>

// Small shared helpers of the views and the request layer.
namespace public_methods {

// The text with a zero-width space after every code point, so that long
// cell texts can break anywhere.
QString breakWord(const QString &text);

// A country code as regional-indicator characters ("us" → the US flag).
QString GetCountryFlagWithStirng(const QString &code);

// The device identifier: stored once, from the platform's machine id or,
// where the platform has none, a fresh random one; never empty.
QString getUUID();

// Removes the entries bound more than a day before `now` (or at no readable
// time); `now` defaults to the current second.
void removeMoreThan24(QList<TodayListModel> &list, std::optional<qint64> now = std::nullopt);

// A latency for display, never measured: 30 to 98 from the secure random
// source, drawn afresh for every line each time a list is loaded.
QString drawPing();

// The machine's first IPv4 address: of the first interface that is up, not
// loopback and has one; none when no interface has one.
std::optional<QString> getDeviceIP();

// The text an IP field shows after an edit: a fourth character typed after
// three without a dot among them becomes a dot.
QString correctInputIp(const QString &text);

// True when `expiry` (Unix seconds) lies before the current second.
bool proxyIsExpired(std::optional<qint64> expiry);

// An IP with its last two parts hidden: "203.0.113.7" gives "203.0.***.***"
// (and "10.1.2" gives "10.1.***.***"); a text of one or two dot-separated
// parts is given back unchanged.
QString maskIp(const QString &ip);

// An expiry (Unix seconds) as local "yyyy-MM-dd HH:mm".
QString expiryText(qint64 expiry);

// A bind time (decimal Unix seconds, as the lists carry it) as local
// "MM-dd HH:mm:ss"; the empty text when it is not a whole number.
QString extractTimeText(const QString &bindTime);

// Whole days from `nowMs` (milliseconds since the epoch; the current time
// when none) to `expiry` (Unix seconds), truncated toward zero: negative once
// the expiry has passed by a day or more.
qint64 daysRemaining(qint64 expiry, std::optional<qint64> nowMs = std::nullopt);

// The packaged ASN list.
AsnList loadAsn();

// mateQevAnsTxt on a background thread; gives `ispMap` unchanged when the
// matching fails.
QCoro::Task<nlohmann::ordered_json> getDataByIsolate(nlohmann::ordered_json ispMap, AsnList asn);

QString getPackageBuildNum();
QString getPackageVersionNum();

// How far ahead a static IP counts as expiring soon.
inline constexpr qint64 kExpiringSoonSeconds = 7 * 86400;

// True when `expiry` (Unix seconds) has not passed at `nowSecs` (the
// current second when none) and comes within kExpiringSoonSeconds of it.
bool expiresSoon(qint64 expiry, std::optional<qint64> nowSecs = std::nullopt);

} // namespace public_methods
