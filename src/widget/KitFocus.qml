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
}
