#pragma once

#include "common/holder.h"
#include "common/list_model.h"
#include "pages/home/controller/shared/room_holder.h"
#include "pages/home/model/port_menu_model.h"

#include <QObject>
#include <QPointF>
#include <QString>

#include <functional>

class HomeSearchViewModel;
class HomeSettingViewModel;
class SharedLists;

// The home page's popups: the switch table of the search dropdowns, the
// personal centre and the selection menus (one open at a time), the panels
// of the overlay stack, the pointer-hover flags, and the port context menu
// with the range its row offers for a batch binding.
class PopupState : public QObject
{
    Q_OBJECT
    // Pointer-hover flags.
    QEV_READONLY_HOLDER(bool, themeButtonHover, setThemeButtonHover, false)
    QEV_READONLY_HOLDER(bool, messageButtonHover, setMessageButtonHover, false)
    QEV_READONLY_HOLDER(bool, popupCloseHover, setPopupCloseHover, false)
    QEV_READONLY_HOLDER(bool, ipBalanceRowHover, setIpBalanceRowHover, false)
    QEV_READONLY_HOLDER(bool, trafficBalanceRowHover, setTrafficBalanceRowHover, false)
    QEV_READONLY_HOLDER(bool, countryCodeButtonHover, setCountryCodeButtonHover, false)
    QEV_READONLY_HOLDER(bool, checkButtonHover, setCheckButtonHover, false)
    QEV_READONLY_HOLDER(bool, documentationItemHover, setDocumentationItemHover, false)
    QEV_READONLY_HOLDER(bool, videoTutorialItemHover, setVideoTutorialItemHover, false)
    QEV_READONLY_HOLDER(bool, feedbackItemHover, setFeedbackItemHover, false)
    QEV_READONLY_HOLDER(bool, logOutItemHover, setLogOutItemHover, false)
    QEV_READONLY_HOLDER(bool, redeemItemHover, setRedeemItemHover, false)
    QEV_READONLY_HOLDER(bool, referralItemHover, setReferralItemHover, false)
    QEV_READONLY_HOLDER(bool, partnerItemHover, setPartnerItemHover, false)
    QEV_READONLY_HOLDER(bool, languageItemHover, setLanguageItemHover, false)

    // Layers of the home page's overlay stack and the selection menus.
    QEV_HOLDER(bool, showPortForwardList, setShowPortForwardList, false)
    QEV_HOLDER(bool, showInvalidList, setShowInvalidList, false)
    QEV_HOLDER(bool, showUpdate, setShowUpdate, false)
    QEV_HOLDER(bool, showPersonalCenter, setShowPersonalCenter, false)
    QEV_HOLDER(bool, showAutoRefreshMenu, setShowAutoRefreshMenu, false)
    QEV_HOLDER(bool, showLineCountMenu, setShowLineCountMenu, false)
    QEV_HOLDER(bool, showLocalAddressMenu, setShowLocalAddressMenu, false)
    QEV_HOLDER(bool, showLanguageMenu, setShowLanguageMenu, false)
    QEV_HOLDER(bool, showActivePopup, setShowActivePopup, false)
    QEV_HOLDER(bool, showBalanceKindMenu, setShowBalanceKindMenu, false)
    QEV_HOLDER(bool, showDefaultBillingMenu, setShowDefaultBillingMenu, false)
    QEV_HOLDER(bool, showMessages, setShowMessages, false)
    QEV_HOLDER(bool, showPartners, setShowPartners, false)
    QEV_HOLDER(bool, showTip, setShowTip, false)
    QEV_HOLDER(bool, showNote, setShowNote, false)
    QEV_HOLDER(bool, showBatchForwardTip, setShowBatchForwardTip, false)
    QEV_HOLDER(bool, showPortCheckSuccess, setShowPortCheckSuccess, false)
    QEV_HOLDER(QString, batchPortCountText, setBatchPortCountText, )

