/*
 * Passes the source list's rows through, or just the online ones, and hands out whole entries by
 * visible row. Visible rows are mapped to source rows before the source is asked, since the two
 * numberings differ once rows are hidden.
 */
#include "pages/home/viewModel/today_list_view_filter.h"

#include "common/list_model.h"
#include "pages/home/model/today_list_model.h"

TodayListViewFilter::TodayListViewFilter(QObject *parent) : QSortFilterProxyModel(parent)
{
    // These two signals share one signature and fit in a loop; modelReset and layoutChanged have
    // others and are connected singly.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(this, signal, this, &TodayListViewFilter::countChanged);
    connect(this, &QAbstractItemModel::modelReset, this, &TodayListViewFilter::countChanged);
    connect(this, &QAbstractItemModel::layoutChanged, this, &TodayListViewFilter::countChanged);
}

void TodayListViewFilter::setOnlineOnly(bool onlineOnly)
{
    if (m_onlineOnly == onlineOnly)
        return;
    m_onlineOnly = onlineOnly;
    // The flag has to be set before this call, which runs filterAcceptsRow again and so reads it.
    invalidateRowsFilter();
    emit onlineOnlyChanged();
    emit countChanged();
}

QVariant TodayListViewFilter::get(int row) const
{
    const auto *source = qobject_cast<const ListModelBase *>(sourceModel());
    // The bound is the visible count: with ten source rows of which three are online, row 3 gives
    // nothing while the filter is on.
    if (!source || row < 0 || row >= rowCount())
        return {};
    return source->get(mapToSource(index(row, 0)).row());
}

QVariant TodayListViewFilter::data(const QModelIndex &index, int role) const
{
    if (role != kEntryRole)
        return QSortFilterProxyModel::data(index, role);
    const auto *source = qobject_cast<const ListModelBase *>(sourceModel());
    if (!source || !index.isValid())
        return {};
    return source->get(mapToSource(index).row());
}

QHash<int, QByteArray> TodayListViewFilter::roleNames() const
{
    QHash<int, QByteArray> roles = QSortFilterProxyModel::roleNames();
    roles.insert(kEntryRole, QByteArrayLiteral("entry"));
    return roles;
}

bool TodayListViewFilter::filterAcceptsRow(int sourceRow, const QModelIndex &) const
{
    if (!m_onlineOnly)
        return true;
    const auto *source = qobject_cast<const ListModelBase *>(sourceModel());
    if (!source)
        return false;
    // The match is exact, and a missing status compares unequal, so such a row is hidden.
    return source->get(sourceRow).value<TodayListModel>().status == QStringLiteral("Online");
}
