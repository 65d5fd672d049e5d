import QtQuick
import QevS5Proxy

// A layer of a full-window stack that opens at the control it belongs to
// (a menu below its box, a panel under its button), so it stays at that
// control when the window is resized or maximised.  It is built while
// `shown` holds and is gone while it does not.
//
// `place(r, size)` gives the layer's top-left corner from `r`, the opener's
// rectangle in the layer's parent, and the size of the built layer.  While
// no opener is in the window the layer stands at (fallbackX, fallbackY).
//
// Opened from the keyboard, the layer takes the focus on its first control;
// closed while the focus was in it, it gives the focus back to the opener.
Loader {
    id: layer

    property bool shown: false
    property Item opener: null
    property var place: (r, size) => Qt.point(r.x, r.y + r.height)
    property real fallbackX: 0
    property real fallbackY: 0

    property point placed: Qt.point(fallbackX, fallbackY)
    property bool openedFromKeyboard: false

    function reposition() {
        if (!opener || !parent || !item) {
            placed = Qt.point(fallbackX, fallbackY)
            return
        }
        const corner = opener.mapToItem(parent, 0, 0)
        placed = place(Qt.rect(corner.x, corner.y, opener.width, opener.height),
                       Qt.size(item.width, item.height))
    }

    // The focus is nowhere in the window, or left on the layer itself: it
    // was in the layer's item, which is gone.
    function focusLost() {
        const focused = Window.activeFocusItem
        return focused === null || focused === Window.contentItem || focused === layer
    }

    x: placed.x
    y: placed.y
    active: shown

    // The opener still has the focus when the layer has just been built.
    onLoaded: {
        reposition()
        openedFromKeyboard = opener !== null && opener.visualFocus === true
        if (openedFromKeyboard)
            KitFocus.focusFirst(item, true)
    }
    onActiveChanged: {
        if (active)
            return
        if (openedFromKeyboard && opener && focusLost())
            opener.forceActiveFocus(Qt.TabFocusReason)
        openedFromKeyboard = false
    }
    onFallbackXChanged: reposition()
    onFallbackYChanged: reposition()
    onOpenerChanged: reposition()

    Connections {
        target: layer.item
        function onWidthChanged() { layer.reposition() }
        function onHeightChanged() { layer.reposition() }
    }
    // Whatever moves the opener (a window resized or maximised, a layout
    // around it that follows a text's width) shows in the next frame.
    Connections {
        target: layer.active ? layer.Window.window : null
        function onAfterAnimating() { layer.reposition() }
    }
}
