import QtQuick
import QevS5Proxy

// One row of the port menus: a left-aligned text, optionally followed by a
// small arrow at the right end; the row under the pointer is highlighted.
// A dimmed row (a port already in use) can still be picked.
Rectangle {
    id: row
    property string text: ""
    property int fontSize: 13
    property bool arrow: false
    property bool dimmed: false
    readonly property alias hovered: area.containsMouse
    signal picked()

    implicitWidth: label.implicitWidth + 16 + (arrow ? 40 : 16)
    radius: 4
    color: area.containsMouse ? theme.menuHover : "transparent"

    ThemePalette { id: theme }

    Text {
        id: label
        objectName: row.objectName + "_text"
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.right: parent.right
        anchors.rightMargin: row.arrow ? 40 : 16
        anchors.verticalCenter: parent.verticalCenter
        elide: Text.ElideRight
        color: area.containsMouse ? theme.primary : row.dimmed ? theme.secondaryText : theme.text
        font.pixelSize: row.fontSize
        textFormat: Text.PlainText
        text: row.text
    }

    AppImage {
        objectName: row.objectName + "_arrow"
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        visible: row.arrow
        width: 5
        height: 10
        name: theme.dark ? "images/darkhomevit.png" : "images/homevit.png"
    }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: row.picked()
    }
}
