import QtQuick
import QevS5Proxy

// One proxy line of the proxy list: masked IP, displayed ping ("32" for a
// line without one), flag and country code, state, city, postal code and
// ISP in the seven columns of the header row, on the row shade of `index`'s
// parity.  Everything it shows comes from `line` (the row's LineModel
// roles); it starts nothing itself: the list hands the row's presses and
// its keyboard menu request to the port menu.  On the accessibility bus the
// row is named by its (masked) IP and its place, and its description reads
// all seven columns.
KitTableRow {
    id: row

    // The line's roles: ip, ping, country, state, city, postal, isp.
    property var line: ({})

    readonly property string shownIp: ViewHelpers.maskedIp(textOf(line.ip))
    readonly property string place: [textOf(line.country), textOf(line.state), textOf(line.city)]
        .filter(part => part !== "").join(", ")
    readonly property string ping: line.ping !== undefined && line.ping !== null ? String(line.ping) : "32"
    readonly property string isp: textOf(line.isp)

    // A role that may be missing, as a text.
    function textOf(value) {
        return value === undefined || value === null ? "" : String(value)
    }

    accessibleName: place !== "" ? shownIp + ", " + place : shownIp
    columnTexts: [[qsTr("ProxyIP"), shownIp], [qsTr("Ping"), ping], [qsTr("Country"), textOf(line.country)],
                  [qsTr("State"), textOf(line.state)], [qsTr("City"), textOf(line.city)],
                  [qsTr("ZIP"), textOf(line.postal)], [qsTr("ISP"), isp]]

    FlexRow {
        anchors.fill: parent
        columns: ListColumns.proxyList

        LineTextCell {
            objectName: row.objectName + "_ip"
            text: row.shownIp
        }
        LineTextCell {
            objectName: row.objectName + "_ping"
            text: row.ping
        }
        CountryCell {
            objectName: row.objectName + "_country"
            code: row.textOf(row.line.country)
        }
        LineTextCell {
            objectName: row.objectName + "_state"
            text: row.textOf(row.line.state)
        }
        LineTextCell {
            objectName: row.objectName + "_city"
            text: row.textOf(row.line.city)
        }
        LineTextCell {
            objectName: row.objectName + "_zip"
            text: row.textOf(row.line.postal)
        }
        LineTextCell {
            objectName: row.objectName + "_isp"
            text: ViewHelpers.breakWord(row.isp)
        }
    }
}
