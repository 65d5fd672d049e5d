import QtQuick
import QtQuick.Templates as T
import QevS5Proxy

// The tab bar of the rotating page: the five list types, each with its
// label in the style of the theme in force and its underline, and at the
// right end "Unfavorite All Offline IP" (favourites only), "Invalid S5"
// with its badge and "Port Forward List".  A tab chooses its list type, also
// when it is the one shown (that brings back its saved filter).
Rectangle {
    id: bar
    objectName: "ispProxyListTypeWidget"
    height: 40
    color: Theme.pageBackground

    readonly property IspProxyTopNavigationViewModel tabStyles: HomePageController.ispTopNavigationViewModel
    readonly property var labels: [qsTr("Proxy List"), qsTr("Today List"), qsTr("Favorite List"), qsTr("AutoProxy"),
                                   qsTr("API Proxy")]

    Row {
        anchors.left: parent.left
        anchors.leftMargin: 13
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        spacing: 20

        Repeater {
            model: bar.tabStyles.tabs

            T.TabButton {
                id: tab
                // The selection is the page's: a click does not check the tab itself.
                checkable: false
                hoverEnabled: true
                focusPolicy: Qt.StrongFocus
                padding: 0
                font.pixelSize: Theme.fontSmall
                Keys.forwardTo: tabSupport
                Accessible.name: text

                KitControlSupport {
                    id: tabSupport
                    ringRadius: Theme.radiusSmall
                }

                required property int index
                required property var model
                readonly property int listType: model.type
                readonly property var labelStyle: Theme.dark ? model.darkLabelStyle : model.labelStyle

                objectName: "listTypeTab_" + listType
                height: parent.height
                implicitWidth: Math.max(label.implicitWidth, 30)
                text: bar.labels[index]

                Accessible.role: Accessible.PageTab
                Accessible.checkable: true
                Accessible.checked: HomePageController.ispTab === listType

                onClicked: HomePageController.ispProxyTopNavigationClick(listType, HomePageController.isDark)

                contentItem: Item {
                    KitLabel {
                        id: label
                        objectName: tab.objectName + "_label"
                        anchors.centerIn: parent
                        anchors.verticalCenterOffset: -3
                        color: tab.labelStyle.color
                        font.pixelSize: tab.labelStyle.size
                        font.weight: tab.labelStyle.weight
                        text: tab.text
                    }
                    Rectangle {
                        objectName: tab.objectName + "_underline"
                        anchors.top: label.bottom
                        anchors.topMargin: 4
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 30
                        height: 3
                        radius: 1.5
                        color: tab.model.indicatorColor
                    }
                }
            }
        }
    }

    Row {
        anchors.right: parent.right
        anchors.rightMargin: 13
        anchors.verticalCenter: parent.verticalCenter
        spacing: Theme.spacingSmall

        KitButton {
            objectName: "unfavoriteAllOfflineButton"
            visible: HomePageController.isFavoriteTab
            minimumWidth: 168
            height: 30
            font.pixelSize: Theme.fontSmall
            font.weight: Font.DemiBold
            text: qsTr("Unfavorite All Offline IP")
            onClicked: HomePageController.unfavoriteAllOffline()
            background: Rectangle {
                radius: Theme.radius
                color: Theme.field
                border.color: parent.hovered ? Theme.primary : Theme.border
            }
        }

        KitButton {
            id: invalidButton
            objectName: "invalidButton"
            height: 30
            minimumWidth: 90
            font.pixelSize: Theme.fontSmall
            text: qsTr("Invalid S5")
            Accessible.description: HomePageController.hasInvalid ? HomePageController.invalidCountText : ""
            onClicked: HomePageController.openInvalidList()
            background: Rectangle {
                radius: Theme.radius
                color: "transparent"
                border.color: HomePageController.hasInvalid
                              ? Theme.badgeBorder
                              : invalidButton.hovered ? Theme.primary : Theme.border

                // The number of bound lines that went offline.
                Rectangle {
                    objectName: "invalidBadge"
                    visible: HomePageController.hasInvalid
                    x: parent.width - width / 2 - 2
                    y: -height / 2 + 2
                    width: Math.max(17, badgeText.implicitWidth + 6)
                    height: 17
                    radius: height / 2
                    color: Theme.badgeText
                    KitLabel {
                        id: badgeText
                        anchors.centerIn: parent
                        color: Theme.textOnPrimary
                        font.pixelSize: Theme.fontCaption
                        text: HomePageController.invalidCountText
                    }
                }
            }
        }

        KitButton {
            id: portForwardButton
            objectName: "portForwardListButton"
            width: 150
            height: 30
            font.pixelSize: Theme.fontSmall
            font.weight: Font.DemiBold
            text: qsTr("Port Forward List")
            onClicked: HomePageController.openPortForwardList()
            contentItem: KitLabel {
                horizontalAlignment: Text.AlignHCenter
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: Theme.fontMinimum
                color: Theme.link
                font: portForwardButton.font
                text: portForwardButton.text
            }
            background: Rectangle {
                radius: Theme.radius
                color: portForwardButton.hovered ? Theme.field : "transparent"
                border.color: Theme.link
            }
        }
    }
}
