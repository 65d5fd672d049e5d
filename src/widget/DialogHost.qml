import QtQuick
import QevS5Proxy

// Renders the modal dialogs of DialogStack, bottom first.  Each dialog lays
// a veil over the window that takes the pointer, and centres its view; a tap
// on the veil, Escape, or the view's `closeRequested` closes the topmost
// dialog (one opened with DialogStack.openFixed only the last).  A dialog
// takes the keyboard focus on its first control, keeps Tab among its
// controls and gives the focus back to where it was when it closes, or to
// the window's first page tab when that control is gone or hidden by then
// (KitModal).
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

            // The keyboard stays in the dialog; the focus comes back to
            // where it was when it closes, or to the window's content when
            // that control went away with what the dialog did (the top
            // bar's "Log In" after a sign-in).
            KitModal {
                anchors.fill: parent
                content: dialogView.item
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
