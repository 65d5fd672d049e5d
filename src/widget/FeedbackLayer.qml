import QtQuick
import QevS5Proxy

// Draws the global feedback overlay: the loading indicator or a toast on a
// rounded box.  While shown it takes every pointer event and the keyboard,
// so the window below cannot be used, and a tap does not dismiss it; the
// keyboard focus goes back where it was when it hides, and a hidden layer
// never keeps it.
FocusScope {
    id: layer
    objectName: "feedbackLayer"
    visible: FeedbackOverlay.shown
    z: 1000

    // Where the focus was when the layer showed; kept after it hides, for
    // a dialog that opened over the layer and gives the focus back to it.
    property Item focusBefore: null
    property int focusBeforeReason: Qt.OtherFocusReason

    onVisibleChanged: {
        if (visible) {
            const focused = Window.activeFocusItem
            focusBefore = focused === layer ? null : focused
            focusBeforeReason = focusBefore && focusBefore.visualFocus === true ? Qt.TabFocusReason
                                                                              : Qt.OtherFocusReason
            layer.forceActiveFocus()
        } else if (activeFocus) {
            handBack()
        } else {
            // Another control took the focus while the layer showed (a
            // dialog opened over it): it keeps it.
            layer.focus = false
        }
    }
    // A hidden layer never holds the focus, also when it is handed the
    // focus (by a dialog that opened while it showed): it passes it on.
    onActiveFocusChanged: {
        if (activeFocus && !visible)
            handBack()
    }

    // The focus back where it was before the layer showed, or to the
    // window's first page tab when that control is gone or hidden by now.
    // The layer lets the focus go first: handing it back to the window's
    // root item (where it was before a toast at start) would leave it here,
    // and the layer eats every key.
    function handBack() {
        layer.focus = false
        KitFocus.giveBack(focusBefore, focusBeforeReason === Qt.TabFocusReason, layer.Window.contentItem)
    }

    // Every key stops here while it shows (Escape included: a toast is not
    // a popup to close).
    Keys.onPressed: event => event.accepted = true
    Keys.onReleased: event => event.accepted = true
    Keys.onShortcutOverride: event => event.accepted = true

    MouseArea {
        objectName: "feedbackBlocker"
        anchors.fill: parent
        enabled: layer.visible
        hoverEnabled: true
        preventStealing: true
        acceptedButtons: Qt.AllButtons
        onWheel: wheel => wheel.accepted = true
    }

    Rectangle {
        id: box
        objectName: "feedbackBox"
        anchors.centerIn: parent
        radius: FeedbackOverlay.radius
        color: FeedbackOverlay.boxColor
        Accessible.role: Accessible.AlertMessage
        Accessible.name: FeedbackOverlay.text
        width: Math.max(content.implicitWidth + 40, FeedbackOverlay.loading && label.text === "" ? 90 : 0)
        height: content.implicitHeight + 32

        Column {
            id: content
            anchors.centerIn: parent
            spacing: 12

            FadingCircle {
                anchors.horizontalCenter: parent.horizontalCenter
                visible: FeedbackOverlay.loading
                running: visible
                size: FeedbackOverlay.indicatorSize
                color: FeedbackOverlay.foreground
            }

            Text {
                id: glyph
                anchors.horizontalCenter: parent.horizontalCenter
                visible: FeedbackOverlay.kind === FeedbackOverlay.Success
                         || FeedbackOverlay.kind === FeedbackOverlay.Info
                         || FeedbackOverlay.kind === FeedbackOverlay.Error
                color: FeedbackOverlay.foreground
                font.pixelSize: Theme.fontGlyph
                font.bold: true
                textFormat: Text.PlainText
                text: FeedbackOverlay.kind === FeedbackOverlay.Success ? "\u2713"
                    : FeedbackOverlay.kind === FeedbackOverlay.Error ? "\u2715" : "i"
            }

            Text {
                id: label
                objectName: "feedbackText"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: text !== ""
                width: Math.min(implicitWidth, 360)
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                color: FeedbackOverlay.foreground
                font.pixelSize: Theme.fontLarge
                textFormat: Text.PlainText
                text: FeedbackOverlay.text
            }
        }
    }
}
