import QtQuick
import QtQuick.Templates as T
import QtQuick.Layouts
import QevS5Proxy

// Settings row 1: launch at login, a label and its toggle.  The toggle asks
// the system whether the client starts at login and turns that around; its
// picture shows what the system then reports.
RowLayout {
    id: launch
    objectName: "settingLaunchRow"
    spacing: Theme.spacingMedium

    readonly property HomeSettingViewModel settings: HomePageController.settingViewModel

    function pictureName() {
        const on = settings.launchEnabled
        const over = settings.launchHover
        if (on)
            return over ? "images/launch_select_hov.png" : "images/launch_select_nor.png"
        if (Theme.dark)
            return over ? "images/darklaunch_unselect_hov.png" : "images/darklaunch_unselect_nor.png"
        return over ? "images/launch_unselect_hov.png" : "images/launch_unselect_nor.png"
    }

    KitLabel {
        id: label
        objectName: "settingLaunchLabel"
        Layout.preferredWidth: implicitWidth
        Layout.minimumWidth: Math.min(implicitWidth, launch.width - toggle.width - launch.spacing)
        announced: true
        color: Theme.text
        font.pixelSize: Theme.fontBody
        text: qsTr("Automatically launch QevS5Proxy when you turn on your device:")
    }

    // A check box on the accessibility bus, checked while launch at login
    // is on.  A click, Space and Return ask the controller to turn it around
    // and leave the state to what the system then reports: the box never
    // flips on its own.
    T.CheckBox {
        id: toggle
        hoverEnabled: true
        focusPolicy: Qt.StrongFocus
        font.pixelSize: Theme.fontSmall
        Keys.forwardTo: toggleSupport
        Accessible.name: text

        KitControlSupport {
            id: toggleSupport
            ringRadius: 8
            hoverHolder: Hover.Launch
        }

        objectName: "settingLaunchToggle"
        text: label.text
        padding: 2
        implicitWidth: 29 + leftPadding + rightPadding
        implicitHeight: 16 + topPadding + bottomPadding
        indicator: null
        checked: launch.settings.launchEnabled
        nextCheckState: function() { return checkState }
        onClicked: {
            HomePageController.switchLaunchAtLogin()
            // Return toggles the box itself (KitControlSupport): it follows
            // the reported state again.
            checked = Qt.binding(function() { return launch.settings.launchEnabled })
        }

        contentItem: AppImage {
            objectName: "settingLaunchToggle_icon"
            width: 29
            height: 16
            name: launch.pictureName()
        }
    }

    Item { Layout.fillWidth: true }
}
