import QtQuick
import QevS5Proxy

// The notice banner with the first service message: its title and
// subtitle, "Known" to dismiss it and "View Details" to open the messages.
Item {
    id: banner
    objectName: "noticeBanner"
    width: 260
    height: content.height + 28

    ThemePalette { id: theme }

    AppImage {
        anchors.fill: parent
        fillMode: Image.Stretch
        name: theme.dark ? "images/darknoteback.png" : "images/Lightnoteback.png"
    }

    // Taps on the banner's empty part close the small popups.
    MouseArea {
        anchors.fill: parent
        onClicked: HomePageController.closeAllPopupView()
    }

    AppImage {
        objectName: "noticeClose"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 12
        width: 8
        height: 8
        name: theme.dark ? "images/darkhome_invalidClose.png" : "images/lightnorclose.png"

        MouseArea {
            anchors.fill: parent
            anchors.margins: -8
            cursorShape: Qt.PointingHandCursor
            onClicked: HomePageController.showNoticeBanner = false
        }
    }

    Column {
        id: content
        x: 14
        y: 14
        width: banner.width - 28
        spacing: 8

        Row {
            spacing: 8
            width: parent.width - 12
            AppImage {
                width: 24
                height: 24
                name: "images/lingdang.png"
            }
            Text {
                objectName: "noticeTitle"
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 32
                elide: Text.ElideRight
                color: theme.text
                font.pixelSize: 12
                font.weight: Font.DemiBold
                textFormat: Text.PlainText
                text: HomePageController.noticeTitle
            }
        }

        Text {
            objectName: "noticeSubtitle"
            width: parent.width
            wrapMode: Text.Wrap
            color: theme.secondaryText
            font.pixelSize: 12
            lineHeight: 1.2
            textFormat: Text.PlainText
            text: HomePageController.noticeSubtitle
        }

        Row {
            anchors.right: parent.right
            spacing: 8

            Rectangle {
                objectName: "noticeKnown"
                width: Math.max(64, knownLabel.implicitWidth + 20)
                height: 26
                radius: 6
                color: "transparent"
                border.color: knownArea.containsMouse ? theme.primary : theme.border
                Text {
                    id: knownLabel
                    anchors.centerIn: parent
                    color: theme.text
                    font.pixelSize: 12
                    text: qsTr("Known")
                }
                MouseArea {
                    id: knownArea
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: HomePageController.showNoticeBanner = false
                }
            }

            Item {
                objectName: "noticeViewDetails"
                width: Math.max(80, detailsLabel.implicitWidth + 20)
                height: 26
                AppImage {
                    anchors.fill: parent
                    fillMode: Image.Stretch
                    name: "images/VD.png"
                }
                Text {
                    id: detailsLabel
                    anchors.centerIn: parent
                    color: "white"
                    font.pixelSize: 12
                    text: qsTr("View Details")
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: {
                        HomePageController.showNoticeBanner = false
                        HomePageController.showMessages = true
                    }
                }
            }
        }
    }
}
