import QtQuick
import QevS5Proxy

// One text column of a line row, laid out by the row's FlexRow: the text
// `inset` from the column's left edge, plain, on one line, cut with an
// ellipsis (and its whole text as a tool tip) where the column ends.
Item {
    id: cell
    property alias text: label.text
    property alias color: label.color
    property real inset: Theme.spacingLarge

    KitLabel {
        id: label
        objectName: cell.objectName !== "" ? cell.objectName + "_text" : ""
        x: cell.inset
        width: Math.max(0, cell.width - cell.inset)
        height: cell.height
        color: Theme.cellText
        font.pixelSize: Theme.fontSmall
    }
}
