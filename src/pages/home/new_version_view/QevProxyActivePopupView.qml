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

    KitButton {
        id: picture
        objectName: "activePopupImage"
        anchors.centerIn: parent
        width: 420
        height: 400
        horizontalPadding: 0
        ringRadius: 0
        text: advert.popup.name !== undefined && advert.popup.name !== "" ? advert.popup.name : qsTr("View Details")
        // The picture's loading state, for whoever waits for it.
        readonly property alias status: image.status

        contentItem: Image {
            id: image
            objectName: "activePopupPicture"
            fillMode: Image.PreserveAspectFit
            asynchronous: true
            source: advert.popup.img !== undefined ? advert.popup.img : ""
            opacity: status === Image.Ready ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 250 } }
        }
        background: null
        onClicked: {
            HomePageController.jumpBrowser(advert.popup.jump_url !== undefined ? advert.popup.jump_url : "")
            HomePageController.showActivePopup = false
        }
    }

    KitIconButton {
        objectName: "activePopupClose"
        anchors.right: picture.right
        anchors.top: picture.top
        anchors.topMargin: 50
        iconWidth: 30
        iconHeight: 30
        hoverHolder: Hover.PopupClose
        text: qsTr("Close")
        iconName: "images/popup_close_nor.png"
        hoverIconName: "images/popup_close_hov.png"
        onClicked: HomePageController.showActivePopup = false
    }
}
