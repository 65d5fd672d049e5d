import QtQuick
import QevS5Proxy

// The port-check result card, light in both themes: the picture, title and
// line of a working port or of a failed check (by isCheckSuccess), and
// "OK".  Shown while showPortCheckSuccess holds; "OK" and the close icon
// clear it.
Item {
    id: card
    objectName: "portCheckResult"
    signal closeRequested()

    readonly property bool success: HomePageController.isCheckSuccess

    Component.onCompleted: HomePageController.GetHomeMeeage()

    PanelVeil {
        anchors.fill: parent
    }

    Rectangle {
        objectName: "portCheckResultBox"
        anchors.centerIn: parent
        width: 274
        height: 196
        radius: Theme.radius
        color: Theme.lightCard

        // Taps on the box stay in it.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
        }

        KitIconButton {
            objectName: "portCheckResultClose"
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.topMargin: 3
            anchors.rightMargin: 3
            padding: 8
            iconWidth: 8
            iconHeight: 8
            iconName: "images/home_invalidClose.png"
            text: qsTr("Close")
            onClicked: HomePageController.showPortCheckSuccess = false
        }

        Column {
            anchors.verticalCenter: parent.verticalCenter
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.margins: 16
            spacing: Theme.spacingSmall

            AppImage {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 40
                height: 40
                name: card.success ? "images/returnIPSuccess.png" : "images/darkreturnIPFailed.png"
            }
            KitLabel {
                objectName: "portCheckResultTitle"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                announced: true
                color: Theme.lightCardText
                font.pixelSize: Theme.fontLarge
                font.weight: Font.Bold
                text: card.success ? qsTr("Application Successful !") : qsTr("Application failed !")
            }
            KitLabel {
                objectName: "portCheckResultText"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                announced: true
                color: Theme.lightCardText
                font.pixelSize: Theme.fontSmall
                text: card.success ? "IPs Balance:  100 ->101"
                                   : qsTr("The IP you appealed does’t meet the refund requirements.")
            }
            KitButton {
                objectName: "portCheckResultOk"
                anchors.horizontalCenter: parent.horizontalCenter
                width: 242
                height: 36
                look: KitButton.Primary
                font.weight: Font.Bold
                text: "OK"
                onClicked: HomePageController.showPortCheckSuccess = false
            }
        }
    }
}
