#include "pages/home/controller/home_controller.h"

#include <QQmlEngine>

HomePageController::HomePageController(QObject *parent) : BaseGetController(parent) {}

HomePageController *HomePageController::create(QQmlEngine *, QJSEngine *)
{
    auto *controller = Inject::find<HomePageController>();
    QQmlEngine::setObjectOwnership(controller, QQmlEngine::CppOwnership);
    return controller;
}

void HomePageController::onInit()
{
    BaseGetController::onInit();
}
