import QtQuick
import QtQuick.Layouts
import QevS5Proxy

// Settings row 3: the countries the proxy list may offer, a comma list of
// codes ("All" or nothing for every country), and its "Save".
ColumnLayout {
    id: limit
    objectName: "settingLimitRow"
    spacing: Theme.spacingSmall

    readonly property HomeSettingViewModel settings: HomePageController.settingViewModel

    SettingRowTitle {
        objectName: "settingLimitTitle"
        Layout.fillWidth: true
        label: qsTr("Limit Country selection in ProxyList:")
        note: qsTr("(e.g: US,JP,SG or All for no limit)")
    }
    RowLayout {
        spacing: Theme.spacingMedium
        KitTextField {
            objectName: "settingLimitCountry"
            Layout.preferredWidth: 405
            label: qsTr("Limit Country selection in ProxyList:")
            placeholderText: qsTr("all")
            text: limit.settings.limitCountryController
            onEdited: (text) => limit.settings.limitCountryController = text
        }
        SettingActionButton {
            objectName: "settingLimitSave"
            text: qsTr("Save")
            onClicked: HomePageController.saveLimitCountry()
        }
    }
}
