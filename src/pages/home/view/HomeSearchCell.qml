import QtQuick
import QtQuick.Templates as T
import QevS5Proxy

// One row of a location dropdown.  A country shows its flag, its code in
// brackets and its English name; a state or city its code; an ISP, a postal
// code or a language its name.  The texts are cut with an ellipsis at any
// character, and the row is lit under the pointer and while it is the
// keyboard's current row.
T.ItemDelegate {
    id: cell
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    padding: 0
    font.pixelSize: Theme.fontSmall
    Keys.forwardTo: cellSupport
    Accessible.name: text

    KitControlSupport {
        id: cellSupport
        ringRadius: Theme.radiusSmall
    }


    // HomeSearchViewModel.LocationKind of the entry, or 0 for a language.
    property int kind: HomeSearchViewModel.Country
    property string code: ""
    property string name: ""
    property bool isDark: Theme.dark
    // The keyboard's current row of its dropdown.
    property bool current: false

    readonly property bool lit: hovered || current
    readonly property bool isCountry: kind === HomeSearchViewModel.Country
    readonly property string firstText: isCountry ? "[" + code + "]"
        : kind === HomeSearchViewModel.State || kind === HomeSearchViewModel.City ? code
        : name
    readonly property string secondText: isCountry ? ViewHelpers.countryName(code) : ""
    readonly property color textColor: lit || !isDark ? Theme.text : Theme.secondaryText

    implicitHeight: 36
    text: secondText !== "" ? firstText + " " + secondText : firstText

    Accessible.role: Accessible.ListItem

    contentItem: Row {
        leftPadding: 5
        spacing: Theme.spacingTiny

        Text {
            objectName: "flag"
            anchors.verticalCenter: parent.verticalCenter
            visible: cell.isCountry
            textFormat: Text.PlainText
            font.family: "Noto Color Emoji"
            font.pixelSize: Theme.fontSmall
            text: ViewHelpers.countryFlag(cell.code)
        }
        KitLabel {
            objectName: "firstText"
            anchors.verticalCenter: parent.verticalCenter
            width: cell.isCountry ? 30 : 200
            color: cell.textColor
            text: ViewHelpers.breakWord(cell.firstText)
        }
        KitLabel {
            objectName: "secondText"
            anchors.verticalCenter: parent.verticalCenter
            visible: cell.isCountry
            width: Math.max(0, cell.width - x - Theme.spacingSmall)
            color: cell.textColor
            text: ViewHelpers.breakWord(cell.secondText)
        }
    }

    background: Rectangle {
        radius: Theme.radiusSmall
        color: cell.lit ? Theme.menuHover : "transparent"
    }
}
