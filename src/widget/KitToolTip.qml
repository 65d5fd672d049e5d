import QtQuick
import QtQuick.Templates as T
import QevS5Proxy

// A tool tip in the window's look: a small box of the menu colour with the
// whole of a text that had to be cut.
T.ToolTip {
    id: tip

    x: parent ? (parent.width - implicitWidth) / 2 : 0
    y: -implicitHeight - Theme.spacingTiny
    delay: Theme.toolTipDelay
    margins: Theme.spacingSmall
    padding: Theme.spacingSmall / 2 + 2
    leftPadding: Theme.spacingSmall
    rightPadding: Theme.spacingSmall
    implicitWidth: Math.min(contentItem.implicitWidth, 360) + leftPadding + rightPadding
    implicitHeight: contentItem.implicitHeight + topPadding + bottomPadding
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutsideParent | T.Popup.CloseOnReleaseOutsideParent

    contentItem: Text {
        width: Math.min(implicitWidth, 360)
        wrapMode: Text.Wrap
        color: Theme.text
        font.pixelSize: Theme.fontSmall
        textFormat: Text.PlainText
        text: tip.text
    }

    background: Rectangle {
        radius: Theme.radiusSmall
        color: Theme.menu
        border.color: Theme.border
    }
}
