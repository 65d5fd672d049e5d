/*
 * Keeps at most one of the home page's drop-down popups open, closes layers from the top down,
 * passes hover changes to their flags and fills the port context menu. The popup flags are spread
 * over this object and the search view model, so showOnly writes both sides together. Opening the
 * context menu first closes those popups, then stores a snapshot of the ports and the optional
 * range entry. forwardRange later reads that stored entry, so it relies on showIpMenu having run
 * before it.
 */
#include "pages/home/controller/popups/popup_state.h"

#include "common/config.h"
#include "lang/translation_mgr.h"
#include "pages/home/controller/hover_holder.h"
#include "pages/home/controller/shared/shared_lists.h"
#include "pages/home/viewModel/home_search_viewModel.h"
#include "pages/home/viewModel/home_setting_viewModel.h"
#include "utils/dialog_stack.h"
#include "utils/feedback_overlay.h"

#include <algorithm>
#include <utility>

// The lists and both view models are held by reference, so they must outlive this object.
PopupState::PopupState(SharedLists &lists, HomeSearchViewModel &search, HomeSettingViewModel &settings,
                       Reach reach)
    : m_lists(lists), m_search(search), m_settings(settings), m_reach(std::move(reach))
{
}

// Each flag is set to the result of a comparison, so one call opens the named popup and closes the
// others. Popup::None matches none of them and closes them all. A new popup kind needs its own
// line here, or it would stay open beside the next one.
void PopupState::showOnly(Popup open)
{
    m_search.setShowCountryList(open == Popup::CountryList);
    m_search.setShowStateList(open == Popup::StateList);
    m_search.setShowCityList(open == Popup::CityList);
    m_search.setShowIspList(open == Popup::IspList);
    m_search.setShowPostalList(open == Popup::PostalList);
    setShowPersonalCenter(open == Popup::PersonalCenter);
    setShowBalanceKindMenu(open == Popup::BalanceKindMenu);
    setShowLanguageMenu(open == Popup::LanguageMenu);
    setShowLineCountMenu(open == Popup::LineCountMenu);
    setShowLocalAddressMenu(open == Popup::LocalAddressMenu);
    setShowAutoRefreshMenu(open == Popup::AutoRefreshMenu);
    setShowDefaultBillingMenu(open == Popup::DefaultBillingMenu);
}

// An int that matches no case changes nothing. The arrow flags live in the search view model and
// the launch flag in the settings view model; the rest are kept here.
void PopupState::setHover(int holder, bool hovered)
{
    switch (static_cast<Hover::Holder>(holder)) {
    case Hover::None: break;
    case Hover::ThemeButton: setThemeButtonHover(hovered); break;
    case Hover::MessageButton: setMessageButtonHover(hovered); break;
    case Hover::PopupClose: setPopupCloseHover(hovered); break;
    case Hover::IpBalanceRow: setIpBalanceRowHover(hovered); break;
    case Hover::TrafficBalanceRow: setTrafficBalanceRowHover(hovered); break;
    case Hover::CountryCodeButton: setCountryCodeButtonHover(hovered); break;
    case Hover::CheckButton: setCheckButtonHover(hovered); break;
    case Hover::DocumentationItem: setDocumentationItemHover(hovered); break;
    case Hover::VideoTutorialItem: setVideoTutorialItemHover(hovered); break;
    case Hover::FeedbackItem: setFeedbackItemHover(hovered); break;
    case Hover::LogOutItem: setLogOutItemHover(hovered); break;
    case Hover::RedeemItem: setRedeemItemHover(hovered); break;
    case Hover::ReferralItem: setReferralItemHover(hovered); break;
    case Hover::PartnerItem: setPartnerItemHover(hovered); break;
    case Hover::LanguageItem: setLanguageItemHover(hovered); break;
    case Hover::CountryArrow: m_search.setCountryArrowHover(hovered); break;
    case Hover::StateArrow: m_search.setStateArrowHover(hovered); break;
    case Hover::CityArrow: m_search.setCityArrowHover(hovered); break;
    case Hover::IspArrow: m_search.setIspArrowHover(hovered); break;
    case Hover::Launch: m_settings.setLaunchHover(hovered); break;
    }
}

// Closes at most one panel per call: the first one in table order that is shown. Table order is
// therefore closing order, and a new panel must be inserted at its stacking position.
bool PopupState::closeTopPanel()
{
    using Shown = bool (PopupState::*)() const;
    using Show = void (PopupState::*)(const bool &);
    // Top first, as the home page stacks them.
    static constexpr std::pair<Shown, Show> panels[] = {
        {&PopupState::showTip, &PopupState::setShowTip},
        {&PopupState::showBatchForwardTip, &PopupState::setShowBatchForwardTip},
        {&PopupState::showNote, &PopupState::setShowNote},
        {&PopupState::showPortCheckSuccess, &PopupState::setShowPortCheckSuccess},
        {&PopupState::showMessages, &PopupState::setShowMessages},
        {&PopupState::showInvalidList, &PopupState::setShowInvalidList},
        {&PopupState::showPortForwardList, &PopupState::setShowPortForwardList},
    };
    for (const auto &[shown, show] : panels) {
        if ((this->*shown)()) {
            (this->*show)(false);
            return true;
        }
    }
    // No panel was open, so closeTopLayer goes on to the search lists.
    return false;
}

