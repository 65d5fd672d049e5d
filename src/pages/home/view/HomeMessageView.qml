import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import QevS5Proxy

// The service's messages over the panel veil: the titles with their unread
// dots on the left, the body of the message chosen last on the right.  Each
// opening reloads the messages; the read flags and the chosen body stay
// with the controller from one opening to the next.
Item {
    id: overlay
    objectName: "homeMessageView"

    signal closeRequested()

    // A text of the service, or the fallback when the message has none.
    function orText(value, fallback) {
        return value === undefined || value === null ? fallback : value
    }

    Component.onCompleted: HomePageController.GetHomeMeeage()

    PanelVeil {
        anchors.fill: parent
    }

    Rectangle {
        id: panel
        objectName: "messagePanel"
        anchors.centerIn: parent
        width: 680
        height: 445
        radius: Theme.radius
        color: Theme.pageBackground

        Accessible.role: Accessible.Dialog
        Accessible.name: title.text

        // Taps on the panel stay in it.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
        }

        KitLabel {
            id: title
            objectName: "messageTitle"
            x: 20
            width: 300
            height: 40
            announced: true
            font.pixelSize: Theme.fontLarge
            font.weight: Font.Medium
            text: qsTr("My Message")
        }

        KitButton {
            id: readAll
            objectName: "messageReadAll"
            anchors.right: close.left
            anchors.rightMargin: Theme.spacingMedium
            anchors.verticalCenter: title.verticalCenter
            width: 100
            height: 24
            horizontalPadding: Theme.spacingTiny
            font.pixelSize: Theme.fontCaption
            ringRadius: Theme.radiusSmall
            text: qsTr("One-Click Read")
            contentItem: KitLabel {
                horizontalAlignment: Text.AlignHCenter
                font: readAll.font
                color: readAll.hovered ? Theme.primary : Theme.dimText
                text: readAll.text
            }
            background: Rectangle {
                radius: Theme.radiusSmall
                color: Theme.softTint
            }
            onClicked: HomePageController.readAllMessages()
        }

        KitIconButton {
            id: close
            objectName: "messageClose"
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: title.verticalCenter
            padding: 6
            iconWidth: 8
            iconHeight: 8
            iconName: Theme.dark ? "images/darkhome_invalidClose.png" : "images/home_invalidClose.png"
            text: qsTr("Close")
            onClicked: HomePageController.showMessages = false
        }

        // The thin lines above the list and the pane, and the one between them.
        Rectangle {
            y: 40
            width: parent.width
            height: 1
            color: Theme.divider
        }
        Rectangle {
            x: 200
            y: 40
            width: 1
            height: 405
            color: Theme.divider
        }

        ListView {
            id: messages
            objectName: "messageList"
            x: 0
            y: 41
            width: 200
            height: 404
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: HomePageController.messageList
            Accessible.role: Accessible.List
            Accessible.name: title.text

            // Tab enters the list at its current cell: the first one until
            // the keyboard moves on.
            onCountChanged: if (currentIndex < 0 && count > 0) currentIndex = 0

            // Moves the keyboard to the cell at `row`, when there is one.
            function step(row) {
                if (row < 0 || row >= count)
                    return
                // The focus first: the cell that has it stops being a Tab
                // stop as it stops being the current one.
                positionViewAtIndex(row, ListView.Contain)
                itemAtIndex(row).forceActiveFocus(Qt.TabFocusReason)
                currentIndex = row
            }

            ScrollBar.vertical: ScrollBar {
                policy: messages.contentHeight > messages.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
            }

            delegate: T.ItemDelegate {
                id: cell
                required property int index
                required property var model

                readonly property string titleText: overlay.orText(model.title, "Title")
                readonly property bool read: model.isRead

                objectName: "messageCell_" + index
                width: ListView.view.width
                implicitHeight: cellContent.height + 2 * Theme.spacingMedium + 1
                hoverEnabled: true
                // The list is one stop of Tab, its current cell; Up and
                // Down move in it.
                focusPolicy: ListView.isCurrentItem ? Qt.StrongFocus : Qt.ClickFocus
                padding: 0
                text: titleText
                Keys.forwardTo: cellSupport
                Keys.onDownPressed: messages.step(index + 1)
                Keys.onUpPressed: messages.step(index - 1)
                Accessible.role: Accessible.ListItem
                Accessible.name: titleText

                onClicked: HomePageController.chooseMessage(index)

                background: Rectangle {
                    color: cell.hovered ? Theme.rowHover : "transparent"
                    Rectangle {
                        anchors.bottom: parent.bottom
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.leftMargin: Theme.spacingMedium
                        anchors.rightMargin: Theme.spacingMedium
                        height: 1
                        color: Theme.divider
                    }
                }

                contentItem: Item {
                    Column {
                        id: cellContent
                        x: Theme.spacingMedium
                        y: Theme.spacingMedium
                        width: cell.width - 2 * Theme.spacingMedium
                        spacing: Theme.spacingTiny

                        Row {
                            width: parent.width
                            spacing: Theme.spacingSmall
                            Rectangle {
                                id: dot
                                objectName: "messageDot_" + cell.index
                                y: 5
                                width: 6
                                height: 6
                                radius: 3
                                color: cell.read ? Theme.pageBackground : Theme.positive
                                // The dot on the accessibility bus, while it shows.
                                Item {
                                    anchors.fill: parent
                                    visible: !cell.read
                                    Accessible.role: Accessible.StaticText
                                    Accessible.name: qsTr("Unread")
                                }
                            }
                            KitLabel {
                                objectName: "messageCellTitle_" + cell.index
                                width: parent.width - dot.width - parent.spacing
                                wrapMode: Text.Wrap
                                maximumLineCount: 2
                                font.pixelSize: Theme.fontSmall
                                text: cell.titleText
                            }
                        }
                        KitLabel {
                            objectName: "messageCellSubtitle_" + cell.index
                            x: 14
                            width: parent.width - x
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            font.pixelSize: Theme.fontCaption
                            color: Theme.dimText
                            text: overlay.orText(cell.model.subtitle, "Subtitle")
                        }
                    }
                }

                KitControlSupport {
                    id: cellSupport
                    ringRadius: 0
                }
            }
        }

        Flickable {
            id: pane
            objectName: "messagePane"
            x: 201
            y: 41
            width: 479
            height: 404
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            contentWidth: width
            contentHeight: body.height + 2 * Theme.spacingLarge

            ScrollBar.vertical: ScrollBar {
                policy: pane.contentHeight > pane.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
            }

            // The chosen body, as rich text after the sanitiser; its links go
            // to the browser.
            Text {
                id: body
                objectName: "messageBody"
                x: Theme.spacingLarge
                y: Theme.spacingLarge
                width: pane.width - 2 * Theme.spacingLarge
                wrapMode: Text.Wrap
                textFormat: Text.RichText
                color: Theme.text
                linkColor: Theme.link
                font.pixelSize: Theme.fontSmall
                // Rich text takes the colour of its links from a style.
                text: "<style>a { color: " + Theme.link + "; }</style>"
                      + ViewHelpers.safeHtml(HomePageController.selectedMessageText)
                Accessible.role: Accessible.StaticText
                Accessible.name: ViewHelpers.safeHtmlText(HomePageController.selectedMessageText)
                onLinkActivated: link => HomePageController.jumpBrowser(link)

                HoverHandler {
                    cursorShape: body.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor
                }
            }
        }
    }
}
