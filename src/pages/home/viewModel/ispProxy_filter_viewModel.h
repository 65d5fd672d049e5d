#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class HomePageController;
Q_MOC_INCLUDE("pages/home/controller/home_controller.h")

// The filter block's "Search": copies the shared location boxes into the
// filter of the list shown and reloads that list.  No state of its own.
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
};
