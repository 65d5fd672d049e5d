import QtQuick
import QevS5Proxy

// The bottom bar of the rotating page: how many lines each proxy-list
// request asks for (its menu opens above the box), the machine's public IP
// with "Check", the local address the forwarded ports are offered on (its
// menu above its box, with a help note beside it), and "Country Code",
// which opens the service's list of country codes in the browser.
Item {
    id: bar
    objectName: "ispProxyBottomWidget"

    implicitHeight: 28 + 8

    // A selector box: its value, an optional unit and the menu's arrow.
    component SelectorBox: KitButton {
        id: selector
        property string value: ""
        property string unit: ""
        property bool menuOpen: false
        height: 26
        horizontalPadding: Theme.spacingSmall
        font.pixelSize: Theme.fontSmall
        Accessible.description: value
        contentItem: Item {
            KitLabel {
                anchors.left: parent.left
                anchors.right: unitLabel.left
                anchors.rightMargin: Theme.spacingTiny
                anchors.verticalCenter: parent.verticalCenter
                color: Theme.text
                font.pixelSize: selector.font.pixelSize
                text: selector.value
            }
            KitLabel {
                id: unitLabel
                anchors.right: arrow.left
                anchors.rightMargin: selector.unit !== "" ? Theme.spacingTiny : 0
                anchors.verticalCenter: parent.verticalCenter
                color: Theme.secondaryText
                font.pixelSize: selector.font.pixelSize
                text: selector.unit
            }
            AppImage {
                id: arrow
                objectName: selector.objectName + "_arrow"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: 8
                height: 5
                name: Theme.dark ? (selector.menuOpen ? "images/darkhome_lan_down.png" : "images/darkhome_lan_up.png")
                                 : (selector.menuOpen ? "images/home_lan_down.png" : "images/home_lan_up.png")
            }
        }
    }

    component BarLabel: KitLabel {
        anchors.verticalCenter: parent.verticalCenter
        color: Theme.secondaryText
        font.pixelSize: Theme.fontSmall
    }

    Item {
        anchors.fill: parent
        anchors.leftMargin: 11
        anchors.rightMargin: 11
        anchors.bottomMargin: 8

        Row {
            id: items
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            height: 28

            Row {
                height: parent.height
                spacing: Theme.spacingSmall
                BarLabel {
                    text: qsTr("Exhibition")
                }
                SelectorBox {
                    id: lineCountBox
                    objectName: "lineCountBox"
                    anchors.verticalCenter: parent.verticalCenter
                    width: 90
                    text: qsTr("Exhibition")
                    value: HomePageController.lineCountText
                    unit: "IPs"
                    menuOpen: HomePageController.showLineCountMenu
                    Component.onCompleted: MenuOpeners.lineCountMenu = lineCountBox
                    onClicked: HomePageController.showChangNumSel()
                }
            }

            Item {
                width: Theme.spacingHuge + Theme.spacingLarge
                height: 1
            }

            Row {
                height: parent.height
                BarLabel {
                    text: qsTr("Local IP: ")
                }
                KitLabel {
                    objectName: "publicIpText"
                    anchors.verticalCenter: parent.verticalCenter
                    announced: true
                    color: Theme.text
                    font.pixelSize: Theme.fontSmall
                    text: HomePageController.publicIp
                }
            }

            Item {
                width: 16
                height: 1
            }

            KitButton {
                objectName: "checkIpButton"
                anchors.verticalCenter: parent.verticalCenter
                width: 60
                height: 28
                horizontalPadding: Theme.spacingTiny
                font.pixelSize: Theme.fontSmall
                hoverHolder: Hover.CheckButton
                text: qsTr("Check")
                onClicked: HomePageController.checkIp(true)
            }

            Item {
                width: 130
                height: 1
            }

            Row {
                height: parent.height
                spacing: Theme.spacingSmall
                BarLabel {
                    text: "LAN"
                }
                SelectorBox {
                    id: localAddressBox
                    objectName: "localAddressBox"
                    anchors.verticalCenter: parent.verticalCenter
                    width: 110
                    text: "LAN"
                    value: HomePageController.localAddress
                    menuOpen: HomePageController.showLocalAddressMenu
                    Component.onCompleted: MenuOpeners.localAddressMenu = localAddressBox
                    onClicked: HomePageController.showLocaLAN()
                }
                KitIconButton {
                    objectName: "lanHelpButton"
                    anchors.verticalCenter: parent.verticalCenter
                    padding: Theme.spacingTiny
                    iconWidth: 12
                    iconHeight: 12
                    iconName: "images/lanHelp.png"
                    text: qsTr("LAN help")
                    onClicked: FeedbackOverlay.showInfo(
                                   qsTr("Other devices in the local network can use this IP address for network proxy"))
                }
            }
        }

        KitButton {
            objectName: "countryCodeButton"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: 102
            height: 28
            horizontalPadding: Theme.spacingTiny
            font.pixelSize: Theme.fontSmall
            hoverHolder: Hover.CountryCodeButton
            text: qsTr("Country Code")
            onClicked: HomePageController.jumpBrowser(HomePageController.countryCodeLink())
        }
    }
}
