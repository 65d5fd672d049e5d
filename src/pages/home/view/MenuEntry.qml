import QtQuick
import QevS5Proxy

// One entry of a small menu; the entry under the pointer is highlighted.
Rectangle {
    id: entry
    property string text: ""
    readonly property alias hovered: area.containsMouse
    signal picked()

    radius: 4
    color: area.containsMouse ? theme.menuHover : "transparent"

    ThemePalette { id: theme }

    Text {
        anchors.centerIn: parent
        width: parent.width - 12
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight
        color: area.containsMouse ? theme.primary : theme.text
        font.pixelSize: 13
        textFormat: Text.PlainText
        text: entry.text
    }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: entry.picked()
    }
}
