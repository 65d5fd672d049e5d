/*
 * Derives the invalid list from the today list and keeps its flag and count text in step. The time
 * stamps live in the today list, so each rebuild can replace the invalid list whole without losing
 * them. Port lookups scan the table and hand out a copy.
 */
#include "pages/home/controller/shared/shared_lists.h"

#include <QDateTime>

#include <algorithm>

void SharedLists::rebuildInvalidList()
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("MM-dd HH:mm:ss"));
    GadgetListModel<TodayListModel> &today = *todayIpList();
    QList<TodayListModel> invalid;
    for (int row = 0; row < today.count(); ++row) {
        TodayListModel entry = today.at(row);
        // An entry whose isBind is unset counts as not bound.
        if (entry.status != QStringLiteral("Offline") || !entry.isBind.value_or(false))
            continue;
        // Stamped in the today list itself, so that the next rebuild over
        // the same entries keeps the time.
        if (!entry.invalidStamped) {
            entry.invalidTime = stamp;
            entry.invalidStamped = true;
            today.set(row, entry);
        }
        invalid.append(entry);
    }
    invalidIpList()->reset(invalid);
    updateInvalidCount();
}

void SharedLists::updateInvalidCount()
{
    const int count = invalidIpList()->count();
    setHasInvalid(count > 0);
    setInvalidCountText(QString::number(count));
}

// The first entry with this port wins; the copy stays valid when the table changes later.
std::optional<PortForwardModel> SharedLists::tableEntry(const QString &port) const
{
    const QList<PortForwardModel> &table = portForwardList()->items();
    const auto found =
        std::find_if(table.begin(), table.end(), [&](const PortForwardModel &entry) { return entry.port == port; });
    return found != table.end() ? std::optional(*found) : std::nullopt;
}
