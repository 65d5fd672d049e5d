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

// The holders of the class below, each X(kind, room, Type, name, ...): the
// class keeps them (QEV_ROOM_OWN), the hub shows them (QEV_ROOM_FACE).
#define QEV_POPUP_STATE_HOLDERS(X, room)                                                      \
    /* Pointer-hover flags. */                                                                \
    X(READONLY_HOLDER, room, bool, themeButtonHover, setThemeButtonHover, false)              \
    X(READONLY_HOLDER, room, bool, messageButtonHover, setMessageButtonHover, false)          \
    X(READONLY_HOLDER, room, bool, popupCloseHover, setPopupCloseHover, false)                \
    X(READONLY_HOLDER, room, bool, ipBalanceRowHover, setIpBalanceRowHover, false)            \
    X(READONLY_HOLDER, room, bool, trafficBalanceRowHover, setTrafficBalanceRowHover, false)  \
    X(READONLY_HOLDER, room, bool, countryCodeButtonHover, setCountryCodeButtonHover, false)  \
    X(READONLY_HOLDER, room, bool, checkButtonHover, setCheckButtonHover, false)              \
    X(READONLY_HOLDER, room, bool, documentationItemHover, setDocumentationItemHover, false)  \
    X(READONLY_HOLDER, room, bool, videoTutorialItemHover, setVideoTutorialItemHover, false)  \
    X(READONLY_HOLDER, room, bool, feedbackItemHover, setFeedbackItemHover, false)            \
    X(READONLY_HOLDER, room, bool, logOutItemHover, setLogOutItemHover, false)                \
    X(READONLY_HOLDER, room, bool, redeemItemHover, setRedeemItemHover, false)                \
    X(READONLY_HOLDER, room, bool, referralItemHover, setReferralItemHover, false)            \
    X(READONLY_HOLDER, room, bool, partnerItemHover, setPartnerItemHover, false)              \
    X(READONLY_HOLDER, room, bool, languageItemHover, setLanguageItemHover, false)            \
    /* Layers of the home page's overlay stack and the selection menus. */                    \
    X(HOLDER, room, bool, showPortForwardList, setShowPortForwardList, false)                 \
    X(HOLDER, room, bool, showInvalidList, setShowInvalidList, false)                         \
    X(HOLDER, room, bool, showUpdate, setShowUpdate, false)                                   \
    X(HOLDER, room, bool, showPersonalCenter, setShowPersonalCenter, false)                   \
    X(HOLDER, room, bool, showAutoRefreshMenu, setShowAutoRefreshMenu, false)                 \
    X(HOLDER, room, bool, showLineCountMenu, setShowLineCountMenu, false)                     \
    X(HOLDER, room, bool, showLocalAddressMenu, setShowLocalAddressMenu, false)               \
    X(HOLDER, room, bool, showLanguageMenu, setShowLanguageMenu, false)                       \
    X(HOLDER, room, bool, showActivePopup, setShowActivePopup, false)                         \
    X(HOLDER, room, bool, showBalanceKindMenu, setShowBalanceKindMenu, false)                 \
    X(HOLDER, room, bool, showDefaultBillingMenu, setShowDefaultBillingMenu, false)           \
    X(HOLDER, room, bool, showMessages, setShowMessages, false)                               \
    X(HOLDER, room, bool, showPartners, setShowPartners, false)                               \
    X(HOLDER, room, bool, showTip, setShowTip, false)                                         \
    X(HOLDER, room, bool, showNote, setShowNote, false)                                       \
    X(HOLDER, room, bool, showBatchForwardTip, setShowBatchForwardTip, false)                 \
    X(HOLDER, room, bool, showPortCheckSuccess, setShowPortCheckSuccess, false)               \
    X(HOLDER, room, QString, batchPortCountText, setBatchPortCountText, )                     \
    /* The port context menu: open at (ipMenuX, ipMenuY) in the window's                      \
       overlay, with its one entry (none for a favourite that is not online)                  \
       and the port menu's items. */                                                          \
    X(READONLY_HOLDER, room, bool, ipMenuOpen, setIpMenuOpen, false)                          \
    X(READONLY_HOLDER, room, qreal, ipMenuX, setIpMenuX, 0)                                   \
    X(READONLY_HOLDER, room, qreal, ipMenuY, setIpMenuY, 0)                                   \
    X(READONLY_HOLDER, room, bool, ipMenuHasEntry, setIpMenuHasEntry, false)                  \
    X(READONLY_HOLDER, room, PortMenuEntry, ipMenuEntry, setIpMenuEntry, )                    \
    X(CONSTANT, room, GadgetListModel<PortMenuItem>, portMenuItems)

// The home page's popups: the switch table of the search dropdowns, the
// personal centre and the selection menus (one open at a time), the panels
// of the overlay stack, the pointer-hover flags, and the port context menu
// with the range its row offers for a batch binding.
class PopupState : public QObject
{
    Q_OBJECT
    QEV_POPUP_STATE_HOLDERS(QEV_ROOM_OWN, )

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
