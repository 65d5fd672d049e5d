import QtQuick
import QevS5Proxy

// The keyboard of a layer that veils the window (a panel, a dialog), placed
// in the layer over its whole area.  While the layer's view `content` is
// there, the page under the layer takes no key and Tab and Shift+Tab go
// round among the layer's controls (KitCover).  As the view comes, its first
// control (or the control its `initialFocus` names) takes the focus, with
// the focus ring when the opener had the focus from the keyboard (unless a
// modal layer over this one holds the focus); as it goes, the focus goes back where it was
// before, or to the window's first page tab when that control is gone.
KitCover {
    id: modal

    property Item content: null
    readonly property bool open: content !== null

    // Where the focus was when the layer opened (null once that item is
    // gone), and whether anything had it.
    property Item focusBefore: null
    property bool focusBeforeVisible: false
    property bool hadFocusBefore: false
    property bool holding: false
    property Item windowContent: null

    modal: true
    active: open

    function focused() {
        return Window.activeFocusItem
    }

    function take() {
        windowContent = Window.contentItem
        const before = focused()
        hadFocusBefore = before !== null
        focusBefore = before
        focusBeforeVisible = focusBefore !== null && focusBefore.visualFocus === true
        holding = true
        Qt.callLater(() => {
            // The layer takes the focus unless a modal layer over it holds
            // it.
            const now = modal.focused()
            if (!modal.content || (now !== null && modal.heldAbove(now)))
                return
            const first = modal.content.initialFocus
            if (first)
                first.forceActiveFocus(modal.focusBeforeVisible ? Qt.TabFocusReason : Qt.OtherFocusReason)
            else
                KitFocus.focusFirst(modal.content, modal.focusBeforeVisible)
        })
    }

    // Gives the focus back, unless a layer above has taken it meanwhile.
    function release() {
        if (!holding)
            return
        holding = false
        const now = focused()
        const lost = now === null || now === windowContent || modal.holds(now)
        if (hadFocusBefore && lost)
            KitFocus.giveBack(focusBefore, focusBeforeVisible, windowContent)
    }

    onOpenChanged: open ? take() : release()
    Component.onCompleted: if (open) take()
    Component.onDestruction: release()
}