    // The port context menu: open at (ipMenuX, ipMenuY) in the window's
    // overlay, with its one entry (none for a favourite that is not online)
    // and the port menu's items.
    QEV_READONLY_HOLDER(bool, ipMenuOpen, setIpMenuOpen, false)
    QEV_READONLY_HOLDER(qreal, ipMenuX, setIpMenuX, 0)
    QEV_READONLY_HOLDER(qreal, ipMenuY, setIpMenuY, 0)
    QEV_READONLY_HOLDER(bool, ipMenuHasEntry, setIpMenuHasEntry, false)
    QEV_READONLY_HOLDER(PortMenuEntry, ipMenuEntry, setIpMenuEntry, )
    QEV_CONSTANT(GadgetListModel<PortMenuItem>, portMenuItems)

public:
    // What the popups ask of the rest of the client.
    struct Reach
    {
        // Whether the update notice asks for the update before the client
        // is used (it then stays).
        std::function<bool()> forcedUpdate;
        // Whether the dark theme is in force.
        std::function<bool()> dark;
    };

    PopupState(SharedLists &lists, HomeSearchViewModel &search, HomeSettingViewModel &settings, Reach reach);

    // The switchable popups, in the order their flags are written.
    enum class Popup {
        None,
        CountryList,
        StateList,
        CityList,
        IspList,
        PostalList,
        PersonalCenter,
        BalanceKindMenu,
        LanguageMenu,
        LineCountMenu,
        LocalAddressMenu,
        AutoRefreshMenu,
        DefaultBillingMenu,
    };
    // Writes every flag of the switch table: `open` becomes true, every
    // other false.  None closes them all.
    void showOnly(Popup open);

    // Writes the hover holder `holder` (a Hover::Holder); Hover::None and
    // unknown values write nothing.
    void setHover(int holder, bool hovered);
    // Escape below the dialogs: closes the topmost layer of the home page;
    // false when nothing was open.
    bool closeTopLayer();

    // Opens the port context menu at `at` for a row, when the secondary
    // mouse button alone is pressed; `rowKind` is 1 for list rows, 2 for
    // static-IP rows.
    void showIpMenu(Qt::MouseButtons buttons, bool fromMouse, QPointF at, int rowKind, const IpMenuSource &source);
    // One item per port-table entry: "40003(free)" or "40003(used)".
    QList<PortMenuItem> getPopupMenuItems() const;
    // The context menu's entry; the range row only when wanted, not static
    // and the port table is not empty.
    PortMenuEntry buildPortPopupMenuItem(bool wantRange, bool isStatic = false) const;
    void closeIpMenu() { setIpMenuOpen(false); }
    // The "Forwarding" range row: the batch-forward confirmation, for the
    // range the row shows.
    void forwardRange();
    // The row the menu was opened for, and its kind.
    const IpMenuSource &ipMenuSource() const { return m_ipMenuSource; }
    int ipMenuRowKind() const { return m_ipMenuRowKind; }
    // The range the batch-forward confirmation binds.
    int batchBeginPort() const { return m_batchBeginPort; }
    int batchPortCount() const { return m_batchPortCount; }

private:
    // Closes the topmost of the panels under the menus (the port-check tip
    // down to the port-forward list); false when none is open.
    bool closeTopPanel();

    SharedLists &m_lists;
    HomeSearchViewModel &m_search;
    HomeSettingViewModel &m_settings;
    Reach m_reach;
    IpMenuSource m_ipMenuSource;
    int m_ipMenuRowKind = 0;
    int m_batchBeginPort = 0;
    int m_batchPortCount = 0;
};

