import QtQuick
import QevS5Proxy

// The feedback dialog: name, e-mail and a detailed description, sent with
// "Submit", which is disabled while a sending is under way.  The form is
// the controller's FeedbackViewModel; its texts stay between openings.
AccountDialogPanel {
    id: dialog
    objectName: "feedbackView"
    title: qsTr("Feedback")
    bordered: true
    closeSize: 12
    closeTop: 15 + 4
    closeRight: 15

    readonly property FeedbackViewModel form: HomePageController.feedbackViewModel

    // The head: badge, title, divider and the introduction.
    Item {
        id: head
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 15
        height: 110 - 15

        Row {
            id: titleRow
            spacing: Theme.spacingMedium
            height: 20

            Rectangle {
                width: 20
                height: 20
                radius: 10
                color: Theme.pictureBadge

                AppImage {
                    anchors.centerIn: parent
                    width: 10
                    height: 10
                    name: "images/XXXfeedbackmessage.png"
                }
            }
            KitLabel {
                anchors.verticalCenter: parent.verticalCenter
                font.pixelSize: Theme.fontLarge
                font.bold: true
                announced: true
                text: qsTr("Feedback")
            }
        }

        Rectangle {
            id: rule
            anchors.top: titleRow.bottom
            anchors.topMargin: 20
            width: parent.width
            height: 1
            color: Theme.divider
        }

        KitLabel {
            anchors.top: rule.bottom
            anchors.topMargin: 11
            width: parent.width
            wrapMode: Text.WordWrap
            maximumLineCount: 3
            verticalAlignment: Text.AlignTop
            color: Theme.secondaryText
            font.pixelSize: Theme.fontCaption
            announced: true
            text: qsTr("wed")
        }
    }

    Column {
        anchors.top: parent.top
        anchors.topMargin: 110 + 10
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 15
        anchors.rightMargin: 15

        KitLabel {
            width: parent.width
            text: qsTr("Name")
        }
        Item { width: 1; height: 10 }
        KitTextField {
            objectName: "feedbackName"
            width: parent.width
            height: 36
            label: qsTr("Name")
            placeholderText: qsTr("Enter")
            text: dialog.form.nameController
            onEdited: text => dialog.form.nameController = text
        }

        Item { width: 1; height: Theme.spacingLarge }

        KitLabel {
            width: parent.width
            text: qsTr("Email")
        }
        Item { width: 1; height: 10 }
        KitTextField {
            objectName: "feedbackEmail"
            width: parent.width
            height: 36
            label: qsTr("Email")
            placeholderText: qsTr("Enter")
            text: dialog.form.feedbackEmailController
            onEdited: text => dialog.form.feedbackEmailController = text
        }

        Item { width: 1; height: Theme.spacingLarge }

        KitLabel {
            width: parent.width
            text: qsTr("Detailed description")
        }
        Item { width: 1; height: 10 }
        KitTextArea {
            objectName: "feedbackDescription"
            width: parent.width
            height: 108
            label: qsTr("Detailed description")
            placeholderText: qsTr("Please write down your problems and suggestions for this product...")
            text: dialog.form.descriptionController
            onEdited: text => dialog.form.descriptionController = text
        }

        Item { width: 1; height: Theme.spacingLarge }

        KitButton {
            objectName: "feedbackSubmit"
            width: parent.width
            height: 36
            look: KitButton.Primary
            enabled: !dialog.form.feedbackPending
            opacity: enabled ? 1 : 0.6
            font.bold: true
            text: qsTr("Submit")
            onClicked: dialog.form.feedback()
        }
    }
}
