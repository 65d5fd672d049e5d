#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class HomePageController;
Q_MOC_INCLUDE("pages/home/controller/home_controller.h")

// The filter block of the proxy list, today list and favourites pages: its
// "Search" copies the shared location boxes into the filter of the list
// shown and reloads that list; its boxes, dropdowns and buttons act through
// the operations below.  No state of its own.
class IspProxyFilterViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("created by HomePageController")

public:
    using QObject::QObject;

    // Proxy list: the boxes into proxyListFilter (an empty ISP box clears
    // the ISP code; a typed ISP is never sent as a code), then the lines are
    // requested with the loading indicator and the result is announced.
    Q_INVOKABLE void reloadLineList(HomePageController *controller);
    // Today list: the boxes into todayListFilter, then the stored today list
    // narrowed by the soft filter; no request.
    Q_INVOKABLE void reloadTodayList(HomePageController *controller);
    // Favourites: the boxes into favoriteListFilter, then the favourites are
    // requested and narrowed by the soft filter.
    Q_INVOKABLE void reloadFavoriteList(HomePageController *controller);

    // "Search" and "Refresh" by the list type shown: Search reloads the list
    // from the boxes; Refresh requests the proxy list again with its filter
    // as last searched, the today list in the billing's mode, or the
    // favourites as Search does.  Other list types: nothing.
    Q_INVOKABLE void search(HomePageController *controller);
    Q_INVOKABLE void refresh(HomePageController *controller);

    // A person edited a location box (HomeSearchViewModel::LocationKind) on
    // any page: the box's search runs; an ISP edit also empties the ISP code
    // of proxyListFilter, so a typed ISP is never sent as a code.
    Q_INVOKABLE void editLocation(HomePageController *controller, int kind, const QString &text);
    // A tap in a location box opens its dropdown through the controller's
    // switch (closing the other popups), only while it is closed.
    Q_INVOKABLE void openList(HomePageController *controller, int kind);
    // A row chosen in a dropdown of list type `listType`'s page: the entry
    // at `index` of the visible list is picked; on the proxy list an ISP's
    // code also becomes the ISP code of proxyListFilter.
    Q_INVOKABLE void pick(HomePageController *controller, int listType, int kind, int index);

    // The expand toggle: the second row shows or hides.
    Q_INVOKABLE void toggleExpanded(HomePageController *controller);
    // The gear: the automatic-refresh control shows or hides; hiding it
    // also closes the refresh-period menu.
    Q_INVOKABLE void toggleAutoRefreshControl(HomePageController *controller);
};
