import QtQuick
import QevS5Proxy

// A link of the account dialogs: its translated `text` in the link colour,
// underlined, on one line.  On the accessibility bus it is a link.
KitButtonBase {
    id: control

    ringRadius: Theme.radiusSmall
    implicitWidth: implicitContentWidth
    implicitHeight: implicitContentHeight

    Accessible.role: Accessible.Link

    contentItem: KitLabel {
        elide: Text.ElideNone
        color: control.hovered ? Theme.primaryHover : Theme.link
        font.pixelSize: control.font.pixelSize
        font.underline: true
        text: control.text
    }
}
