import QtQuick
import QtQuick.Layouts
import QevS5Proxy

// Settings row 2, on one line: the first local port and the number of
// ports, each ruled as typed, and "Used", which applies the range and shows
// the new port table in the port-forward list at once.
RowLayout {
    id: ports
    objectName: "settingPortRow"
    spacing: Theme.spacingMedium

    readonly property HomeSettingViewModel settings: HomePageController.settingViewModel

    KitLabel {
        objectName: "settingBeginPortLabel"
        announced: true
        color: Theme.text
        font.pixelSize: Theme.fontBody
        text: qsTr("Begin Port:")
    }
    KitTextField {
        id: beginPort
        objectName: "settingBeginPort"
        Layout.preferredWidth: 188
        label: qsTr("Begin Port:")
        placeholderText: "40000"
        text: ports.settings.beginPortController
        inputRule: InputRules.beginPort
        onEdited: (text) => ports.settings.beginPortController = text
    }
    KitLabel {
        objectName: "settingPortNumLabel"
        Layout.leftMargin: Theme.spacingSmall
        announced: true
        color: Theme.text
        font.pixelSize: Theme.fontBody
        text: qsTr("Port Num:")
    }
    KitTextField {
        objectName: "settingPortNum"
        Layout.preferredWidth: 100
        label: qsTr("Port Num:")
        placeholderText: "100"
        text: ports.settings.portNumController
        inputRule: (text) => InputRules.portCount(text, ports.settings.beginPortController)
        onEdited: (text) => ports.settings.portNumController = text
    }
    SettingActionButton {
        objectName: "settingPortUsed"
        text: qsTr("Used")
        onClicked: HomePageController.applyPortRange()
    }
    Item { Layout.fillWidth: true }
}
