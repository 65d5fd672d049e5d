#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The pointer-hover holders of the window, each a boolean that is true while
// the pointer is over one control.  A kit control names the holder it keeps
// (`hoverHolder: Hover.ThemeButton`) and writes it from its own `hovered`
// through HomePageController.setHover; QML cannot assign the holders
// themselves.
namespace Hover {
Q_NAMESPACE
QML_ELEMENT

enum Holder {
    None,
    // HomePageController
    ThemeButton,
    MessageButton,
    PopupClose,
    IpBalanceRow,
    TrafficBalanceRow,
    CountryCodeButton,
    CheckButton,
    DocumentationItem,
    VideoTutorialItem,
    FeedbackItem,
    LogOutItem,
    RedeemItem,
    ReferralItem,
    PartnerItem,
    LanguageItem,
    // HomeSearchViewModel
    CountryArrow,
    StateArrow,
    CityArrow,
    IspArrow,
    // HomeSettingViewModel
    Launch,
};
Q_ENUM_NS(Holder)

} // namespace Hover
