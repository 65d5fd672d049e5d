import QtQuick
import QevS5Proxy

// Draws the global feedback overlay: the loading indicator or a toast on a
// rounded box.  While shown it takes every pointer event, so the window
// below cannot be used, and a tap does not dismiss it.  It never takes the
// keyboard: keys go on to the control that has the focus (Escape closes the
// dialog under a toast, Tab moves on), except that while the loading
// indicator shows, the activation keys (Space, Return, Enter, Select) are
// held back from the whole window as a click is, popups above it included
// (KitCover's activationOnly), so that nothing starts meanwhile.
Item {
    id: layer
    objectName: "feedbackLayer"
    visible: FeedbackOverlay.shown
    z: 1000

    KitCover {
        objectName: "feedbackKeyHold"
        anchors.fill: parent
        modal: true
        activationOnly: true
        active: FeedbackOverlay.loading
    }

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