// The hub's face of the popups.
#define QEV_POPUP_STATE_FACE(room)                                                            \
    QEV_ROOM_READONLY_HOLDER(bool, themeButtonHover, setThemeButtonHover, room)               \
    QEV_ROOM_READONLY_HOLDER(bool, messageButtonHover, setMessageButtonHover, room)           \
    QEV_ROOM_READONLY_HOLDER(bool, popupCloseHover, setPopupCloseHover, room)                 \
    QEV_ROOM_READONLY_HOLDER(bool, ipBalanceRowHover, setIpBalanceRowHover, room)             \
    QEV_ROOM_READONLY_HOLDER(bool, trafficBalanceRowHover, setTrafficBalanceRowHover, room)   \
    QEV_ROOM_READONLY_HOLDER(bool, countryCodeButtonHover, setCountryCodeButtonHover, room)   \
    QEV_ROOM_READONLY_HOLDER(bool, checkButtonHover, setCheckButtonHover, room)               \
    QEV_ROOM_READONLY_HOLDER(bool, documentationItemHover, setDocumentationItemHover, room)   \
    QEV_ROOM_READONLY_HOLDER(bool, videoTutorialItemHover, setVideoTutorialItemHover, room)   \
    QEV_ROOM_READONLY_HOLDER(bool, feedbackItemHover, setFeedbackItemHover, room)             \
    QEV_ROOM_READONLY_HOLDER(bool, logOutItemHover, setLogOutItemHover, room)                 \
    QEV_ROOM_READONLY_HOLDER(bool, redeemItemHover, setRedeemItemHover, room)                 \
    QEV_ROOM_READONLY_HOLDER(bool, referralItemHover, setReferralItemHover, room)             \
    QEV_ROOM_READONLY_HOLDER(bool, partnerItemHover, setPartnerItemHover, room)               \
    QEV_ROOM_READONLY_HOLDER(bool, languageItemHover, setLanguageItemHover, room)             \
    QEV_ROOM_HOLDER(bool, showPortForwardList, setShowPortForwardList, room)                  \
    QEV_ROOM_HOLDER(bool, showInvalidList, setShowInvalidList, room)                          \
    QEV_ROOM_HOLDER(bool, showUpdate, setShowUpdate, room)                                    \
    QEV_ROOM_HOLDER(bool, showPersonalCenter, setShowPersonalCenter, room)                    \
    QEV_ROOM_HOLDER(bool, showAutoRefreshMenu, setShowAutoRefreshMenu, room)                  \
    QEV_ROOM_HOLDER(bool, showLineCountMenu, setShowLineCountMenu, room)                      \
    QEV_ROOM_HOLDER(bool, showLocalAddressMenu, setShowLocalAddressMenu, room)                \
    QEV_ROOM_HOLDER(bool, showLanguageMenu, setShowLanguageMenu, room)                        \
    QEV_ROOM_HOLDER(bool, showActivePopup, setShowActivePopup, room)                          \
    QEV_ROOM_HOLDER(bool, showBalanceKindMenu, setShowBalanceKindMenu, room)                  \
    QEV_ROOM_HOLDER(bool, showDefaultBillingMenu, setShowDefaultBillingMenu, room)            \
    QEV_ROOM_HOLDER(bool, showMessages, setShowMessages, room)                                \
    QEV_ROOM_HOLDER(bool, showPartners, setShowPartners, room)                                \
    QEV_ROOM_HOLDER(bool, showTip, setShowTip, room)                                          \
    QEV_ROOM_HOLDER(bool, showNote, setShowNote, room)                                        \
    QEV_ROOM_HOLDER(bool, showBatchForwardTip, setShowBatchForwardTip, room)                  \
    QEV_ROOM_HOLDER(bool, showPortCheckSuccess, setShowPortCheckSuccess, room)                \
    QEV_ROOM_HOLDER(QString, batchPortCountText, setBatchPortCountText, room)                 \
    QEV_ROOM_READONLY_HOLDER(bool, ipMenuOpen, setIpMenuOpen, room)                           \
    QEV_ROOM_READONLY_HOLDER(qreal, ipMenuX, setIpMenuX, room)                                \
    QEV_ROOM_READONLY_HOLDER(qreal, ipMenuY, setIpMenuY, room)                                \
    QEV_ROOM_READONLY_HOLDER(bool, ipMenuHasEntry, setIpMenuHasEntry, room)                   \
    QEV_ROOM_READONLY_HOLDER(PortMenuEntry, ipMenuEntry, setIpMenuEntry, room)                \
    QEV_ROOM_CONSTANT(GadgetListModel<PortMenuItem>, portMenuItems, room)
