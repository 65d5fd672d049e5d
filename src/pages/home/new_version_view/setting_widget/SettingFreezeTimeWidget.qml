import QtQuick
import QtQuick.Layouts
import QevS5Proxy

// Settings row 4: the line freeze time in hours, digits only, and its
// "Save", which stores it.
ColumnLayout {
    id: freeze
    objectName: "settingFreezeRow"
    spacing: Theme.spacingSmall

    readonly property HomeSettingViewModel settings: HomePageController.settingViewModel

    SettingRowTitle {
        objectName: "settingFreezeTitle"
        Layout.fillWidth: true
        label: qsTr("Set proxy line freeze time: ")
        note: qsTr("(After setting the time, the extraced IP will no longer be displayed within the set time,[Unit:hour])")
    }
    RowLayout {
        spacing: Theme.spacingMedium
        KitTextField {
            objectName: "settingFreezeTime"
            Layout.preferredWidth: 405
            label: qsTr("Set proxy line freeze time: ")
            placeholderText: "100"
            text: freeze.settings.freezeTimeController
            inputRule: InputRules.digitsOnly
            onEdited: (text) => freeze.settings.freezeTimeController = text
        }
        SettingActionButton {
            objectName: "settingFreezeSave"
            text: qsTr("Save")
            onClicked: HomePageController.saveFreezeTime()
        }
    }
}
