#pragma once

#include "pages/home/controller/home_controller.h"

#include <QtQml/qqmlregistration.h>

// Registers the controller as the QML singleton HomePageController.  Views
// must see the one controller the service container holds; Qt 6.4 would
// build a second one with the default constructor if the class itself were
// the singleton, so this wrapper hands QML the registered instance.
struct HomePageControllerForeign
{
    Q_GADGET
    QML_FOREIGN(HomePageController)
    QML_NAMED_ELEMENT(HomePageController)
    QML_SINGLETON

public:
    static HomePageController *create(QQmlEngine *engine, QJSEngine *js)
    {
        return HomePageController::create(engine, js);
    }
};
