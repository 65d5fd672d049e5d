/*
 * Decides on a refund by comparing the entry's age in seconds with a window given in minutes, and
 * words the balance change of a granted one.
 */
#include "pages/home/manager_utils/refund_rule.h"

#include <limits>

namespace refund_rule {

bool mayRequest(const TodayListModel &entry, qint64 now, const std::optional<QString> &returnIpTime,
                bool checkOnline)
{
    if (checkOnline && entry.status == QStringLiteral("Online"))
        return false;
    const std::optional<qint64> age = entry.ageAt(now);
    if (!age)
        return false;
    bool ok = false;
    // An empty or non-numeric text fails the conversion and refuses, whereas an absent one counts
    // as "0".
    const qint64 minutes = returnIpTime.value_or(QStringLiteral("0")).toLongLong(&ok, 10);
    if (!ok)
        return false;
    // A window too long to count in seconds takes in every age.
    constexpr qint64 kMost = std::numeric_limits<qint64>::max() / 60;
    if (minutes > kMost)
        return true;
    if (minutes < -kMost)
        return false;
    // The bounds above keep this product in range. A window of "30" gives 1800 seconds: age 1799
    // passes, 1800 does not.
    return *age < minutes * 60;
}

std::optional<QString> balanceChangeText(const nlohmann::ordered_json &payload)
{
    if (!payload.is_object())
        return std::nullopt;
    const auto found = payload.find("ipNum");
    if (found == payload.end() || !found->is_number_integer())
        return std::nullopt;
    const qint64 ipNum = found->get<qint64>();
    // An ipNum of 5 reads "4 -> 5".
    return QString::number(ipNum - 1) + QStringLiteral(" -> ") + QString::number(ipNum);
}

} // namespace refund_rule
