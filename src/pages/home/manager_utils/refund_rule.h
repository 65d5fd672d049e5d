#pragma once

#include "pages/home/model/today_list_model.h"

#include <nlohmann/json.hpp>

#include <QString>

#include <optional>

// Whether an extracted IP may be returned for a refund of its IP balance, and
// the balance change a granted refund shows.  One rule serves the today
// list's "Apply" and the invalid list's "Reture IP".
namespace refund_rule {

// True when the refund may be asked for: the entry is not online (checked
// only when `checkOnline`; the invalid list holds offline entries alone),
// and its age, `now` (Unix seconds) minus its bind time, is strictly below
// the return window of `returnIpTime` minutes ("0" when absent).  A bind
// time or a window that is not a whole number refuses the refund.
bool mayRequest(const TodayListModel &entry, qint64 now, const std::optional<QString> &returnIpTime,
                bool checkOnline);

// "n-1 -> n" from the integer `ipNum` of a granted refund's payload; none
// when the payload has no such integer.
std::optional<QString> balanceChangeText(const nlohmann::ordered_json &payload);

} // namespace refund_rule
