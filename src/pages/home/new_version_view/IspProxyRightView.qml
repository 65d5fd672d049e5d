import QtQuick
import QevS5Proxy

// The rotating-residential page: in a rounded frame, the top bar, the tab bar
// of the five list types, the page of the current list type and, except on
// the extraction-link page, the bottom bar.  Only the current list type's
// page is built; choosing another builds it anew.
//
// The pages are the views named in `pageNames` (ViewByName), by list type;
// until a page has its own view, its stand-in holds the place.
Rectangle {
    id: frame
    objectName: "ispProxyRightView"
    radius: Theme.radius
    color: Theme.pageBackground

    readonly property var pageNames: ["", "IspProxyListWidget", "IspProxyTodayListWidget", "IspProxyFavoriteListView",
                                      "IspproxyAutoproxyWidget", "ApiProxyWidget"]

    QevPorxyMianTopView {
        id: topBar
        anchors.top: parent.top
        anchors.topMargin: 10
        anchors.left: parent.left
        anchors.right: parent.right
    }

    IspProxyListTypeWidget {
        id: tabBar
        anchors.top: topBar.bottom
        anchors.topMargin: 20
        anchors.left: parent.left
        anchors.right: parent.right
    }

    ViewByName {
        id: listTypePage
        objectName: "listTypePage"
        anchors.top: tabBar.bottom
        anchors.bottom: bottomBar.visible ? bottomBar.top : parent.bottom
        anchors.bottomMargin: bottomBar.visible ? 12 : 0
        anchors.left: parent.left
        anchors.right: parent.right
        viewName: frame.pageNames[HomePageController.ispTab] || ""
    }

    ViewByName {
        id: bottomBar
        objectName: "bottomBarPosition"
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        visible: HomePageController.showIspBottomBar
        viewName: "IspProxyBottomWidget"
    }
}
