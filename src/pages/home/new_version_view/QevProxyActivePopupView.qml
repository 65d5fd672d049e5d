import QtQuick
import QevS5Proxy

// The advert: the service's picture over the panel veil.  A tap on the
// picture opens the advert's link and closes it; the close button only
// closes it.  A tap on the veil leaves the advert and closes the small
// popups.
PanelVeil {
    id: advert
    objectName: "activePopup"

    readonly property var popup: HomePageController.popupModel

    Image {
        id: picture
        objectName: "activePopupImage"
        anchors.centerIn: parent
        width: 420
        height: 400
        fillMode: Image.PreserveAspectFit
        asynchronous: true
        source: advert.popup.img !== undefined ? advert.popup.img : ""
        opacity: status === Image.Ready ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 250 } }

        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: {
                HomePageController.jumpBrowser(advert.popup.jump_url !== undefined ? advert.popup.jump_url : "")
                HomePageController.showActivePopup = false
            }
        }
    }

    AppImage {
        objectName: "activePopupClose"
        anchors.right: picture.right
        anchors.top: picture.top
        anchors.topMargin: 50
        width: 30
        height: 30
        name: HomePageController.popupCloseHover ? "images/popup_close_hov.png" : "images/popup_close_nor.png"
        HoverFlagArea {
            anchors.fill: parent
            flag: "popupCloseHover"
            onClicked: HomePageController.showActivePopup = false
        }
    }
}
