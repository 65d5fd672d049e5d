/*
 * Carries the texts of the shared location boxes into the filter of the list on screen and reloads
 * that list. search() and refresh() choose the list by the controller's tab number. The proxy list
 * sends its filter with the request, while the today list and the favourites are narrowed by
 * filter helpers after the filter is stored. The ISP code in the proxy list filter ties the
 * methods together: pick() sets it, and editLocation() and reloadLineList() clear it.
 */
#include "pages/home/viewModel/ispProxy_filter_viewModel.h"

#include "lang/translation_mgr.h"
#include "pages/home/controller/home_controller.h"
#include "pages/home/manager_utils/favoriteList_filter_utils.h"
#include "pages/home/manager_utils/todayList_filter_utils.h"
#include "utils/feedback_overlay.h"

#include <QPointer>

namespace {

// The seven shared texts into a filter; its ISP code, port, count and
// format stay.
FilterModel withBoxes(FilterModel filter, const HomeSearchViewModel *search)
{
    // The filter came in by value, so the controller's stored one changes only when a caller
    // passes the result to a setter.
    filter.country = search->countryController();
    filter.state = search->stateController();
    filter.city = search->cityController();
    filter.ispName = search->ispController();
    filter.zip = search->zipController();
    filter.startIp = search->startIpController();
    filter.endIp = search->endIpController();
    return filter;
}

QString text(const char *key) { return TranslationMgr::instance().text(key); }

} // namespace

void IspProxyFilterViewModel::reloadLineList(HomePageController *controller)
{
    FilterModel filter = withBoxes(controller->proxyListFilter(), controller->searchViewModel());
    // A code left from an earlier pick would otherwise go on narrowing the request although the
    // box is empty.
    if (controller->searchViewModel()->ispController().isEmpty())
        filter.ispCode = QString();
    // The filter is stored as well as sent, so that a later refreshLineList() repeats this search.
    controller->setProxyListFilter(filter);
    controller->loads().MaingetLineListRequest(filter, true, [](const QList<LineModel> &lines) {
        FeedbackOverlay &overlay = FeedbackOverlay::instance();
        if (lines.isEmpty())
            overlay.showInfo(text("Proxy list is empty, please check if the search criteria you enter are correct"));
        else
            overlay.showSuccess(text("ProxyList search success"));
    });
}

void IspProxyFilterViewModel::reloadTodayList(HomePageController *controller)
{
    // This has to come first, because the next line reads the filter back from the controller.
    controller->setTodayListFilter(withBoxes(controller->todayListFilter(), controller->searchViewModel()));
    controller->todayIpList()->reset(TodayListFilterUtils::filterTodayList(controller, controller->todayListFilter()));
}

void IspProxyFilterViewModel::reloadFavoriteList(HomePageController *controller)
{
    controller->setFavoriteListFilter(withBoxes(controller->favoriteListFilter(), controller->searchViewModel()));
    // The reply can arrive after the controller is gone; the QPointer then reads null and the
    // callback returns without touching the lists.
    QPointer<HomePageController> self(controller);
    controller->loads().MiangetCollectListRequest(true, [self](const QList<FavoriteListModel> &favorites) {
        if (!self)
            return;
        // The filter helper is given the controller and the filter but not the reply, so the full
        // reply is stored before the narrowed result replaces it.
        self->favoriteIpList()->reset(favorites);
        // The filter is read when the reply arrives, not when the request was made, so texts
        // searched in the meantime already count.
        self->favoriteIpList()->reset(FavoriteListFilterUtils::filterFavoriteList(self, self->favoriteListFilter()));
    });
}

void IspProxyFilterViewModel::search(HomePageController *controller)
{
    switch (controller->ispTab()) {
    case 1: reloadLineList(controller); break;
    case 2: reloadTodayList(controller); break;
    case 3: reloadFavoriteList(controller); break;
    default: break;
    }
}

void IspProxyFilterViewModel::refresh(HomePageController *controller)
{
    switch (controller->ispTab()) {
    // Unlike in search(), the boxes are not copied here, so a text typed but not yet searched has
    // no effect on the reload.
    case 1: controller->ispBottomViewModel()->refreshLineList(controller); break;
    case 2: controller->ispBottomViewModel()->refreshTodayList(controller, true); break;
    case 3: reloadFavoriteList(controller); break;
    default: break;
    }
}

void IspProxyFilterViewModel::editLocation(HomePageController *controller, int kind, const QString &text)
{
    controller->searchViewModel()->editLocation(kind, text);
    if (kind == HomeSearchViewModel::Isp) {
        // The setter takes a whole filter, so a single field is changed by copying the filter,
        // editing the copy and writing it back.
        FilterModel filter = controller->proxyListFilter();
        filter.ispCode = QString();
        controller->setProxyListFilter(filter);
    }
}

void IspProxyFilterViewModel::openList(HomePageController *controller, int kind)
{
    // Without this test a tap into an open box would run the controller's show method a second
    // time.
    if (controller->searchViewModel()->isListShown(kind))
        return;
    switch (kind) {
    case HomeSearchViewModel::Country: controller->showCountrySearchView(); break;
    case HomeSearchViewModel::State: controller->showStateSearchView(); break;
    case HomeSearchViewModel::City: controller->showCitySearchView(); break;
    case HomeSearchViewModel::Isp: controller->showIspSearchView(); break;
    case HomeSearchViewModel::Postal: controller->showPostalSearchView(); break;
    default: break;
    }
}

void IspProxyFilterViewModel::pick(HomePageController *controller, int listType, int kind, int index)
{
    // The pick is made for any kind and list type; only the code below is special to the proxy
    // list. An invalid entry leaves the ISP code as it was.
    const QVariant entry = controller->searchViewModel()->pickAt(kind, index);
    if (listType == 1 && kind == HomeSearchViewModel::Isp && entry.isValid()) {
        FilterModel filter = controller->proxyListFilter();
        filter.ispCode = entry.value<IspModel>().code;
        controller->setProxyListFilter(filter);
    }
}

void IspProxyFilterViewModel::toggleExpanded(HomePageController *controller)
{
    controller->setFilterExpanded(!controller->filterExpanded());
}

void IspProxyFilterViewModel::toggleAutoRefreshControl(HomePageController *controller)
{
    // The new state is kept in a local because it is needed again after the setter has run.
    // Showing the control leaves the menu untouched.
    const bool shown = !controller->showAutoRefreshControl();
    controller->setShowAutoRefreshControl(shown);
    if (!shown)
        controller->setShowAutoRefreshMenu(false);
}
