import QtQuick
import QtQuick.Controls
import QevS5Proxy

// The port-forward list: every local port of the port table with the line
// bound to it, over the panel veil.  A bound row offers "free" (the port
// released in the proxy core) and "Copy" (its local address and port);
// the footer frees every port or copies every bound address, one a line.
// After each release has answered, the today list is reloaded quietly.  It
// closes by its close icon and Escape.
Item {
    id: portList
    objectName: "portForwardListLayer"

    signal closeRequested()

    // Where the cells stand, from the row's left edge: a header cell and a
    // row cell of one column line up although their widths differ.
    readonly property var headerCells: [
        { x: 0, width: 100, inset: 20 }, { x: 104, width: 80, inset: 20 }, { x: 188, width: 76, inset: 22 },
        { x: 268, width: 80, inset: 20 }, { x: 388, width: 47, centred: true }, { x: 465, width: 40, centred: true },
        { x: 600, width: 48, centred: true }, { x: 698, width: 40, centred: true }
    ]
    readonly property var rowCells: [
        { x: 0, width: 100, inset: 20 }, { x: 104, width: 80, inset: 20 }, { x: 211, width: 50, inset: 0 },
        { x: 265, width: 120, inset: 20 }, { x: 389, width: 55, inset: 0 }, { x: 448, width: 104, inset: 20 },
        { x: 602, width: 40, inset: 0 }, { x: 694, width: 44, inset: 0 }
    ]

    PanelVeil {
        anchors.fill: parent
    }

    Rectangle {
        id: panel
        objectName: "portForwardListPanel"
        anchors.centerIn: parent
        width: 796
        height: 406
        radius: Theme.radius
        color: Theme.pageBackground
        border.color: Theme.border

        // Presses on the panel stay in it.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
        }

        Item {
            id: titleBar
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            height: 40

            KitLabel {
                objectName: "portForwardListTitle"
                anchors.left: parent.left
                anchors.leftMargin: 20
                anchors.right: closeButton.left
                anchors.rightMargin: Theme.spacingSmall
                height: parent.height
                announced: true
                color: Theme.text
                font.pixelSize: Theme.fontLarge
                font.weight: Font.Medium
                text: qsTr("Port Forward List")
            }

            KitIconButton {
                id: closeButton
                objectName: "portForwardListClose"
                anchors.right: parent.right
                anchors.rightMargin: 20 - padding
                anchors.verticalCenter: parent.verticalCenter
                padding: 6
                iconWidth: 12
                iconHeight: 12
                iconName: Theme.dark ? "images/darkPortForwardList_close.png" : "images/PortForwardList_close.png"
                text: qsTr("Close")
                onClicked: HomePageController.showPortForwardList = false
            }
        }

        Item {
            id: header
            objectName: "portForwardListHeader"
            anchors.top: titleBar.bottom
            anchors.topMargin: 14
            anchors.left: parent.left
            anchors.leftMargin: 20
            anchors.right: parent.right
            anchors.rightMargin: 20
            height: 34

            Repeater {
                model: [qsTr("Local IP"), qsTr("Port"), qsTr("Status"), qsTr("Bind IP"), qsTr("Country"),
                        qsTr("City"), qsTr("Operate"), qsTr("Copy")]
                delegate: KitHeaderTitle {
                    required property int index
                    required property string modelData
                    readonly property var cell: portList.headerCells[index]
                    x: cell.x + (cell.centred ? 0 : cell.inset)
                    width: cell.width - (cell.centred ? 0 : cell.inset)
                    height: header.height
                    horizontalAlignment: cell.centred ? Text.AlignHCenter : Text.AlignLeft
                    text: modelData
                }
            }
        }

        ListView {
            id: ports
            objectName: "portForwardRows"
            anchors.top: header.bottom
            anchors.bottom: footer.top
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.right: parent.right
            anchors.rightMargin: 16
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: HomePageController.portForwardList
            Accessible.role: Accessible.List
            Accessible.name: qsTr("Port Forward List")

            ScrollBar.vertical: ScrollBar {
                objectName: "portForwardRowsScrollBar"
                policy: ports.contentHeight > ports.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
            }

            // A row: 44 high, its box inset 2 with the zebra shade of its
            // index, lighter under the pointer.  The row itself takes no
            // clicks; its two controls do.
            delegate: Item {
                id: row
                required property int index
                required property var model

                readonly property string port: model.port
                readonly property string boundIp: String(model.bindIP ?? "")
                readonly property bool bound: boundIp !== ""
                readonly property string countryCode: String(model.Country ?? "")
                readonly property string cityName: String(model.city ?? "")
                readonly property string address: HomePageController.localAddress

                // Keeps a row whose control has the keyboard focus in view.
                function reveal() {
                    ports.positionViewAtIndex(index, ListView.Contain)
                }

                objectName: "portRow_" + port
                width: ports.width
                height: 44
                Accessible.role: Accessible.ListItem
                Accessible.name: address + ":" + port + ", " + (bound ? qsTr("Used") + ", " + boundIp : qsTr("Free"))

                Rectangle {
                    objectName: row.objectName + "_box"
                    anchors.fill: parent
                    anchors.margins: 2
                    radius: Theme.radius
                    color: row.index % 2 === 0 ? Theme.rowEven : Theme.rowOdd

                    Rectangle {
                        anchors.fill: parent
                        radius: parent.radius
                        color: Theme.rowHover
                        visible: pointer.hovered
                    }
                }
                HoverHandler {
                    id: pointer
                }

                // (An inline component does not see the ids of this file:
                // each instance gives its cell.)
                component RowText: KitLabel {
                    property var cell: ({ x: 0, width: 0, inset: 0 })
                    x: cell.x + cell.inset
                    width: cell.width - cell.inset
                    height: parent.height
                    color: Theme.cellText
                    font.pixelSize: Theme.fontSmall
                }

                RowText {
                    objectName: row.objectName + "_localIp"
                    cell: portList.rowCells[0]
                    // Not cut: the address keeps its whole width.
                    width: implicitWidth
                    elide: Text.ElideNone
                    text: row.address
                }
                RowText {
                    objectName: row.objectName + "_port"
                    cell: portList.rowCells[1]
                    text: row.port
                }
                RowText {
                    objectName: row.objectName + "_status"
                    cell: portList.rowCells[2]
                    text: row.bound ? qsTr("Used") : qsTr("Free")
                }
                RowText {
                    objectName: row.objectName + "_bindIp"
                    cell: portList.rowCells[3]
                    text: row.boundIp
                }
                RowText {
                    objectName: row.objectName + "_country"
                    cell: portList.rowCells[4]
                    text: row.countryCode !== "" ? ViewHelpers.countryFlag(row.countryCode) + row.countryCode : ""
                }
                RowText {
                    objectName: row.objectName + "_city"
                    cell: portList.rowCells[5]
                    text: row.cityName
                }

                component RowButton: KitButton {
                    property color fill: Theme.primary
                    property var cell: ({ x: 0, width: 0 })
                    signal revealRequested()
                    x: cell.x + (cell.width - width) / 2
                    anchors.verticalCenter: parent.verticalCenter
                    height: 20
                    horizontalPadding: 0
                    font.pixelSize: Theme.fontCaption
                    background: Rectangle {
                        radius: Theme.radius
                        color: parent.fill
                        opacity: parent.hovered ? 1 : 0.8
                    }
                    contentItem: KitLabel {
                        horizontalAlignment: Text.AlignHCenter
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: Theme.fontMinimum
                        color: Theme.textOnPrimary
                        font: parent.font
                        text: parent.text
                    }
                    onActiveFocusChanged: {
                        if (activeFocus)
                            revealRequested()
                    }
                }

                RowButton {
                    objectName: row.objectName + "_free"
                    cell: portList.rowCells[6]
                    width: 40
                    // On a free row its place stays empty.
                    visible: row.bound
                    fill: Theme.positive
                    text: qsTr("free")
                    onRevealRequested: row.reveal()
                    onClicked: HomePageController.freePortFromList(row.port)
                }
                RowButton {
                    objectName: row.objectName + "_copy"
                    cell: portList.rowCells[7]
                    width: 44
                    visible: row.bound
                    fill: Theme.primary
                    text: qsTr("Copy")
                    onRevealRequested: row.reveal()
                    onClicked: ViewHelpers.copyWithToast(row.address + ":" + row.port)
                }
            }
        }

        Row {
            id: footer
            objectName: "portForwardListFooter"
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 12
            anchors.right: parent.right
            anchors.rightMargin: 16
            topPadding: 12
            spacing: 10

            component FooterButton: KitButton {
                property color fill: Theme.primary
                width: 88
                height: 30
                horizontalPadding: Theme.spacingTiny
                background: Rectangle {
                    radius: Theme.radius
                    color: parent.fill
                    opacity: parent.hovered ? 0.85 : 1
                }
                contentItem: KitLabel {
                    horizontalAlignment: Text.AlignHCenter
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: Theme.fontMinimum
                    color: Theme.textOnPrimary
                    font: parent.font
                    text: parent.text
                }
            }

            FooterButton {
                objectName: "portForwardFreeAll"
                fill: Theme.positive
                text: qsTr("Free All")
                onClicked: HomePageController.freeAllPortFromList()
            }
            FooterButton {
                objectName: "portForwardCopyAll"
                fill: Theme.primary
                text: qsTr("Copy All")
                onClicked: HomePageController.copyAll()
            }
        }
    }
}
