import QtQuick
import QevS5Proxy

// What every kit control that acts when used shares, added to the control
// as its child (`KitControlSupport { id: support }` with
// `Keys.forwardTo: support` on the control): Return and Enter act as Space
// and a click do (the control's `clicked`, after `toggled` for a checkable
// one), so does the accessibility bus's "Press" action; the focus ring shows
// while the control has focus from the keyboard; the pointer shows a hand;
// and the controller's hover holder named by `hoverHolder` follows the
// pointer over the control.
//
// The control itself is a QtQuick.Templates control: it takes the keyboard
// focus in reading order (Tab, Shift+Tab), acts on Space, and carries the
// accessible role of its template and its `text` as accessible name.
Item {
    id: support

    // The control it serves: its parent.
    readonly property Item control: parent
    // Hover.ThemeButton, ...; Hover.None keeps none.
    property int hoverHolder: Hover.None
    // The control's corner radius, which the focus ring follows.
    property real ringRadius: Theme.radius

    function activate() {
        if (!control.enabled)
            return
        if (control.checkable) {
            control.toggle()
            control.toggled()
        }
        control.clicked()
    }

    anchors.fill: parent
    z: 100

    Keys.onReturnPressed: activate()
    Keys.onEnterPressed: activate()

    Connections {
        target: support.control
        function onHoveredChanged() {
            if (support.hoverHolder !== Hover.None)
                HomePageController.setHover(support.hoverHolder, support.control.hovered)
        }
    }
    // The template's own "Press" action does nothing.
    Connections {
        target: support.control.Accessible
        function onPressAction() { support.activate() }
    }
    // A control that goes away under the pointer (its popup closed) leaves
    // no holder set.
    Component.onDestruction: {
        if (hoverHolder !== Hover.None && control && control.hovered)
            HomePageController.setHover(hoverHolder, false)
    }

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }

    KitFocusRing {
        control: support.control
        controlRadius: support.ringRadius
    }
}
