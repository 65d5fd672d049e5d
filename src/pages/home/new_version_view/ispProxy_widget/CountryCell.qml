import QtQuick
import QevS5Proxy

// The country column of a line row: the flag of `code` (an upper- or
// lower-case two-letter code), a gap of 5 and the code as it came.
// `announced` puts the code on the accessibility bus.
Item {
    id: cell
    property string code: ""
    property real inset: Theme.spacingLarge
    property alias announced: codeLabel.announced
    readonly property string flag: ViewHelpers.countryFlag(code)

    Row {
        x: cell.inset
        width: Math.max(0, cell.width - cell.inset)
        height: cell.height
        spacing: 5
        KitLabel {
            id: flagLabel
            objectName: cell.objectName + "_flag"
            height: parent.height
            visible: cell.flag !== ""
            font.pixelSize: Theme.fontLarge
            text: cell.flag
        }
        KitLabel {
            id: codeLabel
            objectName: cell.objectName + "_code"
            width: Math.max(0, parent.width - (flagLabel.visible ? flagLabel.width + parent.spacing : 0))
            height: parent.height
            color: Theme.cellText
            font.pixelSize: Theme.fontSmall
            text: cell.code
        }
    }
}
