import QtQuick
import QevS5Proxy

// The port-check tip: "Detecting, please wait..." while the check of a
// today-list line's port runs, then that the proxy works, or why the check
// failed.  Closing it ("OK" or the close icon) leaves the check running.
Item {
    id: tip
    objectName: "portCheckTip"
    signal closeRequested()

    readonly property string progressText: HomePageController.portChecking
        ? qsTr("Detecting, please wait...")
        : HomePageController.isCheckSuccess ? qsTr("The network proxy is successfully used.")
        : HomePageController.portCheckFailure !== "" ? HomePageController.portCheckFailure
        : qsTr("Detecting, please wait...")

    Component.onCompleted: HomePageController.GetHomeMeeage()

    PanelVeil {
        anchors.fill: parent
    }

    Rectangle {
        id: box
        objectName: "portCheckTipBox"
        anchors.centerIn: parent
        width: 274
        height: 146
        radius: Theme.radius
        color: Theme.pageBackground
        border.color: Theme.tipBorder

        // Taps on the box stay in it.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
        }

        KitIconButton {
            objectName: "portCheckTipClose"
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.topMargin: 3
            anchors.rightMargin: 11 - 8
            padding: 8
            iconWidth: 8
            iconHeight: 8
            iconName: Theme.dark ? "images/darkhome_invalidClose.png" : "images/home_invalidClose.png"
            text: qsTr("Close")
            onClicked: HomePageController.showTip = false
        }

        Column {
            anchors.verticalCenter: parent.verticalCenter
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.margins: 16
            spacing: Theme.spacingMedium

            KitLabel {
                objectName: "portCheckTipTitle"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                announced: true
                font.pixelSize: Theme.fontSmall
                font.weight: Font.Bold
                text: qsTr("Tips")
            }
            KitLabel {
                objectName: "portCheckTipText"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                announced: true
                font.pixelSize: Theme.fontSmall
                text: tip.progressText
            }
            KitButton {
                objectName: "portCheckTipOk"
                anchors.horizontalCenter: parent.horizontalCenter
                width: 242
                height: 36
                look: KitButton.Primary
                font.weight: Font.Bold
                text: "OK"
                onClicked: HomePageController.showTip = false
            }
        }
    }
}
