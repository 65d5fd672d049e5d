/*
 * Gives the today list its sort values, one comparable value per entry and column, and leaves the
 * ordering to the base class; a column outside 1 to 9 gives an empty value.
 */
#include "pages/home/viewModel/todayList_sort_viewModel.h"

TodayListSortViewModel::TodayListSortViewModel(QObject *parent) : ListSortViewModel(9, parent) {}

void TodayListSortViewModel::todayListSort(ListModelBase *list, int column, bool ascending)
{
    sortList<TodayListModel>(list, column, ascending, &valueOf);
}

ListSortViewModel::SortValue TodayListSortViewModel::valueOf(const TodayListModel &entry, int column)
{
    switch (column) {
    case 1: return firstOctet(entry.ip);
    case 2: return pingValue(entry.ping);
    case 3: return entry.country;
    case 4: return entry.city;
    case 5: return entry.postal;
    case 6: return optionalText(entry.isp);
    case 7: return numberOr(entry.bind_time);
    // An unset flag sorts together with the unusable entries.
    case 8: return qint64(entry.usable.value_or(false) ? 1 : 0);
    case 9: return optionalText(entry.status);
    default: return {};
    }
}
