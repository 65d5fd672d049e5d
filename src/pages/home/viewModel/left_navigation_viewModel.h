#pragma once

#include "common/holder.h"

#include <QColor>
#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// The look of the left column's three navigation items and which page the
// page area shows.  Items are numbered as HomePageController.clickLeftButton
// numbers them: 1 rotating residential IPs, 2 settings, 4 static residential
// IPs.  Each look is kept once per theme, keyed by the item number: the icon
// (a picture name), the label style (a TabLabelStyle) and the row
// background.  A selection writes only the set of one theme, so after a
// theme switch the rows show what was last chosen in that theme; the three
// page flags serve both themes.
class LeftNavigationViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("created by HomePageController")

    QEV_READONLY_HOLDER(QVariantMap, navIcons, setNavIcons, )
    QEV_READONLY_HOLDER(QVariantMap, darkNavIcons, setDarkNavIcons, )
    QEV_READONLY_HOLDER(QVariantMap, navLabelStyles, setNavLabelStyles, )
    QEV_READONLY_HOLDER(QVariantMap, darkNavLabelStyles, setDarkNavLabelStyles, )
    QEV_READONLY_HOLDER(QVariantMap, navBackgrounds, setNavBackgrounds, )
    QEV_READONLY_HOLDER(QVariantMap, darkNavBackgrounds, setDarkNavBackgrounds, )
    QEV_READONLY_HOLDER(bool, rotatingSelected, setRotatingSelected, true)
    QEV_READONLY_HOLDER(bool, settingSelected, setSettingSelected, false)
    QEV_READONLY_HOLDER(bool, staticSelected, setStaticSelected, false)

public:
    enum Item { Rotating = 1, Setting = 2, Static = 4 };
    Q_ENUM(Item)

    explicit LeftNavigationViewModel(QObject *parent = nullptr);

    // Selects `item` in the light set, or in the dark set, and shows its
    // page.  Any other number changes nothing.
    Q_INVOKABLE void leftNavigationClick(int item);
    Q_INVOKABLE void DarkleftNavigationClick(int item);

private:
    void select(int item, bool dark);
};
