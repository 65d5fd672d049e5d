import QtQuick
import QevS5Proxy

// One row of the today list: where the line is, when it was extracted, the
// local port it is bound to and whether it is usable, with its star (a
// favourite by IP), "Check" on a bound line and "Apply" for a refund of its
// IP.  `entry` is the row's TodayListModel, `index` its position among the
// visible rows (its shade).  A press of the secondary button asks the list
// for the port menu (`pressed`, as KitTableRow hands it on).  On the
// accessibility bus the row is named by its IP, its description reads every
// column under its title, and each text column is read on its own too.
KitTableRow {
    id: row

    // Empty while the row is being taken down.
    property var entry: ({})

    readonly property bool online: entry.status === "Online"
    readonly property bool starred: {
        const favorites = HomePageController.favoriteIpList
        // Every change of the favourites, also a reset to as many others.
        void favorites.revision
        for (let i = 0; i < favorites.count; ++i)
            if (favorites.get(i).ip === entry.ip)
                return true
        return false
    }
    readonly property bool trafficTag: entry.type === 3 || entry.type === 4
    readonly property bool apiTag: entry.type === 1 || entry.type === 4
    readonly property bool usable: entry.usable === true
    readonly property bool bound: entry.isBind === true
    readonly property string bindPort: entry.BindPort !== undefined ? entry.BindPort : ""
    readonly property string extractTime: {
        const seconds = Number(row.entry.bind_time)
        return row.entry.bind_time !== "" && Number.isInteger(seconds)
            ? Qt.formatDateTime(new Date(seconds * 1000), "MM-dd HH:mm:ss") : ""
    }

    readonly property string ping: entry.ping !== undefined ? String(entry.ping) : "32"
    readonly property string isp: entry.isp !== undefined ? entry.isp : ""
    readonly property string usableText: usable ? "True" : "False"
    readonly property string onlineText: online ? qsTr("Online") : qsTr("offline")

    offline: !online
    accessibleName: entry.ip
    columnTexts: [[qsTr("ProxyIP"), entry.ip], ["", [trafficTag ? "Traffic" : "", apiTag ? "API" : ""]
                      .filter(tag => tag !== "").join(" ")],
                  [qsTr("Ping"), ping], [qsTr("Country"), entry.country], [qsTr("City"), entry.city],
                  [qsTr("ZIP"), entry.postal], [qsTr("ISP"), isp], [qsTr("Extract Time"), extractTime],
                  [qsTr("Port"), bindPort], [qsTr("Usable"), usableText], [qsTr("Online"), onlineText]]

    // Over the row's own pointer area, so that the row's controls take their
    // clicks; presses elsewhere fall through to the row.
    FlexRow {
        id: cells
        parent: row
        z: 1
        anchors.fill: parent
        anchors.margins: 2
        columns: ListColumns.todayList

        // The row's text columns, each read on the bus on its own.
        component Cell: LineTextCell {
            inset: 4
            announced: true
        }
        component Tag: Rectangle {
            property alias text: tagLabel.text
            height: 20
            radius: Theme.radius
            color: "transparent"
            border.color: Theme.primary
            border.width: 1
            KitLabel {
                id: tagLabel
                anchors.centerIn: parent
                announced: true
                color: Theme.primary
                font.pixelSize: Theme.fontCaption
            }
        }

        // The star.
        Item {
            KitIconButton {
                id: star
                objectName: row.objectName + "_star"
                x: 10
                anchors.verticalCenter: parent.verticalCenter
                iconWidth: 15
                iconHeight: 15
                iconName: row.starred ? (Theme.dark ? "images/darktodylist_select.png" : "images/todylist_select.png")
                                      : (Theme.dark ? "images/darktodylist_unselect.png" : "images/todylist_unselect.png")
                text: row.starred ? qsTr("Unfavorite") : qsTr("Favorite")
                onClicked: {
                    if (row.starred)
                        HomePageController.NewCancelFavorite(row.entry.ip, row.entry.sn)
                    else
                        HomePageController.NewFavoerite(row.entry.ip, row.entry.sn)
                }
            }
        }
        Cell {
            objectName: row.objectName + "_ip"
            text: ViewHelpers.breakWord(row.entry.ip)
            accessibleText: row.entry.ip
        }
        // The tags, not translated.
        Item {
            Row {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 5
                Tag {
                    objectName: row.objectName + "_trafficTag"
                    width: 44
                    visible: row.trafficTag
                    text: "Traffic"
                }
                Tag {
                    objectName: row.objectName + "_apiTag"
                    width: 28
                    visible: row.apiTag
                    text: "API"
                }
            }
        }
        Cell {
            objectName: row.objectName + "_ping"
            text: row.ping
        }
        CountryCell {
            objectName: row.objectName + "_country"
            inset: 0
            announced: true
            code: row.entry.country !== undefined ? row.entry.country : ""
        }
        Cell {
            objectName: row.objectName + "_city"
            text: ViewHelpers.breakWord(row.entry.city)
            accessibleText: row.entry.city
        }
        Cell {
            objectName: row.objectName + "_zip"
            text: ViewHelpers.breakWord(row.entry.postal)
            accessibleText: row.entry.postal
        }
        Cell {
            objectName: row.objectName + "_isp"
            text: ViewHelpers.breakWord(row.isp)
            accessibleText: row.isp
        }
        Cell {
            objectName: row.objectName + "_extractTime"
            text: row.extractTime
        }
        Cell {
            objectName: row.objectName + "_port"
            text: row.bindPort
        }
        Cell {
            objectName: row.objectName + "_usable"
            inset: 10
            color: row.online && row.usable ? Theme.positive : Theme.negative
            text: row.usableText
        }
        Cell {
            objectName: row.objectName + "_online"
            color: row.online ? Theme.positive : Theme.negative
            shrink: true
            trailing: 6
            text: row.onlineText
        }
        // "Check" on a bound line; an empty space otherwise.  The button is
        // 44 wide, wider where its label needs it, as far as its column goes.
        Item {
            id: checkColumn
            KitButton {
                objectName: row.objectName + "_check"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(checkColumn.width, Math.max(44, checkLabel.implicitWidth + 8))
                height: 20
                minimumWidth: 0
                horizontalPadding: 4
                visible: row.bound
                font.pixelSize: Theme.fontCaption
                text: qsTr("Check")
                contentItem: KitLabel {
                    id: checkLabel
                    horizontalAlignment: Text.AlignHCenter
                    color: Theme.textOnPrimary
                    font.pixelSize: Theme.fontCaption
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: Theme.fontMinimum
                    text: qsTr("Check")
                }
                background: Rectangle {
                    radius: Theme.radius
                    color: Theme.checkButton
                }
                onClicked: {
                    HomePageController.showTip = true
                    HomePageController.Homecheakipiswork(row.bindPort)
                }
            }
        }
        // "Apply": the refund of the IP.
        Item {
            Item {
                width: 66
                height: parent.height
                KitLink {
                    objectName: row.objectName + "_apply"
                    anchors.centerIn: parent
                    contentItem: KitLabel {
                        color: Theme.link
                        font.pixelSize: Theme.fontSmall
                        font.underline: true
                        text: qsTr("Apply")
                    }
                    text: qsTr("Apply")
                    onClicked: HomePageController.returnIp(row.entry, true)
                }
            }
        }
    }
}
