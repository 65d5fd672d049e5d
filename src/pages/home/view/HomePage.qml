import QtQuick
import QevS5Proxy

// The home page: the page area with the overlay stack above it, bottom
// first.  Each layer is built only while its holder is true.  A tap that no
// control takes closes the small popups (the search dropdowns, the personal
// centre and the selection menus); the panels close through their own
// controls and Escape.
Rectangle {
    id: page
    objectName: "homePage"
    color: Theme.windowBackground

    readonly property bool english: HomePageController.languageCode === "en"

    // Where the popups stand from their openers: the personal centre's right
    // edge this far inside the user button's, its top on the button's last
    // line, the language menu this far beside the centre and above its row,
    // the balance-kind menu this far below the balance panel.
    readonly property real personalCenterInset: 22
    readonly property real personalCenterOverlap: 1
    readonly property real languageMenuGap: 21
    readonly property real languageMenuRise: 39
    readonly property real balanceMenuGap: 8

    // Taps on empty ground.
    MouseArea {
        objectName: "homeTapCatcher"
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onClicked: HomePageController.closeAllPopupView()
    }

    // 0: the page area.
    QevProxyView {
        anchors.fill: parent
    }

    // 1-6: full-window panels.
    HomePanelLayer {
        anchors.fill: parent
        viewName: "HomePortForwardListView"
        shown: HomePageController.showPortForwardList
        onCloseRequested: HomePageController.showPortForwardList = false
    }
    HomePanelLayer {
        anchors.fill: parent
        viewName: "HomeInvalidlistView"
        shown: HomePageController.showInvalidList
        onCloseRequested: HomePageController.showInvalidList = false
    }
    HomePanelLayer {
        anchors.fill: parent
        viewName: "HomeMessageView"
        shown: HomePageController.showMessages
        onCloseRequested: HomePageController.showMessages = false
    }
    HomePanelLayer {
        anchors.fill: parent
        viewName: "HomeCheakipsuccessView"
        shown: HomePageController.showPortCheckSuccess
        onCloseRequested: HomePageController.showPortCheckSuccess = false
    }
    HomePanelLayer {
        anchors.fill: parent
        viewName: "HomeNoteview"
        shown: HomePageController.showNote
        onCloseRequested: HomePageController.showNote = false
    }
    HomePanelLayer {
        anchors.fill: parent
        viewName: "HomeGrouptipview"
        shown: HomePageController.showBatchForwardTip
        onCloseRequested: HomePageController.showBatchForwardTip = false
    }
    HomePanelLayer {
        anchors.fill: parent
        viewName: "HomeTipview"
        shown: HomePageController.showTip
        onCloseRequested: HomePageController.showTip = false
    }

    // 7: the personal centre, under the top bar's user button.
    AnchoredLayer {
        objectName: "layer_personalCenter"
        shown: HomePageController.showPersonalCenter
        opener: MenuOpeners.personalCenter
        place: (r, size) => Qt.point(r.x + r.width - page.personalCenterInset - size.width,
                                     r.y + r.height - page.personalCenterOverlap)
        fallbackX: page.width - 120 - (item ? item.width : 0)
        fallbackY: 60
        sourceComponent: QevProxyPersonalCenterView {}
    }

    // 8: lines fetched per request, above the bottom bar's box.
    AnchoredLayer {
        objectName: "layer_lineCountMenu"
        shown: HomePageController.showLineCountMenu
        opener: MenuOpeners.lineCountMenu
        place: (r, size) => Qt.point(r.x, r.y - size.height - Theme.spacingSmall)
        fallbackX: page.english ? 280 : 275
        fallbackY: page.height - 55 - (item ? item.height : 0)
        sourceComponent: HomeOptionMenu {
            objectName: "lineCountMenu"
            width: 90
            entries: ["100", "200", "500", "1000"]
            onPicked: (index, text) => HomePageController.chooseLineCount(text)
        }
    }

    // 9: the local address of the proxy core and the forwarded ports, above
    // the bottom bar's box.
    AnchoredLayer {
        objectName: "layer_localAddressMenu"
        shown: HomePageController.showLocalAddressMenu
        opener: MenuOpeners.localAddressMenu
        place: (r, size) => Qt.point(r.x, r.y - size.height - Theme.spacingSmall)
        fallbackX: page.english ? 855 : 850
        fallbackY: page.height - 55 - (item ? item.height : 0)
        sourceComponent: HomeOptionMenu {
            objectName: "localAddressMenu"
            width: 110
            entries: HomePageController.localAddressChoices()
            onPicked: (index, text) => HomePageController.chooseLocalAddress(text)
        }
    }

    // 10: the automatic-refresh period in minutes, below the filter block's
    // box.
    AnchoredLayer {
        objectName: "layer_autoRefreshMenu"
        shown: HomePageController.showAutoRefreshMenu
        opener: MenuOpeners.autoRefreshMenu
        place: (r, size) => Qt.point(r.x + r.width - size.width, r.y + r.height + Theme.spacingTiny)
        fallbackX: page.width - 65 - (item ? item.width : 0)
        fallbackY: HomePageController.filterExpanded ? 265 : 220
        sourceComponent: HomeOptionMenu {
            objectName: "autoRefreshMenu"
            width: 65
            entries: ["5", "10", "20", "30", "40"]
            onPicked: (index, text) => HomePageController.chooseAutoRefreshMinutes(text)
        }
    }

    // 11: the settings page's default billing mode, over its box.
    AnchoredLayer {
        objectName: "layer_defaultBillingMenu"
        shown: HomePageController.showDefaultBillingMenu
        opener: MenuOpeners.defaultBillingMenu
        place: (r, size) => Qt.point(r.x, r.y + r.height)
        fallbackX: 240
        fallbackY: 420
        sourceComponent: HomeOptionMenu {
            objectName: "defaultBillingMenu"
            width: 405
            entryHeight: 35
            entries: [qsTr("IP billing"), qsTr("Data billing")]
            onPicked: (index, text) => HomePageController.chooseDefaultBilling(index)
        }
    }

    // 12: the interface language, beside the personal centre's "Language"
    // row; it stays open after a choice.
    AnchoredLayer {
        objectName: "layer_languageMenu"
        shown: HomePageController.showLanguageMenu
        opener: MenuOpeners.languageMenu
        place: (r, size) => Qt.point(r.x + r.width + page.languageMenuGap, r.y - page.languageMenuRise)
        fallbackX: page.width - 15 - (item ? item.width : 0)
        fallbackY: 210
        sourceComponent: HomeOptionMenu {
            objectName: "languageMenu"
            title: qsTr("Language")
            width: 100
            entryHeight: 35
            entries: ["English", "中文繁體"]
            onPicked: (index, text) => HomePageController.chooseLanguage(index)
        }
    }

    // 13: the update notice.
    HomePanelLayer {
        anchors.fill: parent
        viewName: "HomeUpdateView"
        shown: HomePageController.showUpdate
        onCloseRequested: HomePageController.showUpdate = false
    }

    // 14: the advert.
    Loader {
        id: advertLayer
        objectName: "layer_activePopup"
        anchors.fill: parent
        active: HomePageController.showActivePopup
        sourceComponent: QevProxyActivePopupView {}

        KitModal {
            anchors.fill: parent
            content: advertLayer.item
        }
    }

    // 15: the balance kind, which is the billing mode of this run, below the
    // top bar's balance panel.
    AnchoredLayer {
        objectName: "layer_balanceKindMenu"
        shown: HomePageController.showBalanceKindMenu
        opener: MenuOpeners.balanceKindMenu
        place: (r, size) => Qt.point(Math.round(r.x), Math.round(r.y + r.height + page.balanceMenuGap))
        fallbackX: 360
        fallbackY: 70
        sourceComponent: HomeBalanceKindMenu {}
    }

    // 16: the partner panel along the right edge.
    HomePanelLayer {
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.right: parent.right
        width: 600
        viewName: "HomePartnerView"
        // Beside the page, which stays in use.
        modal: false
        shown: HomePageController.showPartners
        onCloseRequested: HomePageController.showPartners = false
    }

    // 17: the notice banner, over everything else.  Tab passes over the
    // controls it hides.
    Loader {
        id: bannerLayer
        objectName: "layer_noticeBanner"
        anchors.top: parent.top
        anchors.topMargin: 20
        anchors.right: parent.right
        anchors.rightMargin: 20
        active: HomePageController.showNoticeBanner
        sourceComponent: HomeNoticeBanner {}

        KitCover {
            anchors.fill: parent
            active: bannerLayer.item !== null
        }
    }

    // The port context menu of the list rows, a popup over the whole window.
    PortContextMenu {}
}
