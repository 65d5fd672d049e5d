#pragma once

#include "pages/home/model/filter_model.h"
#include "pages/home/model/today_list_model.h"

#include <QList>

class HomePageController;

// The today tab's search: the account's stored today list, narrowed by the
// soft location filter.
class TodayListFilterUtils
{
public:
    // Reads the account's stored today list (entries bound within the last
    // day).  When one is stored, the controller's todayIpList shows it whole
    // and it is the list filtered; when none is stored an empty list is
    // filtered and todayIpList stays as it was.
    static QList<TodayListModel> filterTodayList(HomePageController *controller, const FilterModel &filter);
};
