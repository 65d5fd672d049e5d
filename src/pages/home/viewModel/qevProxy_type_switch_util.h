#pragma once

class HomePageController;

// Writes a workspace list type's saved filter back into the shared location
// boxes of the search model, so that each list type shows the filter it was
// last searched with.
class QEVProxyTypeSwitchUtil
{
public:
    // Restores the filter of list type `type`: 1 proxyListFilter,
    // 2 todayListFilter, 3 favoriteListFilter, 4 autoProxyFilter (without
    // port and count, which that page keeps in its own fields), 5 apiFilter
    // with its start port and count.  Country, state and city are searched
    // and picked, the ISP list is searched by name, then every box takes the
    // saved text ("" where none is saved).  Writes no filter, stores and
    // sends nothing.  Any other type does nothing.
    static void qevProxyTypeClick(HomePageController *controller, int type);
};
