import QtQuick
import QevS5Proxy

// The batch-forward confirmation over the panel veil: how many IPs binding
// the local port range consumes, "Confirm" to bind it and "Cancel".  Each
// showing reloads the service messages.
Item {
    id: tip
    objectName: "homeGrouptipview"

    signal closeRequested()

    Component.onCompleted: HomePageController.GetHomeMeeage()

    PanelVeil {
        anchors.fill: parent
    }

    Rectangle {
        id: panel
        objectName: "batchPanel"
        anchors.centerIn: parent
        width: 274
        height: 180
        radius: Theme.radius
        color: Theme.pageBackground

        Accessible.role: Accessible.Dialog
        Accessible.name: title.text

        // Taps on the panel stay in it.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
        }

        KitIconButton {
            id: close
            objectName: "batchClose"
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.topMargin: 5
            anchors.rightMargin: 5
            padding: 6
            iconWidth: 8
            iconHeight: 8
            iconName: Theme.dark ? "images/darkhome_invalidClose.png" : "images/home_invalidClose.png"
            text: qsTr("Close")
            onClicked: HomePageController.showBatchForwardTip = false
        }

        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width
            spacing: Theme.spacingSmall

            KitLabel {
                id: title
                objectName: "batchTitle"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                announced: true
                font.pixelSize: Theme.fontSmall
                font.bold: true
                text: qsTr("Tips")
            }

            Column {
                x: 28
                width: parent.width - 2 * x
                spacing: Theme.spacingTiny

                KitLabel {
                    objectName: "batchLine1"
                    width: parent.width
                    announced: true
                    color: Theme.secondaryText
                    font.pixelSize: Theme.fontSmall
                    text: qsTr("The number of IPs that need to be")
                }
                Row {
                    spacing: 10
                    KitLabel {
                        id: consumed
                        objectName: "batchLine2"
                        announced: true
                        color: Theme.secondaryText
                        font.pixelSize: Theme.fontSmall
                        text: qsTr("consumed is")
                    }
                    KitLabel {
                        objectName: "batchCount"
                        anchors.verticalCenter: consumed.verticalCenter
                        announced: true
                        color: Theme.primary
                        font.pixelSize: Theme.fontSmall
                        font.bold: true
                        text: HomePageController.batchPortCountText
                    }
                }
                KitLabel {
                    objectName: "batchLine3"
                    width: parent.width
                    announced: true
                    color: Theme.secondaryText
                    font.pixelSize: Theme.fontSmall
                    text: qsTr("Do you want to continue?")
                }
            }

            Item {
                width: 1
                height: Theme.spacingTiny
            }

            Row {
                x: 16
                spacing: 10

                KitButton {
                    objectName: "batchConfirm"
                    width: 116
                    height: 36
                    look: KitButton.Primary
                    font.bold: true
                    font.pixelSize: Theme.fontBody
                    text: qsTr("Confirm")
                    onClicked: HomePageController.confirmBatchForward()
                }
                KitButton {
                    id: cancel
                    objectName: "batchCancel"
                    width: 116
                    height: 36
                    font.bold: true
                    font.pixelSize: Theme.fontBody
                    text: qsTr("Cancel")
                    onClicked: HomePageController.showBatchForwardTip = false
                }
            }
        }
    }
}
