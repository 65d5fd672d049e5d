import QtQuick
import QtQuick.Templates as T
import QevS5Proxy

// A link of the account dialogs: its translated `text` in the link colour,
// always underlined, on one line.  On the accessibility bus it is a push
// button named by its text, as the kit's links are.
T.Button {
    id: control

    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    padding: 0
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    font.pixelSize: Theme.fontSmall
    Keys.forwardTo: support
    Accessible.name: text

    contentItem: KitLabel {
        elide: Text.ElideNone
        color: control.hovered ? Theme.primaryHover : Theme.link
        font.pixelSize: control.font.pixelSize
        font.underline: true
        text: control.text
    }

    KitControlSupport {
        id: support
        ringRadius: Theme.radiusSmall
    }
}
