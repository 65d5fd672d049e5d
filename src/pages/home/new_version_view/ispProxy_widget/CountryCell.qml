import QtQuick
import QevS5Proxy

// The country column of a line row: the flag of `code` (an upper- or
// lower-case two-letter code), a gap of 5 and the code as it came.  The
// flag is a picture drawn once per country (FlagImageProvider) and shared
// by every row that shows it, where the code's text starts after it as it
// would after the flag's characters.  `announced` puts the code on the
// accessibility bus.
Item {
    id: cell
    property string code: ""
    property real inset: Theme.spacingLarge
    property alias announced: codeLabel.announced
    // 0 for a code without a letter, which has no flag.
    readonly property real flagAdvance: ViewHelpers.flagAdvance(code, Theme.fontLarge)

    Image {
        id: flagPicture
        objectName: cell.objectName + "_flag"
        // The flag as characters: what the picture shows.
        readonly property string text: visible ? ViewHelpers.countryFlag(cell.code) : ""
        x: cell.inset
        y: Math.round((cell.height - height) / 2)
        width: cell.flagAdvance
        fillMode: Image.Pad
        horizontalAlignment: Image.AlignLeft
        // The pixel size: Qt Quick asks for it times the screen's pixel
        // ratio, and the flag is drawn that fine.
        sourceSize: Qt.size(Theme.fontLarge, Theme.fontLarge)
        visible: cell.flagAdvance > 0
        source: visible ? "image://flag/" + Theme.fontLarge + "/" + cell.code : ""
    }
    KitCellText {
        id: codeLabel
        objectName: cell.objectName + "_code"
        x: cell.inset + (flagPicture.visible ? cell.flagAdvance + 5 : 0)
        width: Math.max(0, cell.width - x)
        height: cell.height
        text: cell.code
    }
}
