import QtQuick
import QevS5Proxy

// The home page: the page area with the overlay stack above it, bottom
// first.  Each layer is built only while its holder is true.  A tap that no
// control takes closes the small popups (the search dropdowns, the personal
// centre and the selection menus); the panels close through their own
// controls.
Rectangle {
    id: page
    objectName: "homePage"
    color: theme.windowBackground

    ThemePalette { id: theme }

    readonly property bool english: HomePageController.languageCode === "en"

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

    // 7: the personal centre.
    Loader {
        objectName: "layer_personalCenter"
        anchors.top: parent.top
        anchors.topMargin: 60
        anchors.right: parent.right
        anchors.rightMargin: 120
        active: HomePageController.showPersonalCenter
        sourceComponent: QevProxyPersonalCenterView {}
        // A row tapped to close the centre is left under the pointer.
        onActiveChanged: {
            if (active)
                return
            HomePageController.redeemItemHover = false
            HomePageController.referralItemHover = false
            HomePageController.partnerItemHover = false
            HomePageController.languageItemHover = false
            HomePageController.logOutItemHover = false
        }
    }

    // 8: lines fetched per request.
    Loader {
        objectName: "layer_lineCountMenu"
        x: page.english ? 280 : 275
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 55
        active: HomePageController.showLineCountMenu
        sourceComponent: HomeOptionMenu {
            objectName: "lineCountMenu"
            width: 90
            entries: ["100", "200", "500", "1000"]
            onPicked: (index, text) => HomePageController.chooseLineCount(text)
        }
    }

    // 9: the local address of the proxy core and the forwarded ports.
    Loader {
        objectName: "layer_localAddressMenu"
        x: page.english ? 855 : 850
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 55
        active: HomePageController.showLocalAddressMenu
        sourceComponent: HomeOptionMenu {
            objectName: "localAddressMenu"
            width: 110
            entries: HomePageController.localAddressChoices()
            onPicked: (index, text) => HomePageController.chooseLocalAddress(text)
        }
    }

    // 10: the automatic-refresh period in minutes.
    Loader {
        objectName: "layer_autoRefreshMenu"
        anchors.right: parent.right
        anchors.rightMargin: 65
        anchors.top: parent.top
        anchors.topMargin: HomePageController.filterExpanded ? 265 : 220
        active: HomePageController.showAutoRefreshMenu
        sourceComponent: HomeOptionMenu {
            objectName: "autoRefreshMenu"
            width: 65
            entries: ["5", "10", "20", "30", "40"]
            onPicked: (index, text) => HomePageController.chooseAutoRefreshMinutes(text)
        }
    }

    // 11: the settings page's default billing mode.
    Loader {
        objectName: "layer_defaultBillingMenu"
        x: 240
        y: 420
        active: HomePageController.showDefaultBillingMenu
        sourceComponent: HomeOptionMenu {
            objectName: "defaultBillingMenu"
            width: 405
            entryHeight: 35
            entries: [qsTr("IP billing"), qsTr("Data billing")]
            onPicked: (index, text) => HomePageController.chooseDefaultBilling(index)
        }
    }

    // 12: the interface language; it stays open after a choice.
    Loader {
        objectName: "layer_languageMenu"
        anchors.right: parent.right
        anchors.rightMargin: 15
        anchors.top: parent.top
        anchors.topMargin: 210
        active: HomePageController.showLanguageMenu
        sourceComponent: HomeOptionMenu {
            objectName: "languageMenu"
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
        objectName: "layer_activePopup"
        anchors.fill: parent
        active: HomePageController.showActivePopup
        sourceComponent: QevProxyActivePopupView {}
        onActiveChanged: {
            if (!active)
                HomePageController.popupCloseHover = false
        }
    }

    // 15: the balance kind, which is the billing mode of this run.
    Loader {
        objectName: "layer_balanceKindMenu"
        x: HomePageController.languageCode === "zh" ? 330 : 360
        y: 70
        active: HomePageController.showBalanceKindMenu
        sourceComponent: HomeBalanceKindMenu {}
        onActiveChanged: {
            if (active)
                return
            HomePageController.ipBalanceRowHover = false
            HomePageController.trafficBalanceRowHover = false
        }
    }

    // 16: the partner panel along the right edge.
    HomePanelLayer {
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.right: parent.right
        width: 600
        viewName: "HomePartnerView"
        veiled: false
        shown: HomePageController.showPartners
        onCloseRequested: HomePageController.showPartners = false
    }

    // 17: the notice banner, over everything else.
    Loader {
        objectName: "layer_noticeBanner"
        anchors.top: parent.top
        anchors.topMargin: 20
        anchors.right: parent.right
        anchors.rightMargin: 20
        active: HomePageController.showNoticeBanner
        sourceComponent: HomeNoticeBanner {}
    }

    // The port context menu of the list rows, a popup over the whole window.
    PortContextMenu {}
}
