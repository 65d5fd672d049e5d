import QtQuick
import QevS5Proxy

// Renders the modal dialogs of DialogStack, bottom first.  Each dialog lays
// a veil over the window that takes the pointer, and centres its view; a tap
// on the veil, Escape, or the view's `closeRequested` closes the topmost
// dialog (one opened with DialogStack.openFixed only the last).  A dialog
// takes the keyboard focus on its first control and gives it back to where
// it was when it closes.
Item {
    id: host
    objectName: "dialogHost"
    z: 900

    Repeater {
        model: DialogStack.dialogs
        delegate: Item {
            id: dialog
            anchors.fill: parent
            z: index

            // Where the focus was when the dialog opened.
            property Item focusBefore: null
            property bool focusBeforeVisible: false

            Component.onCompleted: {
                focusBefore = Window.activeFocusItem
                focusBeforeVisible = focusBefore !== null && focusBefore.visualFocus === true
                Qt.callLater(() => KitFocus.focusFirst(dialogView.item, dialog.focusBeforeVisible))
            }
            Component.onDestruction: {
                if (focusBefore)
                    focusBefore.forceActiveFocus(focusBeforeVisible ? Qt.TabFocusReason : Qt.OtherFocusReason)
            }

            Rectangle {
                anchors.fill: parent
                color: Theme.dialogVeil
                MouseArea {
                    anchors.fill: parent
                    acceptedButtons: Qt.AllButtons
                    hoverEnabled: true
                    onWheel: wheel => wheel.accepted = true
                    // A tap outside the dialog closes it, unless only its
                    // own controls may.
                    onClicked: {
                        if (model.dismissible)
                            DialogStack.closeTop()
                    }
                }
            }

            // Taps inside the dialog that none of its controls takes stay in it.
            MouseArea {
                anchors.fill: dialogView
                acceptedButtons: Qt.AllButtons
            }

            Loader {
                id: dialogView
                objectName: "dialog_" + model.name
                anchors.centerIn: parent
                width: model.dialogWidth
                height: model.dialogHeight
                source: model.source
            }

            Connections {
                target: dialogView.item
                ignoreUnknownSignals: true
                function onCloseRequested() { DialogStack.closeTop() }
            }
        }
    }
}
