import QtQuick
import QtQuick.Layouts
import QevS5Proxy

// The settings page: under the top bar, launch at login, the local port
// range, the country limit, the line freeze time and the default billing
// mode.  Its fields are the setting view model's; it looks the same whether
// or not anyone is signed in.
Rectangle {
    id: page
    objectName: "settingsPage"
    radius: Theme.radius
    color: Theme.pageBackground

    function billingArrow(open) {
        if (Theme.dark)
            return open ? "images/darkhome_personup.png" : "images/darkhome_persondown.png"
        return open ? "images/home_personup.png" : "images/home_persondown.png"
    }

    QevPorxyMianTopView {
        id: topBar
        anchors.top: parent.top
        anchors.topMargin: 10
        anchors.left: parent.left
        anchors.right: parent.right
    }

    Flickable {
        id: scroller
        anchors.top: topBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.topMargin: Theme.spacingHuge
        clip: true
        contentHeight: rows.implicitHeight + Theme.spacingHuge
        boundsBehavior: Flickable.StopAtBounds
        // Taps on empty ground reach the home page (closing its menus)
        // while nothing needs scrolling.
        interactive: contentHeight > height

        ColumnLayout {
            id: rows
            x: 30
            width: scroller.width - 60
            spacing: 28

            SettingLaunchWidget {
                Layout.fillWidth: true
            }
            SettingPortWidget {
                Layout.fillWidth: true
            }
            SettingLimitCountryWidget {
                Layout.fillWidth: true
            }
            SettingFreezeTimeWidget {
                Layout.fillWidth: true
            }

            // Row 5: the billing mode the next start begins with.
            ColumnLayout {
                objectName: "settingBillingRow"
                Layout.fillWidth: true
                spacing: Theme.spacingSmall

                SettingRowTitle {
                    objectName: "settingBillingTitle"
                    Layout.fillWidth: true
                    label: qsTr("CHE")
                }
                RowLayout {
                    spacing: Theme.spacingMedium
                    KitButton {
                        id: billingButton
                        objectName: "settingBillingButton"
                        Layout.preferredWidth: 405
                        Layout.preferredHeight: 36
                        text: HomePageController.defaultBillingModeText === "0" ? qsTr("IP billing") : qsTr("Data billing")
                        leftPadding: Theme.spacingMedium
                        rightPadding: Theme.spacingMedium
                        onClicked: HomePageController.switchDefaultBillingMenu()
                        Component.onCompleted: MenuOpeners.defaultBillingMenu = billingButton

                        Accessible.role: Accessible.ComboBox
                        Accessible.name: qsTr("CHE")
                        Accessible.description: text

                        contentItem: RowLayout {
                            spacing: Theme.spacingSmall
                            KitLabel {
                                Layout.fillWidth: true
                                color: Theme.text
                                font.pixelSize: Theme.fontSmall
                                text: billingButton.text
                            }
                            AppImage {
                                objectName: "settingBillingArrow"
                                Layout.preferredWidth: 8
                                Layout.preferredHeight: 5
                                name: page.billingArrow(HomePageController.showDefaultBillingMenu)
                            }
                        }
                        background: Rectangle {
                            radius: Theme.radius
                            color: Theme.field
                            border.width: 1
                            border.color: billingButton.hovered || HomePageController.showDefaultBillingMenu
                                          ? Theme.primary : Theme.border
                        }
                    }
                    SettingActionButton {
                        objectName: "settingBillingSave"
                        text: qsTr("Save")
                        onClicked: HomePageController.saveDefaultBillingMode()
                    }
                }
            }
        }
    }
}
