import QtQuick
import QtQuick.Controls
import QevS5Proxy

// The partners along the window's right edge: one picture each, which opens
// the partner's page in the browser.  Opened with no partner held, it
// fetches them again.
Rectangle {
    id: partners
    objectName: "homePartnerView"
    color: Theme.pageBackground

    signal closeRequested()

    Accessible.role: Accessible.Pane
    Accessible.name: title.text

    Component.onCompleted: {
        HomePageController.partnerPanelShown()
        Qt.callLater(() => KitFocus.focusFirst(partners, false))
    }

    // A soft shadow along the left edge in the light theme.
    Rectangle {
        objectName: "partnerShadow"
        visible: !Theme.dark
        anchors.right: parent.left
        width: 14
        height: parent.height
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: "transparent" }
            GradientStop { position: 1; color: Theme.shadow }
        }
    }

    // Taps on the panel stay in it.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onWheel: wheel => wheel.accepted = true
    }

    KitLabel {
        id: title
        objectName: "partnerTitle"
        x: 20
        width: 300
        height: 65
        announced: true
        font.pixelSize: Theme.fontLarge
        font.weight: Font.Medium
        // The same in every language.
        text: "Partner"
    }

    KitIconButton {
        id: close
        objectName: "partnerClose"
        // Tab stays in the panel: back from here to the last partner.
        KeyNavigation.backtab: list.count > 0 && list.itemAtIndex(list.count - 1)
                               ? list.itemAtIndex(list.count - 1).card : null
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: title.verticalCenter
        padding: 6
        iconWidth: 8
        iconHeight: 8
        iconName: Theme.dark ? "images/darkhome_invalidClose.png" : "images/home_invalidClose.png"
        text: qsTr("Close")
        onClicked: HomePageController.showPartners = false
    }

    ListView {
        id: list
        objectName: "partnerList"
        y: 65
        width: 600
        height: Math.min(655, parent.height - y)
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: HomePageController.partnerList
        // Every partner's row stays built, so that Tab reaches them all.
        cacheBuffer: Math.max(0, count * 120)

        ScrollBar.vertical: ScrollBar {
            policy: list.contentHeight > list.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
        }

        delegate: Item {
            id: row
            required property int index
            required property var model
            width: ListView.view.width
            height: 120
            readonly property alias card: card

            KitButton {
                id: card
                objectName: "partnerItem_" + row.index
                anchors.centerIn: parent
                width: 560
                height: 110
                horizontalPadding: 0
                ringRadius: Theme.radius
                text: row.model.name !== undefined && row.model.name !== null && row.model.name !== ""
                      ? row.model.name : "Partner " + (row.index + 1)
                // The picture's loading state, for whoever waits for it.
                readonly property alias status: picture.status
                KeyNavigation.tab: row.index === list.count - 1 ? close : null
                onActiveFocusChanged: if (activeFocus) list.positionViewAtIndex(row.index, ListView.Contain)
                onClicked: HomePageController.jumpBrowser(row.model.jump_url !== undefined
                                                          && row.model.jump_url !== null ? row.model.jump_url : "")

                background: Rectangle {
                    radius: Theme.radius
                    color: Theme.field
                    border.width: card.hovered ? 1 : 0
                    border.color: Theme.primary
                }
                contentItem: Image {
                    id: picture
                    objectName: "partnerPicture_" + row.index
                    fillMode: Image.PreserveAspectFit
                    asynchronous: true
                    source: ViewHelpers.webAddress(row.model.img !== undefined && row.model.img !== null
                                                   ? row.model.img : "")
                }
            }
        }
    }
}
