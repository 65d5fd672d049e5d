import QtQuick
import QevS5Proxy

// The static IP table: the header, the rows of the account's static IPs
// (none while nobody is signed in), scrolled between the fixed header and
// the fixed bottom bar, and the bottom bar with Refresh and the counts.
// Every cell is worked out when its row is built, from the row's model and
// the clock.  A press of the secondary button on a row opens the port menu
// that binds the IP to a local port; on the keyboard the table moves as
// every table list does (KitTableList) and the Menu key (or Shift+F10)
// opens the same menu.
Item {
    id: table
    objectName: "staticIPsTable"

    readonly property bool signedIn: HomePageController.isLogin

    // Opens the port menu for row `row` (its model from the list).
    function _openMenu(row, buttons, fromMouse, x, y) {
        HomePageController.showIpMenuFor(buttons, fromMouse, x, y, 2, HomePageController.staticIPList.get(row))
    }

    Item {
        id: frame
        anchors.fill: parent
        anchors.leftMargin: 11
        anchors.rightMargin: 11
        anchors.topMargin: 20

        StaticIPsSortWidget {
            id: header
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
        }

        KitTableList {
            id: rows
            objectName: "staticRows"
            anchors.top: header.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: bottomBar.top
            anchors.bottomMargin: Theme.spacingSmall
            boundsBehavior: Flickable.StopAtBounds
            interactive: contentHeight > height
            model: table.signedIn ? HomePageController.staticIPList : null
            accessibleName: qsTr("Static Proxy List")

            delegate: KitTableRow {
                id: row
                required property int index
                required property var model

                readonly property string ip: model.ip !== undefined ? model.ip : ""
                readonly property string region: model.region !== undefined ? model.region : ""
                readonly property int dash: region.indexOf("-")
                readonly property string flag: ViewHelpers.countryFlag(dash >= 0 ? region.slice(0, dash) : region)
                readonly property bool expired: ViewHelpers.isExpired(model.expire_time)
                readonly property string expiry: ViewHelpers.expiryText(model.expire_time)
                readonly property string days: String(ViewHelpers.daysRemaining(model.expire_time))
                readonly property string ping: model.latency !== "" ? model.latency : "32"
                readonly property string usableText: expired ? qsTr("False") : qsTr("True")

                objectName: "staticRow_" + index
                width: rows.rowWidth
                current: ListView.isCurrentItem
                // A press on a row does not take the focus: the list has it only
                // from the keyboard.
                keyboardFocus: rows.activeFocus
                accessibleName: ip
                columnTexts: [[header.titles[0], ip], [header.titles[1], ping], [header.titles[2], region],
                              [header.titles[3], model.bindPort], [header.titles[4], usableText],
                              [header.titles[5], expiry], [header.titles[6], days + qsTr(" days")]]
                onPressed: (buttons, fromMouse, x, y) => {
                    rows.currentIndex = row.index
                    table._openMenu(row.index, buttons, fromMouse, x, y)
                }
                onMenuRequested: (x, y) => table._openMenu(row.index, Qt.RightButton, true, x, y)

                StaticIPsColumns {
                    id: cells
                    anchors.fill: parent

                    component Cell: KitLabel {
                        property int column: 0
                        width: cells.widthOf(column) - Theme.spacingLarge
                        x: Theme.spacingLarge
                        height: cells.height
                        announced: true
                        color: Theme.cellText
                        font.pixelSize: Theme.fontSmall
                    }
                    // Each column's box, with its cell indented 16.
                    component ColumnBox: Item {
                        property int column: 0
                        width: cells.widthOf(column)
                        height: cells.height
                    }

                    ColumnBox {
                        column: 0
                        Cell {
                            objectName: row.objectName + "_ip"
                            column: 0
                            text: ViewHelpers.breakWord(row.ip)
                            Accessible.name: row.ip
                        }
                    }
                    ColumnBox {
                        column: 1
                        Cell {
                            objectName: row.objectName + "_ping"
                            column: 1
                            text: row.ping
                        }
                    }
                    ColumnBox {
                        column: 2
                        Row {
                            x: Theme.spacingLarge
                            width: cells.widthOf(2) - Theme.spacingLarge
                            height: cells.height
                            spacing: Theme.spacingTiny
                            KitLabel {
                                id: flagLabel
                                objectName: row.objectName + "_flag"
                                height: parent.height
                                visible: row.flag !== ""
                                font.pixelSize: Theme.fontLarge
                                text: row.flag
                            }
                            KitLabel {
                                objectName: row.objectName + "_region"
                                width: parent.width - (flagLabel.visible ? flagLabel.width + parent.spacing : 0)
                                height: parent.height
                                announced: true
                                color: Theme.cellText
                                font.pixelSize: Theme.fontSmall
                                text: row.region
                            }
                        }
                    }
                    ColumnBox {
                        column: 3
                        Cell {
                            objectName: row.objectName + "_bindPort"
                            column: 3
                            text: row.model.bindPort
                        }
                    }
                    ColumnBox {
                        column: 4
                        Cell {
                            objectName: row.objectName + "_usable"
                            column: 4
                            color: row.expired ? Theme.negative : Theme.positive
                            text: row.usableText
                        }
                    }
                    ColumnBox {
                        column: 5
                        Cell {
                            objectName: row.objectName + "_expiry"
                            column: 5
                            text: ViewHelpers.breakWord(row.expiry)
                            Accessible.name: row.expiry
                        }
                    }
                    ColumnBox {
                        column: 6
                        Row {
                            x: Theme.spacingLarge
                            width: cells.widthOf(6) - Theme.spacingLarge
                            height: cells.height
                            KitLabel {
                                id: dayCount
                                objectName: row.objectName + "_days"
                                height: parent.height
                                width: Math.min(implicitWidth, parent.width)
                                announced: true
                                color: Theme.cellText
                                font.pixelSize: Theme.fontSmall
                                text: row.days
                            }
                            KitLabel {
                                objectName: row.objectName + "_daysUnit"
                                height: parent.height
                                width: Math.max(0, parent.width - dayCount.width)
                                color: Theme.cellText
                                font.pixelSize: Theme.fontSmall
                                text: qsTr(" days")
                            }
                        }
                    }
                }
            }
        }

        StaticIPsBottomWidget {
            id: bottomBar
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.bottomMargin: Theme.spacingMedium
        }
    }
}
