import QtQuick
import QevS5Proxy

// The favourite remark editor over the panel veil: one field with the
// favourite's remark, "Confirm" to save it at the service and "Cancel" (or
// the close icon) to leave it.  Every edit of the field is the remark to
// save; an emptied field saves an empty remark.  Confirm closes the editor
// at once: the favourites list shows the new remark when the service has
// taken it.
Item {
    id: editor
    objectName: "homeNoteview"

    signal closeRequested()

    // The field takes the focus as the editor opens.
    readonly property Item initialFocus: field

    PanelVeil {
        anchors.fill: parent
    }

    Rectangle {
        id: panel
        objectName: "notePanel"
        anchors.centerIn: parent
        width: 274
        height: 165
        radius: Theme.radius
        color: Theme.pageBackground
        border.color: Theme.tipBorder

        Accessible.role: Accessible.Dialog
        Accessible.name: title.text

        // Taps on the panel stay in it.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
        }

        KitIconButton {
            id: close
            objectName: "noteClose"
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.topMargin: 3
            anchors.rightMargin: 11 - padding
            padding: 8
            iconWidth: 8
            iconHeight: 8
            iconName: Theme.dark ? "images/darkhome_invalidClose.png" : "images/home_invalidClose.png"
            text: qsTr("Close")
            onClicked: HomePageController.showNote = false
        }

        Column {
            anchors.verticalCenter: parent.verticalCenter
            x: 16
            width: parent.width - 2 * x
            spacing: Theme.spacingMedium

            KitLabel {
                id: title
                objectName: "noteTitle"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                announced: true
                font.pixelSize: Theme.fontSmall
                font.bold: true
                text: qsTr("Tips")
            }

            KitTextField {
                id: field
                objectName: "noteField"
                width: 242
                height: 36
                placeholderText: qsTr("Please enter remarks")
                text: HomePageController.settingViewModel.remarkController
                onEdited: (text) => {
                    HomePageController.settingViewModel.remarkController = text
                    HomePageController.noteRemark = text
                }
            }

            Row {
                spacing: 10

                KitButton {
                    objectName: "noteConfirm"
                    width: 116
                    height: 36
                    look: KitButton.Primary
                    font.bold: true
                    font.pixelSize: Theme.fontBody
                    text: qsTr("Confirm")
                    onClicked: {
                        const c = HomePageController
                        c.MianaddCollectRemarkRequest(c.noteIp, c.noteRemark, c.noteSn, c.noteServer, c.noteCountry,
                                                      c.noteState, c.noteCity, c.notePostal, c.noteBindTime)
                        c.showNote = false
                    }
                }
                KitButton {
                    id: cancel
                    objectName: "noteCancel"
                    width: 116
                    height: 36
                    font.bold: true
                    font.pixelSize: Theme.fontBody
                    text: qsTr("Cancel")
                    onClicked: HomePageController.showNote = false
                }
            }
        }
    }
}
