/*
 * Searches the stored today list, not the one on show, and brings the shown one up to date on the
 * way.
 */
#include "pages/home/manager_utils/todayList_filter_utils.h"

#include "pages/home/controller/home_controller.h"
#include "pages/home/manager_utils/soft_filter.h"
#include "store/local_storage.h"

QList<TodayListModel> TodayListFilterUtils::filterTodayList(HomePageController *controller,
                                                            const FilterModel &filter)
{
    const std::optional<QList<TodayListModel>> stored = local_storage::getTodayList();
    if (!stored)
        return {};
    // The model gets the unfiltered list; only the returned copy is narrowed.
    controller->todayIpList()->reset(*stored);
    return soft_filter::apply(*stored, filter);
}
