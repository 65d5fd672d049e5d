import QtQuick
import QevS5Proxy

// Renders the modal dialogs of DialogStack, bottom first.  Each dialog lays
// a veil over the window that takes the pointer, and centres its view; a tap
// on the veil closes the topmost dialog.
Item {
    id: host
    objectName: "dialogHost"
    z: 900

    Repeater {
        model: DialogStack.dialogs
        delegate: Item {
            anchors.fill: parent
            z: index

            Rectangle {
                anchors.fill: parent
                color: "#80000000"
                MouseArea {
                    anchors.fill: parent
                    acceptedButtons: Qt.AllButtons
                    hoverEnabled: true
                    onWheel: wheel => wheel.accepted = true
                    // A tap outside the dialog closes it.
                    onClicked: DialogStack.closeTop()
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
        }
    }
}
