import QtQuick
import QtQuick.Controls
import QevS5Proxy

// The invalid list: today-list lines bound to a local port that went
// offline.  Each row frees its port ("Free") or asks for a refund of its IP
// ("Reture IP"); "Free All" frees every port.  The number of bound ports is
// counted when the panel opens, the number of invalid ports follows the
// list.  The close icon and Escape close the panel.
Item {
    id: panel
    objectName: "invalidListView"
    signal closeRequested()

    // Bound ports of the port table, counted once, at opening.
    property int boundPorts: 0
    readonly property int invalidPorts: HomePageController.invalidIpList.count

    // The refund result dialogs of this panel.
    function showReturnFailedDialog() { HomePageController.showReturnFailedDialog() }
    function showReturnSuccessDialog(text) { HomePageController.showReturnSuccessDialog(text) }

    Component.onCompleted: {
        const table = HomePageController.portForwardList
        let bound = 0
        for (let i = 0; i < table.count; ++i) {
            const type = table.get(i).type
            if (type !== undefined && type !== 0)
                ++bound
        }
        boundPorts = bound
    }

    PanelVeil {
        anchors.fill: parent
    }

    Rectangle {
        id: box
        objectName: "invalidListBox"
        anchors.centerIn: parent
        width: 600
        height: 430
        radius: Theme.radius
        color: Theme.pageBackground
        clip: true

        // Taps on the box stay in it.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
        }

        KitLabel {
            id: title
            objectName: "invalidListTitle"
            anchors.left: parent.left
            anchors.leftMargin: 20
            anchors.right: close.left
            anchors.top: parent.top
            height: 48
            announced: true
            font.pixelSize: Theme.fontLarge
            font.weight: Font.DemiBold
            text: qsTr("InvalidSocks5List")
        }
        KitIconButton {
            id: close
            objectName: "invalidListClose"
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: title.verticalCenter
            padding: 8
            iconWidth: 8
            iconHeight: 8
            iconName: Theme.dark ? "images/darkhome_invalidClose.png" : "images/home_invalidClose.png"
            text: qsTr("Close")
            onClicked: HomePageController.showInvalidList = false
        }

        // The counts and "Free All".
        Item {
            id: counts
            anchors.top: title.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 20
            anchors.rightMargin: 20
            height: 36

            Row {
                anchors.verticalCenter: parent.verticalCenter
                spacing: Theme.spacingTiny
                KitLabel {
                    announced: true
                    color: Theme.secondaryText
                    text: qsTr("Numberofbindports")
                }
                KitLabel {
                    objectName: "invalidListBoundCount"
                    announced: true
                    color: Theme.primary
                    font.weight: Font.Bold
                    text: String(panel.boundPorts)
                }
                Item { width: Theme.spacingHuge; height: 1 }
                KitLabel {
                    announced: true
                    color: Theme.secondaryText
                    text: qsTr("Numberofinvalidports")
                }
                KitLabel {
                    objectName: "invalidListInvalidCount"
                    announced: true
                    color: Theme.negative
                    font.weight: Font.Bold
                    text: String(panel.invalidPorts)
                }
            }
            KitButton {
                objectName: "invalidListFreeAll"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: 88
                height: 30
                horizontalPadding: Theme.spacingTiny
                look: KitButton.Primary
                font.weight: Font.Bold
                text: qsTr("Free All")
                onClicked: HomePageController.freeAllPortFromList()
            }
        }

        // No invalid line.
        Column {
            objectName: "invalidListEmpty"
            anchors.centerIn: body
            visible: panel.invalidPorts === 0
            spacing: Theme.spacingMedium
            AppImage {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 88
                height: 88
                name: "images/nodata.png"
            }
            KitLabel {
                anchors.horizontalCenter: parent.horizontalCenter
                announced: true
                color: Theme.dimText
                text: qsTr("No data yet")
            }
        }

        Item {
            id: body
            anchors.top: counts.bottom
            anchors.bottom: footer.top
            anchors.left: parent.left
            anchors.right: parent.right
            visible: panel.invalidPorts > 0

            // Titles over the rows' cells.
            Row {
                id: header
                objectName: "invalidListHeader"
                x: 16 + 25
                anchors.top: parent.top
                anchors.topMargin: Theme.spacingSmall
                // Room for a title on two lines.
                height: 28
                spacing: 0
                component Title: KitHeaderTitle {
                    height: header.height
                    announced: true
                    Accessible.role: Accessible.ColumnHeader
                }
                Title { width: 80 + 45; text: qsTr("Invalidtime") }
                Title { width: 80; text: qsTr("Port") }
                Title { width: 90 + 70; text: qsTr("Bind IP") }
                Title { width: 61 + 40; text: qsTr("Operate") }
                Title { width: 70; text: qsTr("release") }
            }

            ListView {
                id: rows
                objectName: "invalidRows"
                anchors.top: header.bottom
                anchors.topMargin: Theme.spacingTiny
                anchors.bottom: parent.bottom
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                interactive: contentHeight > height
                model: HomePageController.invalidIpList
                Accessible.role: Accessible.List
                Accessible.name: qsTr("InvalidSocks5List")
                ScrollBar.vertical: ScrollBar {
                    policy: rows.contentHeight > rows.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
                }

                delegate: KitTableRow {
                    id: row
                    required property int index
                    required property var model
                    readonly property string bindPort: model.BindPort !== undefined ? model.BindPort : ""

                    objectName: "invalidRow_" + index
                    width: ListView.view.width
                    accessibleName: model.ip
                    columnTexts: [[qsTr("Invalidtime"), model.invalidTime], [qsTr("Port"), bindPort],
                                  [qsTr("Bind IP"), model.ip]]

                    // Over the row's own pointer area, so that the buttons
                    // take their clicks.
                    Row {
                        parent: row
                        z: 1
                        anchors.fill: parent
                        anchors.leftMargin: 2 + 10
                        component Cell: KitLabel {
                            height: row.height
                            announced: true
                            color: Theme.cellText
                        }
                        component Gap: Item { height: 1 }
                        Cell {
                            objectName: row.objectName + "_time"
                            width: 80 + 25
                            text: row.model.invalidTime
                        }
                        Gap { width: 45 - 25 }
                        Cell {
                            objectName: row.objectName + "_port"
                            width: 60
                            text: row.bindPort
                        }
                        Gap { width: 60 - 40 }
                        Cell {
                            objectName: row.objectName + "_ip"
                            width: 100
                            text: row.model.ip
                        }
                        Gap { width: 55 }
                        KitButton {
                            objectName: row.objectName + "_return"
                            anchors.verticalCenter: parent.verticalCenter
                            width: 61
                            height: 20
                            horizontalPadding: 0
                            look: KitButton.Primary
                            font.pixelSize: Theme.fontCaption
                            text: qsTr("Reture IP")
                            onClicked: HomePageController.returnIp(HomePageController.invalidIpList.get(row.index), false)
                        }
                        Gap { width: 40 }
                        KitButton {
                            objectName: row.objectName + "_free"
                            anchors.verticalCenter: parent.verticalCenter
                            width: 40
                            height: 20
                            horizontalPadding: 0
                            font.pixelSize: Theme.fontCaption
                            text: qsTr("release")
                            contentItem: KitLabel {
                                horizontalAlignment: Text.AlignHCenter
                                color: Theme.textOnPrimary
                                font.pixelSize: Theme.fontCaption
                                text: qsTr("release")
                            }
                            background: Rectangle {
                                radius: Theme.radius
                                color: Theme.positive
                            }
                            onClicked: HomePageController.freePortFromList(row.bindPort)
                        }
                    }
                }
            }
        }

        // The refund hint along the bottom.
        Rectangle {
            id: footer
            anchors.bottom: parent.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            height: 24
            color: Theme.badgeBackground
            KitLabel {
                anchors.fill: parent
                anchors.leftMargin: 20
                anchors.rightMargin: 20
                announced: true
                color: Theme.negative
                font.pixelSize: Theme.fontCaption
                text: qsTr("extracted")
            }
        }
    }
}
