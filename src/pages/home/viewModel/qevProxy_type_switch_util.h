#pragma once

#include "pages/home/model/filter_model.h"

#include <QList>
#include <QString>

#include <optional>

class HomePageController;
class HomeSearchViewModel;

// Writes a workspace list type's saved filter back into the shared location
// boxes of the search model, so that each list type shows the filter it was
// last searched with.
class QEVProxyTypeSwitchUtil
{
public:
    // One call the restore makes on the search model, with its text.
    struct Call
    {
        using Operation = void (HomeSearchViewModel::*)(const QString &);
        Operation operation = nullptr;
        // The operation's name, as in "searchCountry".
        const char *name = "";
        QString text;
        // Runs after the restore has returned and after every other call
        // (the empty country search waits for the stored country limit).
        bool deferred = false;
    };

    // The saved filter of list type `type`: 1 proxyListFilter,
    // 2 todayListFilter, 3 favoriteListFilter, 4 autoProxyFilter,
    // 5 apiFilter; none for any other type.
    static std::optional<FilterModel> savedFilter(const HomePageController *controller, int type);

    // The calls that restore `filter` as list type `type`, in order:
    // country, state and city are each searched (and, when saved, picked),
    // the ISP list is searched by the saved name, then every box takes the
    // saved text ("" where none is saved): country, state, city, ISP, postal
    // code, start and end IP, and for type 5 the start port and the count.
    // An empty country is searched last, after everything else.
    static QList<Call> restoreCalls(const FilterModel &filter, int type);

    // Restores the saved filter of list type `type` into the search model.
    // Writes no filter, rebuilds no link, stores and sends nothing.  Any
    // other type does nothing.
    static void qevProxyTypeClick(HomePageController *controller, int type);
};
