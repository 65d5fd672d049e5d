/*
 * Hands the injector one factory per service; the home controller's factory runs onInit() before
 * the lookup receives the instance.
 */
#include "initial_binding.h"

#include "controller_inject.h"
#include "http/request_repository.h"
#include "pages/home/controller/home_controller.h"

void InitialBinding::dependencies()
{
    Inject::lazyPut<RequestRepository>([] { return new RequestRepository; });
    Inject::lazyPut<HomePageController>([] {
        auto *controller = new HomePageController;
        controller->onInit();
        return controller;
    });
}
