/*
 * Keeps one style row per list-type tab and rewrites the rows when a tab is clicked. The
 * constructor fills both themes with type 1 selected, and select() depends on those rows being
 * there, because it changes them by index. Both click methods end in select() and differ only in
 * the label style it writes.
 */
#include "pages/home/viewModel/ispProxy_top_navigation_viewModel.h"

namespace {
TabLabelStyle style(QColor color, bool selected)
{
    TabLabelStyle s;
    s.color = color;
    s.size = 13;
    s.weight = selected ? 500 : 400;
    return s;
}
} // namespace

IspProxyTopNavigationViewModel::IspProxyTopNavigationViewModel(QObject *parent) : QObject(parent)
{
    QList<IspTabStyle> rows;
    for (int type = 1; type <= kTabCount; ++type) {
        const bool selected = type == 1;
        IspTabStyle tab;
        tab.type = type;
        tab.indicatorColor = selected ? tab_colors::selectedIndicator() : tab_colors::idleIndicator();
        tab.labelStyle = lightStyle(selected);
        tab.darkLabelStyle = darkStyle(selected);
        rows.append(tab);
    }
    tabs()->reset(rows);
}

TabLabelStyle IspProxyTopNavigationViewModel::lightStyle(bool selected)
{
    return style(selected ? tab_colors::selectedLabel() : tab_colors::idleLabel(), selected);
}

TabLabelStyle IspProxyTopNavigationViewModel::darkStyle(bool selected)
{
    // A selected label is opaque white; an idle one keeps the colour and drops to an alpha of 0.6.
    QColor white(Qt::white);
    if (!selected)
        white.setAlphaF(0.6f);
    return style(white, selected);
}

void IspProxyTopNavigationViewModel::ispProxyTopNavigationClick(int type) { select(type, false); }

void IspProxyTopNavigationViewModel::DarkispProxyTopNavigationClick(int type) { select(type, true); }

void IspProxyTopNavigationViewModel::select(int type, bool dark)
{
    if (type < 1 || type > kTabCount)
        return;
    for (int row = 0; row < kTabCount; ++row) {
        // Rows count from 0 and types from 1: type 3 selects row 2.
        const bool selected = row + 1 == type;
        // The row is copied, changed and set back whole, so the other theme's label style
        // survives.
        IspTabStyle tab = tabs()->at(row);
        tab.indicatorColor = selected ? tab_colors::selectedIndicator() : tab_colors::idleIndicator();
        (dark ? tab.darkLabelStyle : tab.labelStyle) = dark ? darkStyle(selected) : lightStyle(selected);
        tabs()->set(row, tab);
    }
}
