import QtQuick
import QevS5Proxy

// The top bar's balance-kind menu: the IP row and the traffic row, each
// with its balance, unit and a check mark on the billing mode in use.  A
// tap on a row switches the billing mode for this run.
MenuBox {
    id: menu
    objectName: "balanceKindMenu"
    title: qsTr("BillingModel")
    width: 280
    height: 80

    component BalanceRow: KitMenuRow {
        id: row
        property bool ipRow: true
        readonly property bool valuesShown: HomePageController.isLogin || HomePageController.balanceError
        readonly property bool inUse: ipRow === HomePageController.isIpBilling
        readonly property string valueText: !valuesShown ? "****"
            : ipRow ? String(HomePageController.ipBalance)
            : HomePageController.thousandthsText(HomePageController.trafficBalance)
        readonly property string unitText: ipRow ? "IPS" : "G"

        x: 2
        width: parent.width - 4
        height: 40
        hoverHolder: ipRow ? Hover.IpBalanceRow : Hover.TrafficBalanceRow
        text: ipRow ? qsTr("IP Balance:") : qsTr("Traffic Balance:")

        leftPadding: 0
        rightPadding: 0
        Accessible.checkable: true
        Accessible.checked: inUse
        Accessible.description: valueText + " " + unitText

        contentItem: Item {
            Row {
                anchors.left: parent.left
                anchors.leftMargin: 14
                anchors.right: check.left
                anchors.rightMargin: Theme.spacingSmall
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6

                KitLabel {
                    anchors.baseline: value.baseline
                    color: Theme.secondaryText
                    font.pixelSize: Theme.fontSmall
                    text: row.text
                }
                KitLabel {
                    id: value
                    objectName: row.objectName + "Value"
                    color: Theme.text
                    font.pixelSize: Theme.fontValue
                    font.bold: true
                    text: row.valueText
                }
                KitLabel {
                    anchors.baseline: value.baseline
                    color: Theme.text
                    font.pixelSize: Theme.fontSmall
                    font.bold: true
                    text: row.unitText
                }
            }

            AppImage {
                id: check
                objectName: row.objectName + "Check"
                anchors.right: parent.right
                anchors.rightMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                width: 12
                height: 12
                name: Theme.dark ? (row.inUse ? "images/darkhomeselect.png" : "images/darkhomeunselect.png")
                                 : (row.inUse ? "images/homeselect.png" : "images/homeunselect.png")
            }
        }

        onClicked: HomePageController.chooseBalanceKind(row.ipRow)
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