bool PopupState::closeTopLayer()
{
    // Top first, as the home page stacks them.
    if (showBalanceKindMenu()) {
        // Only this flag is cleared, so a popup open beneath the menu stays open; showOnly(None)
        // would take both away.
        setShowBalanceKindMenu(false);
    } else if (showActivePopup()) {
        setShowActivePopup(false);
    } else if (showUpdate()) {
        // A forced update stays, without a word.
        if (!m_reach.forcedUpdate())
            setShowUpdate(false);
    } else if (showLanguageMenu()) {
        setShowLanguageMenu(false);
    } else if (showDefaultBillingMenu() || showAutoRefreshMenu() || showLocalAddressMenu() || showLineCountMenu()
               || showPersonalCenter()) {
        // At most one of these is open besides the language menu.
        showOnly(Popup::None);
    } else if (closeTopPanel()) {
        // Under the menus lie the panels.
    } else {
        // False tells the caller that nothing was open to close.
        if (!(m_search.showCountryList() || m_search.showStateList() || m_search.showCityList()
              || m_search.showIspList() || m_search.showPostalList()))
            return false;
        showOnly(Popup::None);
    }
    // Also reached when a forced update stays open: the request counts as handled, and nothing
    // beneath the update is closed.
    return true;
}

// --- The port context menu ---------------------------------------------------

void PopupState::showIpMenu(Qt::MouseButtons buttons, bool fromMouse, QPointF at, int rowKind,
                            const IpMenuSource &source)
{
    // The comparison is with the whole button set, so right and left held together open no menu.
    if (!fromMouse || buttons != Qt::RightButton)
        return;
    // While the loading indicator shows, the work it stands for runs: a menu
    // opened over it would start another binding meanwhile.
    if (FeedbackOverlay::instance().loading())
        return;
    portMenuItems()->reset(getPopupMenuItems());
    bool hasEntry = true;
    PortMenuEntry entry;
    if (source.today) {
        entry = buildPortPopupMenuItem(false);
    } else if (source.favorite) {
        // For a favourite that is not online the menu still opens with its ports, but without the
        // extra entry.
        hasEntry = source.favorite->status == QStringLiteral("Online");
        entry = buildPortPopupMenuItem(false);
    } else if (source.line && !source.staticIp) {
        entry = buildPortPopupMenuItem(true);
    } else if (source.staticIp) {
        entry = buildPortPopupMenuItem(true, true);
    } else {
        hasEntry = false;
    }
    showOnly(Popup::None);
    m_ipMenuSource = source;
    m_ipMenuRowKind = rowKind;
    setIpMenuEntry(entry);
    setIpMenuHasEntry(hasEntry);
    setIpMenuX(at.x());
    setIpMenuY(at.y());
    // Set last, so whatever reacts to the opening finds the entry and position of this menu, not
    // of the previous one.
    setIpMenuOpen(true);
}

QList<PortMenuItem> PopupState::getPopupMenuItems() const
{
    QList<PortMenuItem> items;
    for (const PortForwardModel &entry : m_lists.portForwardList()->items()) {
        PortMenuItem item;
        item.port = entry.port;
        item.used = entry.isBound();
        // The marker is translated when the menu opens, so a bound port 8001 reads "8001" followed
        // by the current language's "(used)".
        item.text = entry.port + TranslationMgr::instance().text(item.used ? "(used)" : "(free)");
        items.append(item);
    }
    return items;
}

PortMenuEntry PopupState::buildPortPopupMenuItem(bool wantRange, bool isStatic) const
{
    PortMenuEntry entry;
    entry.isDark = m_reach.dark();
    // Without a range, firstPort and lastPort keep their defaults. An empty port table hides the
    // range even for rows that ask for it.
    entry.showRange = !m_lists.portForwardList()->isEmpty() && wantRange && !isStatic;
    if (entry.showRange) {
        // The configured range, not the one the port table holds.
        const int first = config::getBeginPort().toInt();
        const int count = config::getPortNum().toInt();
        entry.firstPort = QString::number(first);
        // The last port is inclusive: first 8000 and count 5 give 8004.
        entry.lastPort = QString::number(first + count - 1);
    }
    return entry;
}

void PopupState::forwardRange()
{
    // The range as the menu row shows it is the range that "Confirm" binds.
    const PortMenuEntry shown = ipMenuEntry();
    m_batchBeginPort = shown.firstPort.toInt();
    // Reverses the inclusive range: 8000 to 8004 gives 5. A configured count of 0 gives a last
    // port of 7999 and so 0 again; the clamp keeps a negative count from getting through.
    m_batchPortCount = std::max(0, shown.lastPort.toInt() - m_batchBeginPort + 1);
    setBatchPortCountText(QString::number(m_batchPortCount));
    setShowBatchForwardTip(true);
    closeIpMenu();
}
