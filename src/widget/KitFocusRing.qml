import QtQuick
import QevS5Proxy

// The focus ring of a kit control: a line just outside the control, shown
// while the control has the keyboard focus it was given from the keyboard
// (Tab, Shift+Tab, a shortcut), not after a click.  Its parent covers the
// control (KitControlSupport, a field's background).
Rectangle {
    id: ring
    // The control whose focus the ring shows.
    property Item control: parent
    // The control's corner radius; the ring follows it at its distance.
    property real controlRadius: Theme.radius
    // Whether the ring shows: while the control has focus from the keyboard.
    property bool shown: control !== null && control.visualFocus === true

    readonly property real distance: Theme.focusRingGap + Theme.focusRingWidth

    objectName: control ? control.objectName + "_focusRing" : "focusRing"
    x: -distance
    y: -distance
    width: control ? control.width + 2 * distance : 0
    height: control ? control.height + 2 * distance : 0
    z: 100
    radius: controlRadius > 0 ? controlRadius + distance : 0
    color: "transparent"
    border.width: Theme.focusRingWidth
    border.color: Theme.focusRing
    visible: shown
}
