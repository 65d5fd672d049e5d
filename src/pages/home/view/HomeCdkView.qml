import QtQuick
import QevS5Proxy

// The gift-code dialog: one field for the code and "Confirm", which is
// disabled while an exchange is under way; Return in the field does what
// "Confirm" does.  The opener empties the field.
AccountDialogPanel {
    id: dialog
    objectName: "cdkView"
    title: qsTr("Redeem Cdkey")
    topPicture: false
    bordered: true
    closeSize: 8
    closeTop: 14
    closeRight: 20

    Column {
        anchors.top: parent.top
        anchors.topMargin: 14 + 8 + 5
        anchors.horizontalCenter: parent.horizontalCenter
        width: 242

        KitLabel {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: Theme.fontLarge
            font.bold: true
            announced: true
            text: qsTr("Redeem Cdkey")
        }

        Item { width: 1; height: 20 }

        KitTextField {
            objectName: "cdkCode"
            width: parent.width
            submitButton: confirm
            height: 36
            leftPadding: 14
            rightPadding: 14
            font.pixelSize: Theme.fontLarge
            placeholderText: qsTr("please enter the Cdkey redeem code")
            text: HomePageController.cdkController
            onEdited: text => HomePageController.cdkController = text
        }

        Item { width: 1; height: Theme.spacingMedium }

        KitButton {
            id: confirm
            objectName: "cdkConfirm"
            width: parent.width
            height: 36
            look: KitButton.Primary
            enabled: !HomePageController.cdkPending
            opacity: enabled ? 1 : 0.6
            text: qsTr("Confirm")
            onClicked: HomePageController.exchangeCdk()

            // One line whose font shrinks until the label fits.
            contentItem: KitLabel {
                horizontalAlignment: Text.AlignHCenter
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: Theme.fontMinimum
                font.pixelSize: Theme.fontBody
                color: Theme.textOnPrimary
                text: confirm.text
            }
        }
    }
}
