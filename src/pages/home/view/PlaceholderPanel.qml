import QtQuick
import QevS5Proxy

// Stands in for a panel whose view the client does not have yet: its name
// on a box with a close control, over the panel veil when `veiled`.
Item {
    id: panel
    property string name: ""
    property bool veiled: true
    signal closeRequested()

    ThemePalette { id: theme }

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
        radius: 8
        color: theme.pageBackground
        border.color: theme.border

        // Taps on the box stay in it.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
        }

        Text {
            anchors.centerIn: parent
            color: theme.dimText
            font.pixelSize: 14
            textFormat: Text.PlainText
            text: panel.name
        }

        AppImage {
            objectName: "placeholderClose"
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.margins: 16
            width: 10
            height: 10
            name: theme.dark ? "images/darkPortForwardList_close.png" : "images/PortForwardList_close.png"

            MouseArea {
                anchors.fill: parent
                anchors.margins: -8
                cursorShape: Qt.PointingHandCursor
                onClicked: panel.closeRequested()
            }
        }
    }
}
