/*
 * Builds the icon, label and background maps of the navigation rows for one theme at a time, keyed
 * by the item number as text. The constructor runs select() for both themes so that neither set
 * starts empty; each later click rebuilds the set of its own theme. The page flags follow every
 * valid selection, whichever theme it came from.
 */
#include "pages/home/viewModel/left_navigation_viewModel.h"

#include "pages/home/viewModel/tab_label_style.h"

#include <algorithm>
#include <array>

namespace {

// The position here is also the index into ThemeLook::icons, so a new item needs its icon pair at
// the same place in both themes and a larger icon array.
constexpr std::array kItems{LeftNavigationViewModel::Rotating, LeftNavigationViewModel::Setting,
                            LeftNavigationViewModel::Static};

bool isItem(int item)
{
    // The numbers have a gap, 3 being no item, so a plain range test would not do.
    return std::find(kItems.begin(), kItems.end(), item) != kItems.end();
}

// One theme's looks, selected and not.
struct ThemeLook
{
    QColor selectedBackground, otherBackground;
    QColor selectedLabel, otherLabel;
    // Icons by item: selected, other.
    const char *icons[3][2];
};

// The values go by position in ThemeLook. fromRgba() reads 0xAARRGGBB, so 0xBF1C1C1C is the
// selected label's colour at an alpha of 191 out of 255, about 75 percent.
const ThemeLook kLight{
    Qt::white,
    QColor::fromRgba(0xFFF7F9FB),
    QColor::fromRgba(0xFF1C1C1C),
    QColor::fromRgba(0xBF1C1C1C),
    {{"images/ispProxyIconBlue.png", "images/ispProxyIconGray.png"},
     {"images/settingIconBlue.png", "images/settingIconGray.png"},
     {"images/home_static_blue.png", "images/home_static_glry.png"}},
};

const ThemeLook kDark{
    QColor::fromRgba(0xFF282828),
    QColor::fromRgba(0xFF1C1C1C),
    Qt::white,
    QColor::fromRgbF(1, 1, 1, 0.6f),
    {{"images/darkispProxyIconBlue.png", "images/darkispProxyIconGray.png"},
     {"images/darksettingIconBlue.png", "images/darksettingIconGray.png"},
     {"images/darkhome_static_blue.png", "images/darkhome_static_glry.png"}},
};

constexpr int kLabelSize = 14;

} // namespace

LeftNavigationViewModel::LeftNavigationViewModel(QObject *parent) : QObject(parent)
{
    select(Rotating, false);
    select(Rotating, true);
}

void LeftNavigationViewModel::leftNavigationClick(int item) { select(item, false); }

void LeftNavigationViewModel::DarkleftNavigationClick(int item) { select(item, true); }

void LeftNavigationViewModel::select(int item, bool dark)
{
    if (!isItem(item))
        return;
    const ThemeLook &look = dark ? kDark : kLight;
    QVariantMap icons, styles, backgrounds;
    for (std::size_t i = 0; i < kItems.size(); ++i) {
        // For item 4, the pass with i = 2 fills key "4" with the selected looks and weight 500,
        // while keys "1" and "2" get the other looks and weight 400.
        const bool selected = kItems[i] == item;
        const QString key = QString::number(kItems[i]);
        icons.insert(key, QString::fromLatin1(look.icons[i][selected ? 0 : 1]));
        TabLabelStyle style;
        style.color = selected ? look.selectedLabel : look.otherLabel;
        style.size = kLabelSize;
        style.weight = selected ? 500 : 400;
        styles.insert(key, QVariant::fromValue(style));
        backgrounds.insert(key, selected ? look.selectedBackground : look.otherBackground);
    }
    // The maps are complete by now, so each setter replaces all three rows' values at once.
    if (dark) {
        setDarkNavIcons(icons);
        setDarkNavLabelStyles(styles);
        setDarkNavBackgrounds(backgrounds);
    } else {
        setNavIcons(icons);
        setNavLabelStyles(styles);
        setNavBackgrounds(backgrounds);
    }
    // The item has passed the check above, so exactly one of the three flags is true afterwards.
    setRotatingSelected(item == Rotating);
    setSettingSelected(item == Setting);
    setStaticSelected(item == Static);
}
