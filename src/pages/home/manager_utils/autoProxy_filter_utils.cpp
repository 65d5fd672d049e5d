#include "pages/home/manager_utils/autoProxy_filter_utils.h"

#include "pages/home/viewModel/home_search_viewModel.h"

namespace AutoProxyFilterUtils {

FilterModel afterPick(FilterModel filter, const HomeSearchViewModel &search, int kind, const QVariant &entry)
{
    switch (kind) {
    case HomeSearchViewModel::Country:
        filter.ispCode = search.ispController();
        [[fallthrough]];
    case HomeSearchViewModel::State:
    case HomeSearchViewModel::City:
        filter.country = search.countryController();
        filter.state = search.stateController();
        filter.city = search.cityController();
        // The restore of this page's filter must not bring back the name of
        // an ISP the pick took out of the box.
        filter.ispName = search.ispController();
        break;
    case HomeSearchViewModel::Isp:
        if (entry.metaType() == QMetaType::fromType<IspModel>()) {
            const IspModel isp = entry.value<IspModel>();
            filter.ispCode = isp.code;
            filter.ispName = isp.name;
        }
        break;
    default:
        break;
    }
    return filter;
}

} // namespace AutoProxyFilterUtils
