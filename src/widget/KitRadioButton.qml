import QtQuick
import QtQuick.Templates as T
import QevS5Proxy

// A radio button of a choice the view holds: a round mark and its `text`.
// `checked` follows the view's binding (the holder of the choice); a click,
// Space and Return only emit `clicked()`, and the view writes its holder,
// so the mark never leaves what the holder says.  `scale` draws it smaller
// or larger without changing its place in the layout.
T.RadioButton {
    id: control

    property real markSize: 16
    property alias hoverHolder: support.hoverHolder

    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    checkable: false
    autoExclusive: false
    padding: 0
    spacing: 6
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: Math.max(markSize, implicitContentHeight) + topPadding + bottomPadding
    font.pixelSize: Theme.fontSmall
    Keys.forwardTo: support
    Accessible.name: text
    Accessible.checkable: true
    Accessible.checked: checked

    indicator: null
    contentItem: Row {
        spacing: control.spacing
        Rectangle {
            objectName: control.objectName + "_mark"
            anchors.verticalCenter: parent.verticalCenter
            width: control.markSize
            height: control.markSize
            radius: width / 2
            color: Theme.pageBackground
            border.width: 1
            border.color: control.checked || control.hovered ? Theme.primary : Theme.dimText

            Rectangle {
                anchors.centerIn: parent
                width: parent.width / 2
                height: width
                radius: width / 2
                color: Theme.primary
                visible: control.checked
            }
        }
        KitLabel {
            anchors.verticalCenter: parent.verticalCenter
            visible: text !== ""
            color: Theme.text
            font.pixelSize: control.font.pixelSize
            text: control.text
        }
    }

    KitControlSupport {
        id: support
        ringRadius: Theme.radiusSmall
    }
}
