#pragma once

#include "pages/home/model/today_list_model.h"
#include "pages/home/viewModel/list_sort_viewModel.h"

// Sort state of the today list.  Columns: 1 ProxyIP (first octet), 2 Ping
// (a missing ping counts as 32), 3 Country, 4 City, 5 ZIP, 6 ISP,
// 7 Extract Time (the bind time as a number), 8 Usable (1 usable, 0 not or
// unknown), 9 Online (the status text).
class TodayListSortViewModel : public ListSortViewModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("created by HomePageController")

public:
    explicit TodayListSortViewModel(QObject *parent = nullptr);

    Q_INVOKABLE void todayListSort(ListModelBase *list, int column, bool ascending);

    static SortValue valueOf(const TodayListModel &entry, int column);
};
