import QtQuick
import QevS5Proxy

// The text of one cell of a table row: plain text on one line, cut with an
// ellipsis where its box ends.  It is a bare Text, so that a table of many
// rows stays light: the KitTableRow it sits in shows the whole text of a
// cut cell as a tool tip while the pointer rests on it (KitLabel carries
// its own tool tip, for texts that stand alone).
//
// `announced` makes it a static text on the accessibility bus, for a row
// whose cells are read one by one; otherwise the row carries the name.
Text {
    property bool announced: false

    textFormat: Text.PlainText
    elide: Text.ElideRight
    maximumLineCount: 1
    verticalAlignment: Text.AlignVCenter
    color: Theme.cellText
    font.pixelSize: Theme.fontSmall

    Accessible.role: Accessible.StaticText
    Accessible.name: text
    Accessible.ignored: !announced
}
