import QtQuick
import QtQuick.Templates as T
import QevS5Proxy

// What every kit control that acts when activated shares: it takes the
// keyboard focus in reading order (Tab, Shift+Tab), acts on a click, on
// Space and on Return or Enter, acts on the accessibility bus's "Press"
// action, shows the focus ring while it has focus from the keyboard, carries
// its accessible role and name (the translated `text` unless the view names
// it otherwise), and keeps the controller's hover holder it names, if any.
//
// Derived controls give it a contentItem and a background; `activated()`
// is the one signal a view handles (`clicked` follows the pointer only).
T.AbstractButton {
    id: control

    // The controller's hover holder that follows the pointer over the
    // control (Hover.ThemeButton, ...); Hover.None keeps none.
    property int hoverHolder: Hover.None
    // The corner radius the focus ring follows.
    property real ringRadius: Theme.radius

    // Pointer, keyboard or accessibility bus: the control was used.
    signal activated()

    function activate() {
        if (!enabled)
            return
        if (checkable) {
            toggle()
            toggled()
        }
        activated()
    }

    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    padding: 0
    font.pixelSize: Theme.fontSmall

    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: control.activate()

    // A click and Space are the template's own (a checkable control has
    // toggled already); Return and Enter act the same way.
    onClicked: activated()
    Keys.onReturnPressed: control.activate()
    Keys.onEnterPressed: control.activate()

    onHoveredChanged: {
        if (hoverHolder !== Hover.None)
            HomePageController.setHover(hoverHolder, hovered)
    }
    // A control that goes away under the pointer (its popup closed) leaves
    // no holder set.
    Component.onDestruction: {
        if (hoverHolder !== Hover.None && hovered)
            HomePageController.setHover(hoverHolder, false)
    }

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }

    KitFocusRing {
        control: control
        controlRadius: control.ringRadius
    }
}
