import QtQuick
import QevS5Proxy

// The seven columns of the static IP table, shared by the header and the
// rows so that each title stands over its cells: the IP (flex 2), ping,
// country, bound port, usable (flex 1 each), expiry (flex 2) and days
// remaining (flex 1).  Each cell takes widthOf(its column).
Row {
    readonly property var flexes: [2, 1, 1, 1, 1, 2, 1]
    readonly property int flexTotal: 9

    function widthOf(column) {
        return width * flexes[column] / flexTotal
    }
}
