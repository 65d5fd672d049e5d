/*
 * Sorts the favourites by handing the shared sortList a function that turns a row and a column
 * number into a comparable value.
 */
#include "pages/home/viewModel/favoriteList_sort_viewModel.h"

FavoriteListSortViewModel::FavoriteListSortViewModel(QObject *parent) : ListSortViewModel(8, parent) {}

void FavoriteListSortViewModel::favoriteListSort(ListModelBase *list, int column, bool ascending)
{
    sortList<FavoriteListModel>(list, column, ascending, &valueOf);
}

// A column outside 1 to 8 gives the same default value for each row, so it sets no order between
// them.
ListSortViewModel::SortValue FavoriteListSortViewModel::valueOf(const FavoriteListModel &favorite, int column)
{
    switch (column) {
    case 1: return firstOctet(favorite.ip);
    case 2: return pingValue(favorite.ping);
    case 3: return favorite.country;
    case 4: return favorite.city;
    case 5: return optionalText(favorite.isp);
    case 6: return optionalText(favorite.status);
    case 7: return numberOr(favorite.bind_time);
    case 8: return favorite.postal;
    default: return {};
    }
}
