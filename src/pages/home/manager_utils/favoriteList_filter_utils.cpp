/*
 * Answers the favourites search from the list the controller holds in memory.
 */
#include "pages/home/manager_utils/favoriteList_filter_utils.h"

#include "pages/home/controller/home_controller.h"
#include "pages/home/manager_utils/soft_filter.h"

QList<FavoriteListModel> FavoriteListFilterUtils::filterFavoriteList(const HomePageController *controller,
                                                                     const FilterModel &filter)
{
    // The filter takes its list by value, so narrowing never touches the controller's.
    return soft_filter::apply(controller->favoriteIpList()->items(), filter);
}
