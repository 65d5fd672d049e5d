#pragma once

#include "common/holder.h"
#include "pages/home/viewModel/apiProxy_top_navigation_viewModel.h"
#include "pages/home/viewModel/tab_label_style.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The look of the static-IP page's one tab, always drawn as selected.
class StaticIPsTopNavigationViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("created by HomePageController")

    QEV_HOLDER(QColor, tabIndicatorColor, setTabIndicatorColor, tab_colors::selectedIndicator())
    QEV_HOLDER(TabLabelStyle, tabLabelStyle, setTabLabelStyle, ApiProxyTopNavigationViewModel::labelStyle(true))
    QEV_HOLDER(TabLabelStyle, darkTabLabelStyle, setDarkTabLabelStyle, darkSelectedStyle())

public:
    using QObject::QObject;

    // White, size 12, weight 600.
    static TabLabelStyle darkSelectedStyle();
};
