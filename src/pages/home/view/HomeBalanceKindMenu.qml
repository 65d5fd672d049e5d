import QtQuick
import QevS5Proxy

// The top bar's balance-kind menu: the IP row and the traffic row, each
// with its balance, unit and a check mark on the billing mode in use.  A
// tap on a row switches the billing mode for this run.
MenuBox {
    id: menu
    objectName: "balanceKindMenu"
    width: 280
    height: 80

    ThemePalette { id: theme }

    component BalanceRow: Rectangle {
        id: row
        property bool ipRow: true
        readonly property bool valuesShown: HomePageController.isLogin || HomePageController.balanceError
        readonly property bool hovered: ipRow ? HomePageController.ipBalanceRowHover
                                              : HomePageController.trafficBalanceRowHover
        readonly property bool checked: ipRow === HomePageController.isIpBilling

        x: 2
        width: parent.width - 4
        height: 40
        radius: 4
        color: hovered ? theme.menuHover : "transparent"

        ThemePalette { id: theme }

        Row {
            anchors.left: parent.left
            anchors.leftMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6

            Text {
                anchors.baseline: value.baseline
                color: theme.secondaryText
                font.pixelSize: 12
                text: row.ipRow ? qsTr("IP Balance:") : qsTr("Traffic Balance:")
            }
            Text {
                id: value
                objectName: row.objectName + "Value"
                color: theme.text
                font.pixelSize: 18
                font.bold: true
                textFormat: Text.PlainText
                text: !row.valuesShown ? "****"
                    : row.ipRow ? String(HomePageController.ipBalance)
                    : HomePageController.thousandthsText(HomePageController.trafficBalance)
            }
            Text {
                anchors.baseline: value.baseline
                color: theme.text
                font.pixelSize: 12
                font.bold: true
                textFormat: Text.PlainText
                text: row.ipRow ? "IPS" : "G"
            }
        }

        AppImage {
            objectName: row.objectName + "Check"
            anchors.right: parent.right
            anchors.rightMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            width: 12
            height: 12
            name: theme.dark ? (row.checked ? "images/darkhomeselect.png" : "images/darkhomeunselect.png")
                               : (row.checked ? "images/homeselect.png" : "images/homeunselect.png")
        }

        HoverFlagArea {
            anchors.fill: parent
            flag: row.ipRow ? "ipBalanceRowHover" : "trafficBalanceRowHover"
            onClicked: HomePageController.chooseBalanceKind(row.ipRow)
        }
    }

    Column {
        width: menu.width
        BalanceRow {
            objectName: "ipBalanceRow"
            ipRow: true
        }
        BalanceRow {
            objectName: "trafficBalanceRow"
            ipRow: false
        }
    }
}
