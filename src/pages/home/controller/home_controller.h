#pragma once

#include "common/holder.h"
#include "common/list_model.h"
#include "controller_inject.h"
#include "pages/home/model/favorite_list_model.h"
#include "pages/home/model/today_list_model.h"

#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// The application's one state hub.  Views reach it as the QML singleton
// HomePageController; it is created by the first lookup.
class HomePageController : public BaseGetController
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    QEV_HOLDER(bool, isDark, setIsDark, false)
    // The today list as shown (workspace list type 2).
    QEV_CONSTANT(GadgetListModel<TodayListModel>, todayIpList)
    // The favourites as shown (list type 3).
    QEV_CONSTANT(GadgetListModel<FavoriteListModel>, favoriteIpList)

public:
    explicit HomePageController(QObject *parent = nullptr);

    static HomePageController *create(QQmlEngine *, QJSEngine *);

    void onInit() override;
};
