import QtQuick
import QevS5Proxy

// A text button: its translated `text` on an outlined box or on the primary
// colour.  It is at least `minimumWidth` wide and otherwise as wide as its
// text with the side padding.  A view may give it its own contentItem or
// background (a picture) and keeps the behaviour of KitButtonBase.
KitButtonBase {
    id: control

    enum Look { Outlined, Primary }
    property int look: KitButton.Outlined
    property real minimumWidth: 0

    readonly property bool primary: look === KitButton.Primary

    horizontalPadding: Theme.spacingMedium
    implicitWidth: Math.max(minimumWidth, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Theme.controlHeight
    font.pixelSize: Theme.fontBody

    contentItem: KitLabel {
        horizontalAlignment: Text.AlignHCenter
        font: control.font
        color: control.primary ? Theme.textOnPrimary : control.hovered ? Theme.primary : Theme.text
        text: control.text
    }

    background: Rectangle {
        radius: Theme.radius
        color: control.primary ? (control.hovered ? Theme.primaryHover : Theme.primary) : "transparent"
        border.width: control.primary ? 0 : 1
        border.color: control.hovered ? Theme.primary : Theme.border
    }
}
