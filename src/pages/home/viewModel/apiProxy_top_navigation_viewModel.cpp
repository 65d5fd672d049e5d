/*
 * The click takes no tab index, so it can only lead back to the first tab; labelStyle gives the
 * label styles here and as the holders' initial values, so the two cannot drift apart.
 */
#include "pages/home/viewModel/apiProxy_top_navigation_viewModel.h"

TabLabelStyle ApiProxyTopNavigationViewModel::labelStyle(bool selected)
{
    TabLabelStyle s;
    s.color = selected ? tab_colors::selectedLabel() : tab_colors::idleLabel();
    s.size = 12;
    s.weight = selected ? 600 : 400;
    return s;
}

void ApiProxyTopNavigationViewModel::apiProxyTopNavigationClick()
{
    setFirstTabIndicatorColor(tab_colors::selectedIndicator());
    setSecondTabIndicatorColor(tab_colors::idleIndicator());
    setFirstTabLabelStyle(labelStyle(true));
    setSecondTabLabelStyle(labelStyle(false));
    setFirstTabSelected(true);
    setSecondTabSelected(false);
}
