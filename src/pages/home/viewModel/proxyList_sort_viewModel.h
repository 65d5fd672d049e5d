#pragma once

#include "pages/home/model/line_model.h"
#include "pages/home/viewModel/list_sort_viewModel.h"

// Sort state of the proxy list.  Columns: 1 ProxyIP (first octet),
// 2 Ping (a missing ping counts as 32), 3 Country, 4 State, 5 City, 6 ZIP,
// 7 ISP.
class ProxyListSortViewModel : public ListSortViewModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("created by HomePageController")

public:
    explicit ProxyListSortViewModel(QObject *parent = nullptr);

    // Sorts the proxy list model in place by `column`.
    Q_INVOKABLE void proxyListSort(ListModelBase *list, int column, bool ascending);

    static SortValue valueOf(const LineModel &line, int column);
};
