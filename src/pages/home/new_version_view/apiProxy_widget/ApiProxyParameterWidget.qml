import QtQuick
import QevS5Proxy

// What the extraction link's query keys mean: the title, a row of six keys
// with their descriptions, the note that every key may be left out, and a
// second row of two.  Plain texts; nothing here takes input.
Column {
    id: panel
    objectName: "apiProxyParameterWidget"

    // Between the panel's lines, after each description, between a key
    // and its description.
    readonly property real lineGap: 5
    readonly property real descriptionGap: 20
    readonly property real keyGap: 4

    readonly property var firstRow: [
        [qsTr("[country]:"), qsTr("Country Code")],
        [qsTr("[state]:"), qsTr("State")],
        [qsTr("[city]:"), qsTr("City")],
        [qsTr("[zip]:"), qsTr("ZIP")],
        [qsTr("[isp]:"), qsTr("ISP")],
        [qsTr("[t]:"), qsTr("Returned data type,Support")]
    ]
    readonly property var secondRow: [
        [qsTr("[port]:"), qsTr("Start Port")],
        [qsTr("[num]:"), qsTr("Extract number")]
    ]

    leftPadding: 11
    rightPadding: 11
    topPadding: 10
    spacing: lineGap

    // A row of key and description pairs; it wraps where the page is narrow.
    component PairRow: Flow {
        id: pairRow
        property var pairs: []
        width: panel.width - panel.leftPadding - panel.rightPadding
        spacing: panel.descriptionGap

        Repeater {
            model: pairRow.pairs
            Row {
                required property var modelData
                spacing: panel.keyGap
                KitLabel {
                    announced: true
                    color: Theme.parameterKey
                    text: modelData[0]
                }
                KitLabel {
                    announced: true
                    color: Theme.text
                    text: modelData[1]
                }
            }
        }
    }

    KitLabel {
        objectName: "parameterTitle"
        announced: true
        color: Theme.sectionTitle
        text: qsTr("[Parameter Description]")
    }
    PairRow {
        objectName: "parameterRow1"
        pairs: panel.firstRow
    }
    KitLabel {
        objectName: "parameterNote"
        width: panel.width - panel.leftPadding - panel.rightPadding
        announced: true
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: Theme.fontMinimum
        color: Theme.negative
        text: qsTr("The above parameters can be null. Default is random")
    }
    PairRow {
        objectName: "parameterRow2"
        pairs: panel.secondRow
    }
}
