import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import QevS5Proxy

// The update notice over the panel veil, in one light look in both themes:
// the release notes and the two choices.  The close icon and "Remind me
// later" close it unless the update is forced; "Update and restart" opens
// the download page in the browser as well.
Item {
    id: notice
    objectName: "homeUpdateView"

    signal closeRequested()

    readonly property var update: HomePageController.updateModel

    PanelVeil {
        anchors.fill: parent
    }

    // One of the notice's two buttons: `fill` behind its text, a shade
    // darker under the pointer.
    component NoticeButton: KitButton {
        id: button
        property color fill
        property color hoverFill
        property color textColour
        height: 34
        font.pixelSize: Theme.fontLarge
        ringRadius: 2
        contentItem: KitLabel {
            horizontalAlignment: Text.AlignHCenter
            font: button.font
            color: button.textColour
            text: button.text
        }
        background: Rectangle {
            radius: 2
            color: button.hovered ? button.hoverFill : button.fill
        }
    }

    Rectangle {
        id: panel
        objectName: "updatePanel"
        anchors.centerIn: parent
        width: 500
        height: 240
        radius: Theme.radius
        color: Theme.updatePanel

        Accessible.role: Accessible.Dialog
        Accessible.name: title.text

        // Taps on the panel stay in it.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
        }

        KitLabel {
            id: title
            objectName: "updateTitle"
            x: 20
            width: 300
            height: 40
            announced: true
            color: Theme.updateText
            font.pixelSize: Theme.fontSmall
            text: qsTr("Update")
        }

        KitIconButton {
            id: close
            objectName: "updateClose"
            anchors.right: parent.right
            anchors.rightMargin: 14
            anchors.verticalCenter: title.verticalCenter
            padding: 6
            iconWidth: 12
            iconHeight: 12
            iconName: "images/PortForwardList_close.png"
            text: qsTr("Close")
            onClicked: HomePageController.remindUpdateLater()
        }

        AppImage {
            id: logo
            objectName: "updateLogo"
            x: 46
            y: 50
            width: 68
            height: 67
            name: "images/update_logo.png"
        }

        Column {
            id: body
            anchors.left: logo.right
            anchors.leftMargin: 16
            anchors.right: parent.right
            anchors.rightMargin: 40
            y: 50
            height: buttons.y - 10 - y
            spacing: 10

            KitLabel {
                id: heading
                objectName: "updateHeading"
                width: parent.width
                announced: true
                color: Theme.updateText
                font.pixelSize: Theme.fontHeading
                font.weight: Font.Medium
                text: qsTr("Time to update")
            }

            Flickable {
                id: notes
                objectName: "updateNotesArea"
                width: parent.width
                height: parent.height - heading.height - parent.spacing
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                contentWidth: width
                contentHeight: notesText.height
                flickableDirection: Flickable.VerticalFlick

                ScrollBar.vertical: ScrollBar {
                    policy: notes.contentHeight > notes.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
                }

                Text {
                    id: notesText
                    objectName: "updateNotes"
                    width: notes.width - Theme.spacingSmall
                    wrapMode: Text.Wrap
                    textFormat: Text.RichText
                    color: Theme.updateNotes
                    linkColor: Theme.link
                    font.pixelSize: Theme.fontSmall
                    lineHeight: 1.5
                    // Rich text takes the colour of its links from a style.
                    text: "<style>a { color: " + Theme.link + "; }</style>" + ViewHelpers.safeHtml(notice.update.desc !== undefined && notice.update.desc !== null
                                               ? notice.update.desc : "")
                    Accessible.role: Accessible.StaticText
                    Accessible.name: ViewHelpers.safeHtmlText(notice.update.desc !== undefined
                                                              && notice.update.desc !== null ? notice.update.desc : "")
                    onLinkActivated: link => HomePageController.jumpBrowser(link)

                    HoverHandler {
                        cursorShape: notesText.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor
                    }
                }
            }
        }

        Row {
            id: buttons
            anchors.right: parent.right
            anchors.rightMargin: 20
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 20
            spacing: 16

            NoticeButton {
                objectName: "updateLater"
                width: 146
                fill: Theme.updateLater
                hoverFill: Theme.updateLaterHover
                textColour: Theme.primary
                text: qsTr("Remind me later")
                onClicked: HomePageController.remindUpdateLater()
            }
            NoticeButton {
                id: now
                objectName: "updateNow"
                width: 162
                fill: Theme.primary
                hoverFill: Theme.primaryHover
                textColour: Theme.textOnPrimary
                text: qsTr("Update and restart")
                onClicked: HomePageController.updateAndRestart()
            }
        }
    }
}
