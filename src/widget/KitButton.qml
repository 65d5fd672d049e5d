import QtQuick
import QtQuick.Templates as T
import QevS5Proxy

// A text button: its translated `text` on an outlined box or on the primary
// colour.  It is at least `minimumWidth` wide and otherwise as wide as its
// text with the side padding.  A view may give it its own contentItem (a
// row of texts and pictures) or background (a picture); it stays a push
// button named by `text` on the accessibility bus.
T.Button {
    id: control

    enum Look { Outlined, Primary }
    property int look: KitButton.Outlined
    property real minimumWidth: 0
    property alias hoverHolder: support.hoverHolder
    property alias ringRadius: support.ringRadius

    readonly property bool primary: look === KitButton.Primary

    // Acts as a click does; nothing while the button is disabled.
    function activate() { support.activate() }

    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    horizontalPadding: Theme.spacingMedium
    verticalPadding: 0
    implicitWidth: Math.max(minimumWidth, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Theme.controlHeight
    font.pixelSize: Theme.fontBody
    Keys.forwardTo: support
    Accessible.name: text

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

    KitControlSupport {
        id: support
    }
}
