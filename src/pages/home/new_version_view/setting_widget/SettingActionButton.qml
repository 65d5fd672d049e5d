import QtQuick
import QevS5Proxy

// The settings page's action buttons ("Used", "Save"): blue with white
// text, 100 by 36, the text shrunk to fit down to the normal size.
KitButton {
    id: control
    look: KitButton.Primary
    implicitWidth: 100
    implicitHeight: 36

    contentItem: KitLabel {
        horizontalAlignment: Text.AlignHCenter
        color: Theme.textOnPrimary
        font.pixelSize: Theme.fontBody
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: Theme.fontSmall
        text: control.text
    }
}
