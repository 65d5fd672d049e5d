import QtQuick
import QevS5Proxy

// The body of a refund result dialog: the picture, the title and the line
// of a granted refund (`success`, with the balance change) or of a refused
// one, and "ok", the only control that closes the dialog.
Item {
    id: view
    property bool success: true
    // The balance change a granted refund shows, fixed at opening.
    property string balanceText: ""
    signal closeRequested()

    objectName: success ? "returnIpSuccess" : "returnIpFailed"
    implicitWidth: 300
    implicitHeight: 240

    // The drop shadow: 4 down, softened at the edges.
    Rectangle {
        x: card.x - 2
        y: card.y + 4
        width: card.width + 4
        height: card.height + 2
        radius: card.radius + 4
        color: Theme.cardShadow
        opacity: 0.6
    }
    Rectangle {
        id: card
        anchors.fill: parent
        radius: Theme.radius
        color: Theme.pageBackground

        Column {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.margins: 20
            anchors.verticalCenter: parent.verticalCenter

            AppImage {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 52
                height: 52
                name: view.success ? "images/returnIPSuccess.png" : "images/darkreturnIPFailed.png"
            }
            Item { width: 1; height: 20 }
            KitLabel {
                objectName: view.objectName + "_title"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                announced: true
                font.pixelSize: Theme.fontHeading
                text: view.success ? qsTr("Application Successful !") : qsTr("Application failed !")
            }
            Item { width: 1; height: 10 }
            // One centred line: "IPs Balance:", a gap of 4, the change.
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                visible: view.success
                spacing: 4
                KitLabel {
                    width: Math.min(implicitWidth, view.width - 40 - change.width - 4)
                    announced: true
                    text: qsTr("IPs Balance:")
                }
                KitLabel {
                    id: change
                    objectName: "returnIpSuccess_balance"
                    announced: true
                    text: view.balanceText
                }
            }
            KitLabel {
                objectName: "returnIpFailed_reason"
                width: parent.width
                visible: !view.success
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                announced: true
                text: qsTr("The IP you appealed does’t meet the refund requirements.")
            }
            Item { width: 1; height: 20 }
            KitButton {
                objectName: view.objectName + "_ok"
                width: parent.width
                height: 40
                look: KitButton.Primary
                ringRadius: Theme.radiusSmall
                font.pixelSize: Theme.fontHeading
                text: qsTr("ok")
                background: Rectangle {
                    radius: Theme.radiusSmall
                    color: parent.hovered ? Theme.primaryHover : Theme.primary
                }
                onClicked: view.closeRequested()
            }
        }
    }
}
