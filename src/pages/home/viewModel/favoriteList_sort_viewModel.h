#pragma once

#include "pages/home/model/favorite_list_model.h"
#include "pages/home/viewModel/list_sort_viewModel.h"

// Sort state of the favourites.  Columns: 1 ProxyIP (first octet), 2 Ping
// (a missing ping counts as 32), 3 Country, 4 City, 5 ISP, 6 Online (the
// status text), 7 Extract Time (the bind time as a number), 8 the postal
// code, which the column titled "BindPort" shows.
class FavoriteListSortViewModel : public ListSortViewModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("created by HomePageController")

public:
    explicit FavoriteListSortViewModel(QObject *parent = nullptr);

    Q_INVOKABLE void favoriteListSort(ListModelBase *list, int column, bool ascending);

    static SortValue valueOf(const FavoriteListModel &favorite, int column);
};
