/*
 * Takes the shared selected label style and changes just its colour to white.
 */
#include "pages/home/viewModel/staticIPs_top_navigation_viewModel.h"

TabLabelStyle StaticIPsTopNavigationViewModel::darkSelectedStyle()
{
    TabLabelStyle s = ApiProxyTopNavigationViewModel::labelStyle(true);
    s.color = Qt::white;
    return s;
}
