import QtQuick
import QevS5Proxy

// Stands in for a panel or a dialog whose view the client does not have
// yet: its name on a box with a close control, over the panel veil when
// `veiled` (a panel of the home page), else filling its place (a dialog, the
// partner panel).  The layer or dialog host that shows it closes it on
// `closeRequested`.
Item {
    id: panel
    property string name: ""
    property bool veiled: true
    signal closeRequested()

    PanelVeil {
        anchors.fill: parent
        visible: panel.veiled
    }

    Rectangle {
        id: box
        objectName: "placeholderPanel_" + panel.name
        anchors.centerIn: panel.veiled ? parent : undefined
        anchors.fill: panel.veiled ? undefined : parent
        width: 360
        height: 200
        radius: Theme.radiusLarge
        color: Theme.pageBackground
        border.color: Theme.border

        // Taps on the box stay in it.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
        }

        KitLabel {
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.width - 2 * Theme.spacingHuge)
            announced: true
            color: Theme.dimText
            font.pixelSize: Theme.fontLarge
            text: panel.name
        }

        KitIconButton {
            objectName: "placeholderClose"
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.margins: 8
            padding: 8
            iconWidth: 10
            iconHeight: 10
            iconName: Theme.dark ? "images/darkPortForwardList_close.png" : "images/PortForwardList_close.png"
            text: qsTr("Close")
            onClicked: panel.closeRequested()
        }
    }
}
