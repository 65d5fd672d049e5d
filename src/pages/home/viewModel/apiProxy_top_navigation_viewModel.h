#pragma once

#include "common/holder.h"
#include "pages/home/viewModel/tab_label_style.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The tab state of the extraction-link page: two tabs, the first selected.
// Nothing on screen reads it; the static page's tab returns it to its first
// tab.
class ApiProxyTopNavigationViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("created by HomePageController")

    QEV_HOLDER(QColor, firstTabIndicatorColor, setFirstTabIndicatorColor, tab_colors::selectedIndicator())
    QEV_HOLDER(QColor, secondTabIndicatorColor, setSecondTabIndicatorColor, tab_colors::idleIndicator())
    QEV_HOLDER(TabLabelStyle, firstTabLabelStyle, setFirstTabLabelStyle, labelStyle(true))
    QEV_HOLDER(TabLabelStyle, secondTabLabelStyle, setSecondTabLabelStyle, labelStyle(false))
    QEV_HOLDER(bool, firstTabSelected, setFirstTabSelected, true)
    QEV_HOLDER(bool, secondTabSelected, setSecondTabSelected, false)

public:
    using QObject::QObject;

    // Back to the first tab: all six holders take their initial values.
    Q_INVOKABLE void apiProxyTopNavigationClick();

    // Size 12; weight 600 selected, 400 otherwise.
    static TabLabelStyle labelStyle(bool selected);
};
