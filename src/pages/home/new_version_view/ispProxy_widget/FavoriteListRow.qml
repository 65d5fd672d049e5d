import QtQuick
import QevS5Proxy

// One favourite of the favourites page: its star (which removes the
// favourite), IP, displayed ping ("32" for one without), flag and country
// code, city, ISP, extraction time, postal code (under "BindPort": a
// favourite carries no bound port), online state and remark with its
// pencil, in the columns of the header row.  An online favourite has the
// row shade of `index`'s parity, any other the faint red of a line that is
// not online.  `favorite` is the row's FavoriteListModel roles.  The pencil
// asks for the remark editor (`remarkEditRequested`); a press of the
// secondary button asks the list for the port menu (`pressed`, as
// KitTableRow hands it on).  On the accessibility bus the row is named by
// its IP, and its description reads every column under its title.
KitTableRow {
    id: row

    property var favorite: ({})

    signal remarkEditRequested()

    readonly property bool online: favorite.status === "Online"
    readonly property string ip: textOf(favorite.ip)
    readonly property string remark: textOf(favorite.remark)
    readonly property string ping: favorite.ping !== undefined && favorite.ping !== null ? String(favorite.ping) : "32"
    readonly property string extractTime: ViewHelpers.extractTime(textOf(favorite.bind_time))
    readonly property string onlineText: online ? qsTr("Online") : qsTr("offline")

    // A role that may be missing, as a text.
    function textOf(value) {
        return value === undefined || value === null ? "" : String(value)
    }

    offline: !online
    accessibleName: ip
    columnTexts: [[qsTr("ProxyIP"), ip], [qsTr("Ping"), ping], [qsTr("Country"), textOf(favorite.country)],
                  [qsTr("City"), textOf(favorite.city)], [qsTr("ISP"), textOf(favorite.isp)],
                  [qsTr("Extract Time"), extractTime], [qsTr("BindPort"), textOf(favorite.postal)],
                  [qsTr("Online"), onlineText], [qsTr("Remark"), remark]]

    // A text centred under its centred title; with `shrink` its font
    // shrinks until the text fits the column.
    component CentredCell: Item {
        id: cell
        property alias text: label.text
        property alias color: label.color
        property bool shrink: false
        KitCellText {
            id: label
            objectName: cell.objectName + "_text"
            anchors.fill: parent
            horizontalAlignment: Text.AlignHCenter
            fontSizeMode: cell.shrink ? Text.HorizontalFit : Text.FixedSize
            minimumPixelSize: Theme.fontMinimum
        }
    }

    // Over the row's own pointer area, so that the star and the pencil take
    // their clicks; presses elsewhere fall through to the row.
    FlexRow {
        parent: row
        z: 1
        anchors.fill: parent
        anchors.margins: 2
        columns: ListColumns.favoriteList

        // The star.
        Item {
            KitIconButton {
                objectName: row.objectName + "_star"
                x: 10
                anchors.verticalCenter: parent.verticalCenter
                iconWidth: 15
                iconHeight: 15
                iconName: Theme.dark ? "images/darktodylist_select.png" : "images/todylist_select.png"
                text: qsTr("Unfavorite")
                onClicked: HomePageController.NewCancelFavorite(row.ip, row.textOf(row.favorite.sn))
            }
        }
        LineTextCell {
            objectName: row.objectName + "_ip"
            inset: 16
            text: ViewHelpers.breakWord(row.ip)
        }
        LineTextCell {
            objectName: row.objectName + "_ping"
            inset: 0
            text: row.ping
        }
        CountryCell {
            objectName: row.objectName + "_country"
            inset: 0
            code: row.textOf(row.favorite.country)
        }
        LineTextCell {
            objectName: row.objectName + "_city"
            inset: 0
            text: ViewHelpers.breakWord(row.textOf(row.favorite.city))
        }
        LineTextCell {
            objectName: row.objectName + "_isp"
            inset: 0
            text: ViewHelpers.breakWord(row.textOf(row.favorite.isp))
        }
        LineTextCell {
            objectName: row.objectName + "_extractTime"
            inset: 0
            text: row.extractTime
        }
        CentredCell {
            objectName: row.objectName + "_postal"
            text: row.textOf(row.favorite.postal)
        }
        // The online state, shrunk to fit its column.
        CentredCell {
            objectName: row.objectName + "_online"
            color: row.online ? Theme.positive : Theme.negative
            shrink: true
            text: row.onlineText
        }
        // The remark, then the pencil 25 from the column's end.
        Item {
            id: remarkCell
            KitCellText {
                objectName: row.objectName + "_remark_text"
                anchors.left: parent.left
                anchors.right: pencil.left
                anchors.rightMargin: Theme.spacingTiny
                height: parent.height
                announced: true
                text: row.remark
            }
            KitIconButton {
                id: pencil
                objectName: row.objectName + "_pencil"
                anchors.right: parent.right
                anchors.rightMargin: 25 - padding
                anchors.verticalCenter: parent.verticalCenter
                padding: 4
                iconWidth: 8
                iconHeight: 11
                iconName: Theme.dark ? "images/darkfavorlist_edit.png" : "images/favorlist_edit.png"
                text: qsTr("Edit remark")
                onClicked: row.remarkEditRequested()
            }
        }
        Item {}
    }
}
