pragma Singleton
import QtQuick

// The controls the home page's popups open at.  Each opener puts itself here
// when it is built (`Component.onCompleted: MenuOpeners.balanceKindMenu =
// this`); an opener that goes away leaves its entry empty, and the popup then
// stands at its fixed place in the window.
QtObject {
    // The top bar's balance panel.
    property Item balanceKindMenu: null
    // The top bar's user button.
    property Item personalCenter: null
    // The personal centre's "Language" row.
    property Item languageMenu: null
    // The bottom bar's line-count and local-address boxes.
    property Item lineCountMenu: null
    property Item localAddressMenu: null
    // The filter block's auto-refresh box.
    property Item autoRefreshMenu: null
    // The settings page's default-billing box.
    property Item defaultBillingMenu: null
}
