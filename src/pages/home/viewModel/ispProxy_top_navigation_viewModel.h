#pragma once

#include "common/gadget_field.h"
#include "common/holder.h"
#include "common/list_model.h"
#include "pages/home/viewModel/tab_label_style.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The look of one workspace list-type tab: its underline colour (one set for
// both themes) and its label style in the light and in the dark theme.
struct IspTabStyle
{
    Q_GADGET
    // The list type, 1 to 5.
    QEV_FIELD(int, type, 0)
    QEV_FIELD(QColor, indicatorColor)
    QEV_FIELD(TabLabelStyle, labelStyle)
    QEV_FIELD(TabLabelStyle, darkLabelStyle)

public:
    bool operator==(const IspTabStyle &) const = default;
};

// The highlight styles of the rotating page's five list-type tabs.  Row n-1
// of `tabs` is list type n; its three values are the tab's underline colour
// and its light and dark label styles.  A click writes the underline colours
// and the label styles of one theme only, so the other theme's labels keep
// the selection last made while it was in force.
class IspProxyTopNavigationViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("created by HomePageController")

    QEV_CONSTANT(GadgetListModel<IspTabStyle>, tabs)

public:
    static constexpr int kTabCount = 5;

    explicit IspProxyTopNavigationViewModel(QObject *parent = nullptr);

    // Selects list type `type` in the underlines and the light labels; a
    // type outside 1..5 changes nothing.
    Q_INVOKABLE void ispProxyTopNavigationClick(int type);
    // The same for the underlines and the dark labels.
    Q_INVOKABLE void DarkispProxyTopNavigationClick(int type);

    static TabLabelStyle lightStyle(bool selected);
    static TabLabelStyle darkStyle(bool selected);

private:
    void select(int type, bool dark);
};
