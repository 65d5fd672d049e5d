import QtQuick
import QevS5Proxy

// The notice banner with the first service message: its title and
// subtitle, "Known" to dismiss it and "View Details" to open the messages.
Item {
    id: banner
    objectName: "noticeBanner"
    width: 260
    height: content.height + 28

    Accessible.role: Accessible.Notification
    Accessible.name: HomePageController.noticeTitle

    AppImage {
        anchors.fill: parent
        fillMode: Image.Stretch
        name: Theme.dark ? "images/darknoteback.png" : "images/Lightnoteback.png"
    }

    // Taps on the banner's empty part close the small popups.
    MouseArea {
        anchors.fill: parent
        onClicked: HomePageController.closeAllPopupView()
    }

    KitIconButton {
        objectName: "noticeClose"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 4
        padding: 8
        iconWidth: 8
        iconHeight: 8
        iconName: Theme.dark ? "images/darkhome_invalidClose.png" : "images/lightnorclose.png"
        text: qsTr("Close")
        onClicked: HomePageController.showNoticeBanner = false
    }

    Column {
        id: content
        x: 14
        y: 14
        width: banner.width - 28
        spacing: Theme.spacingSmall

        Row {
            spacing: Theme.spacingSmall
            width: parent.width - 12
            AppImage {
                width: 24
                height: 24
                name: "images/lingdang.png"
            }
            KitLabel {
                objectName: "noticeTitle"
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 32
                announced: true
                color: Theme.text
                font.pixelSize: Theme.fontSmall
                font.weight: Font.DemiBold
                text: HomePageController.noticeTitle
            }
        }

        KitLabel {
            objectName: "noticeSubtitle"
            width: parent.width
            announced: true
            wrapMode: Text.Wrap
            verticalAlignment: Text.AlignTop
            color: Theme.secondaryText
            font.pixelSize: Theme.fontSmall
            lineHeight: 1.2
            text: HomePageController.noticeSubtitle
        }

        Row {
            anchors.right: parent.right
            spacing: Theme.spacingSmall

            KitButton {
                objectName: "noticeKnown"
                minimumWidth: 64
                height: 26
                horizontalPadding: 10
                font.pixelSize: Theme.fontSmall
                text: qsTr("Known")
                onClicked: HomePageController.showNoticeBanner = false
            }

            KitButton {
                objectName: "noticeViewDetails"
                look: KitButton.Primary
                minimumWidth: 80
                height: 26
                horizontalPadding: 10
                font.pixelSize: Theme.fontSmall
                text: qsTr("View Details")
                background: AppImage {
                    fillMode: Image.Stretch
                    name: "images/VD.png"
                }
                onClicked: {
                    HomePageController.showNoticeBanner = false
                    HomePageController.showMessages = true
                }
            }
        }
    }
}
