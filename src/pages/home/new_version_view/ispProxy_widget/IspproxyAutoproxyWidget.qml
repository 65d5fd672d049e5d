import QtQuick
import QevS5Proxy

// The automatic-switching page (list type 4): the filter block, the first
// port and the number of ports the switching binds, the period in minutes,
// the tip on its charges, and the page's four location dropdowns over all
// of it.  Each edit of the three fields that reads as a number, and each
// pick in a dropdown, stops the switching; the page only shows and edits
// the state of the controller's autoProxyViewModel.
Item {
    id: page
    objectName: "autoProxyPage"

    readonly property HomeSettingViewModel fields: HomePageController.settingViewModel
    readonly property IspProxyAutoProxyViewModel switching: HomePageController.autoProxyViewModel

    // A number field of the page.  After an edit it shows its holder again,
    // which the edit may have corrected.
    component NumberField: KitTextField {
        id: field
        property var holder: () => ""
        property var edit: text => {}
        height: 36
        placeholderText: qsTr("Enter")
        text: holder()
        onEdited: typed => {
            edit(typed)
            text = Qt.binding(holder)
        }
    }

    component FieldLabel: KitLabel {
        anchors.verticalCenter: parent.verticalCenter
        color: Theme.secondaryText
        font.pixelSize: Theme.fontBody
    }

    Item {
        id: content
        anchors.fill: parent
        anchors.leftMargin: 9
        anchors.topMargin: 13
        anchors.rightMargin: 13

        IspproxyAutoproxyFilterWidget {
            id: filter
            width: parent.width
            onListFocusRequested: kind => layers.focusList(kind)
        }

        Column {
            id: settingRows
            anchors.top: filter.bottom
            anchors.topMargin: 20
            anchors.left: parent.left
            anchors.right: parent.right
            spacing: 16

            Row {
                height: 36
                spacing: Theme.spacingMedium
                FieldLabel {
                    text: qsTr("Begin Port:")
                }
                NumberField {
                    objectName: "autoBeginPortField"
                    width: 120
                    label: qsTr("Begin Port:")
                    inputRule: text => InputRules.beginPort(text)
                    holder: () => page.fields.autoBeginPortController
                    edit: text => page.switching.editBeginPort(HomePageController, text)
                }
                Item {
                    width: Theme.spacingHuge
                    height: 1
                }
                FieldLabel {
                    text: qsTr("Port Num:")
                }
                NumberField {
                    objectName: "autoPortNumField"
                    width: 120
                    label: qsTr("Port Num:")
                    inputRule: text => InputRules.digitsOnly(text)
                    holder: () => page.fields.autoPortNumController
                    edit: text => page.switching.editPortNum(HomePageController, text)
                }
            }

            Row {
                height: 36
                spacing: Theme.spacingMedium
                FieldLabel {
                    text: qsTr("Autoswitchtime")
                }
                NumberField {
                    objectName: "autoSwitchTimeField"
                    width: 100
                    label: qsTr("Autoswitchtime")
                    inputRule: text => InputRules.digitsOnly(text)
                    holder: () => page.fields.autoSwitchTimeController
                    edit: text => page.switching.editSwitchTime(HomePageController, text)
                }
                FieldLabel {
                    text: "(min)"
                }
            }

            // The tip on the charges, at most two lines on its pale red box.
            Rectangle {
                objectName: "autoProxyTip"
                width: parent.width
                height: tipText.implicitHeight + 2 * Theme.spacingSmall
                radius: Theme.radiusSmall
                color: Theme.badgeBackground
                KitLabel {
                    id: tipText
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.leftMargin: Theme.spacingMedium
                    anchors.rightMargin: Theme.spacingMedium
                    announced: true
                    wrapMode: Text.WordWrap
                    maximumLineCount: 2
                    color: Theme.badgeText
                    font.pixelSize: Theme.fontCaption
                    text: qsTr("Tip")
                }
            }
        }

        LocationDropdownLayers {
            id: layers
            anchors.fill: parent
            boxes: filter
            listType: 4
            kinds: [HomeSearchViewModel.Country, HomeSearchViewModel.State, HomeSearchViewModel.City,
                    HomeSearchViewModel.Isp]
            pick: (kind, index) => page.switching.pick(HomePageController, kind, index)
        }
    }
}
