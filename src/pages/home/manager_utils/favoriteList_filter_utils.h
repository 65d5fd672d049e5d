#pragma once

#include "pages/home/model/favorite_list_model.h"
#include "pages/home/model/filter_model.h"

#include <QList>

class HomePageController;

// The favourites tab's search: the favourites the controller holds, narrowed
// by the soft location filter.
class FavoriteListFilterUtils
{
public:
    // The controller's favoriteIpList narrowed by the filter; changes nothing.
    static QList<FavoriteListModel> filterFavoriteList(const HomePageController *controller,
                                                       const FilterModel &filter);
};
