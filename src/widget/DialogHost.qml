import QtQuick
import QevS5Proxy

// Renders the modal dialogs of DialogStack, bottom first.  Each dialog lays
// a veil over the window that takes the pointer, and centres its view.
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
                }
            }

            Loader {
                objectName: "dialog_" + model.name
                anchors.centerIn: parent
                width: model.dialogWidth
                height: model.dialogHeight
                source: model.source
            }
        }
    }
}
