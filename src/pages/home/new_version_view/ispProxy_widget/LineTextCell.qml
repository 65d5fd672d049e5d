import QtQuick
import QevS5Proxy

// One text column of a line row, laid out by the row's FlexRow: the text
// `inset` from the column's left edge, plain, on one line, cut with an
// ellipsis where the column ends (the row shows its whole text as a tool
// tip), or shrunk to fit it with `shrink`; `trailing` keeps that much of
// the column's right end free, before a control in the next column.
// `announced` puts the text on the accessibility bus as `accessibleText`
// (the text without its break marks), for a row whose cells are read one
// by one.
Item {
    id: cell
    property alias text: label.text
    property alias color: label.color
    property real inset: Theme.spacingLarge
    property bool shrink: false
    property real trailing: 0
    property alias announced: label.announced
    property string accessibleText: text

    KitCellText {
        id: label
        objectName: cell.objectName !== "" ? cell.objectName + "_text" : ""
        x: cell.inset
        width: Math.max(0, cell.width - cell.inset - cell.trailing)
        height: cell.height
        fontSizeMode: cell.shrink ? Text.HorizontalFit : Text.FixedSize
        minimumPixelSize: Theme.fontMinimum
        Accessible.name: cell.accessibleText
    }
}
