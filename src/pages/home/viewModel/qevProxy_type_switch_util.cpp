#include "pages/home/viewModel/qevProxy_type_switch_util.h"

#include "pages/home/controller/home_controller.h"

namespace {

using SearchFn = void (HomeSearchViewModel::*)(const QString &);

// An empty saved value narrows nothing; a saved code is searched and picked.
void restorePick(HomeSearchViewModel *search, const std::optional<QString> &saved, SearchFn find, SearchFn pick)
{
    const QString code = saved.value_or(QString());
    (search->*find)(code);
    if (!code.isEmpty())
        (search->*pick)(code);
}

} // namespace

void QEVProxyTypeSwitchUtil::qevProxyTypeClick(HomePageController *controller, int type)
{
    FilterModel filter;
    switch (type) {
    case 1: filter = controller->proxyListFilter(); break;
    case 2: filter = controller->todayListFilter(); break;
    case 3: filter = controller->favoriteListFilter(); break;
    case 4: filter = controller->autoProxyFilter(); break;
    case 5: filter = controller->apiFilter(); break;
    default: return;
    }

    HomeSearchViewModel *search = controller->searchViewModel();
    restorePick(search, filter.country, &HomeSearchViewModel::searchCountry, &HomeSearchViewModel::selectCountry);
    restorePick(search, filter.state, &HomeSearchViewModel::searchState, &HomeSearchViewModel::selectState);
    restorePick(search, filter.city, &HomeSearchViewModel::searchCity, &HomeSearchViewModel::selectCity);
    search->searchIsp(filter.ispName.value_or(QString()));

    search->setCountryController(filter.country.value_or(QString()));
    search->setStateController(filter.state.value_or(QString()));
    search->setCityController(filter.city.value_or(QString()));
    search->setIspController(filter.ispName.value_or(QString()));
    search->setZipController(filter.zip.value_or(QString()));
    search->setStartIpController(filter.startIp.value_or(QString()));
    search->setEndIpController(filter.endIp.value_or(QString()));
    if (type == 5) {
        search->setApiStartPortController(filter.port.value_or(QString()));
        search->setApiCountController(filter.num.value_or(QString()));
    }
}
