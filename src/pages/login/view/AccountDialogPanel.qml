import QtQuick
import QtQuick.Templates as T
import QevS5Proxy

// The panel of an account dialog: a rounded box in the theme's page colour
// with a soft shadow, the top picture across its head (when `topPicture`),
// and the close control at its top right.  The dialog's controls go inside
// in reading order; the close control comes last in the Tab order, and Tab
// and Shift+Tab go round the dialog's controls without leaving it.  The
// dialog host closes the dialog on `closeRequested`, on Escape and on a tap
// outside it.
FocusScope {
    id: panel

    default property alias content: body.data
    // The dialog's name on the accessibility bus (its title).
    property string title: ""
    property bool topPicture: true
    property real topPictureHeight: 110
    property bool bordered: false
    // Where the close picture stands: its size and its distances from the
    // top and the right edge.
    property real closeSize: 12
    property real closeTop: 14
    property real closeRight: 20

    signal closeRequested()

    Accessible.role: Accessible.Dialog
    Accessible.name: title

    // The focus as it moves: reaching the stop before the first control or
    // after the last one sends it round to the other end.
    property Item lastFocus: null

    function holds(item) {
        for (let up = item; up; up = up.parent)
            if (up === panel)
                return true
        return false
    }

    Window.onActiveFocusItemChanged: {
        const now = Window.activeFocusItem
        const from = lastFocus
        lastFocus = now
        if (now === headStop) {
            // Shift+Tab from the first control goes to the last; the focus
            // given from outside goes to the first, for the same reason (a
            // dialog opened from the keyboard shows its focus ring).
            if (holds(from))
                moveLater.start(headStop, tailStop.nextItemInFocusChain(false), Qt.BacktabFocusReason)
            else
                moveLater.start(headStop, headStop.nextItemInFocusChain(true), headStop.focusReason)
        } else if (now === tailStop) {
            moveLater.start(tailStop, headStop.nextItemInFocusChain(true), Qt.TabFocusReason)
        }
    }

    // Whether the item stands in one of the window's dialogs.
    function inDialog(item) {
        for (let up = item; up; up = up.parent)
            if (up.objectName.startsWith("dialog_"))
                return true
        return false
    }

    // The loading indicator of a request the dialog sent as it opened (the
    // registration's captcha) takes the focus while it shows and gives it
    // back to where it was before the dialog had it: the dialog takes it
    // back when no other dialog has it.
    Connections {
        target: FeedbackOverlay
        function onChanged() {
            if (!FeedbackOverlay.shown)
                takeBack.restart()
        }
    }
    Timer {
        id: takeBack
        interval: 0
        onTriggered: {
            if (!FeedbackOverlay.shown && !panel.inDialog(panel.Window.activeFocusItem))
                KitFocus.focusFirst(panel, false)
        }
    }

    // Moves the focus from a stop on once the move that reached it has ended
    // (and not when the dialog is gone by then).
    Timer {
        id: moveLater
        interval: 0
        property Item stop: null
        property Item to: null
        property int reason: Qt.OtherFocusReason
        function start(from, next, why) {
            stop = from
            to = next
            reason = why
            restart()
        }
        onTriggered: {
            if (stop && stop.activeFocus && to)
                to.forceActiveFocus(reason)
        }
    }

    // The two stops take the focus only on its way round.
    T.Control {
        id: headStop
        focusPolicy: Qt.TabFocus
        Accessible.ignored: true
    }

    // The soft shadow: two faint boxes under the panel.
    Rectangle {
        anchors.fill: parent
        anchors.margins: -3
        anchors.topMargin: -1
        anchors.bottomMargin: -6
        radius: Theme.radius + 3
        color: Theme.shadow
        opacity: 0.35
    }
    Rectangle {
        anchors.fill: parent
        anchors.margins: -1
        anchors.bottomMargin: -3
        radius: Theme.radius + 1
        color: Theme.shadow
        opacity: 0.6
    }

    Rectangle {
        anchors.fill: parent
        radius: Theme.radius
        color: Theme.pageBackground
        border.width: panel.bordered ? 1 : 0
        border.color: Theme.border
    }

    AppImage {
        visible: panel.topPicture
        width: parent.width
        height: panel.topPictureHeight
        fillMode: Image.Stretch
        name: "images/XXXTopmaskgroup.png"
    }

    Item {
        id: body
        anchors.fill: parent
    }

    KitIconButton {
        id: closeControl
        objectName: panel.objectName + "_close"
        // A wider area for the pointer than the picture itself.
        padding: 4
        anchors.top: parent.top
        anchors.topMargin: panel.closeTop - padding
        anchors.right: parent.right
        anchors.rightMargin: panel.closeRight - padding
        iconWidth: panel.closeSize
        iconHeight: panel.closeSize
        iconName: Theme.dark ? "images/darkPortForwardList_close.png" : "images/PortForwardList_close.png"
        text: qsTr("Close")
        onClicked: panel.closeRequested()
    }

    T.Control {
        id: tailStop
        focusPolicy: Qt.TabFocus
        Accessible.ignored: true
    }
}
