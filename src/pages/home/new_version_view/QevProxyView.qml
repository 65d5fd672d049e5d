import QtQuick
import QevS5Proxy

// The page area: the left column beside the page chosen in it.  Only the
// chosen page is built; choosing another page builds it anew.
Item {
    id: area
    objectName: "pageArea"

    readonly property LeftNavigationViewModel navigation: HomePageController.leftNavigationViewModel

    // One page of the right area, present while `shown` holds.
    component PagePosition: ViewByName {
        property bool shown: false
        anchors.fill: parent
        active: shown
    }

    QevProxyLeftView {
        id: leftColumn
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.left: parent.left
    }

    Item {
        id: pages
        anchors.left: leftColumn.right
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.topMargin: 10
        anchors.rightMargin: 10
        anchors.bottomMargin: 10

        PagePosition {
            objectName: "rotatingPage"
            viewName: "IspProxyRightView"
            shown: area.navigation.rotatingSelected
        }
        PagePosition {
            objectName: "staticPage"
            viewName: "StaticIPsRightView"
            shown: area.navigation.staticSelected
        }
        PagePosition {
            objectName: "settingPage"
            viewName: "SettingRightView"
            shown: area.navigation.settingSelected
        }
    }
}
