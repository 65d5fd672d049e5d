pragma Singleton
import QtQuick

// Keyboard focus moves shared by the layers and dialogs that open over the
// window.
QtObject {
    // The first control of `container` in reading order (Tab order), or
    // null when it holds none.
    function firstControl(container) {
        const first = container ? container.nextItemInFocusChain(true) : null
        for (let up = first; up; up = up.parent)
            if (up === container)
                return first
        return null
    }

    // Gives the focus to the first control of `container`; `fromKeyboard`
    // shows its focus ring.  False when it holds no control.
    function focusFirst(container, fromKeyboard) {
        const first = firstControl(container)
        if (first)
            first.forceActiveFocus(fromKeyboard ? Qt.TabFocusReason : Qt.OtherFocusReason)
        return first !== null
    }

    // Whether `item` can take the keyboard focus: it is still there, shown
    // and enabled.
    function canTake(item) {
        return item !== null && item !== undefined && item.visible && item.enabled
    }

    // Gives the focus back to `item`, where it was before a layer or dialog
    // took it; `fromKeyboard` shows its focus ring.  When that item is gone,
    // hidden or disabled by now (a button that the closing action hid), the
    // focus goes to the first control of `content`, the window's content (its
    // first page tab), and never stays on what cannot be seen.
    function giveBack(item, fromKeyboard, content) {
        if (canTake(item))
            item.forceActiveFocus(fromKeyboard ? Qt.TabFocusReason : Qt.OtherFocusReason)
        else
            focusFirst(content, fromKeyboard)
    }
}
