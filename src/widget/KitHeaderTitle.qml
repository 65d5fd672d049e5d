import QtQuick
import QevS5Proxy

// The title of a table column, read whole in every language: on one line
// where its column has room, else on two lines broken between words, and
// where a single word is still wider than the column, in a smaller size
// (down to the caption size) that fits that word.  `room` is the width the
// column gives it (its own width unless it sits beside other things).
KitLabel {
    id: title

    property real room: width
    readonly property int fullSize: Theme.fontSmall
    // The widest word at the full size.
    readonly property real widestWord: {
        let widest = 0
        for (const word of text.split(/\s+/))
            widest = Math.max(widest, metrics.advanceWidth(word))
        return widest
    }

    wrapMode: Text.WordWrap
    maximumLineCount: 2
    lineHeight: 0.9
    color: Theme.headerText
    font.pixelSize: room > 0 && widestWord > room
                    ? Math.max(Theme.fontCaption, Math.floor(fullSize * room / widestWord)) : fullSize

    FontMetrics {
        id: metrics
        font.family: title.font.family
        font.weight: title.font.weight
        font.pixelSize: title.fullSize
    }
}
