import QtQuick
import QevS5Proxy

// The page of list type 3, "Favorite List": the account's favourites under
// the filter block and their sortable header, as the controller last loaded
// them, and no rows while nobody is signed in.  A row's star removes the
// favourite at once; its pencil opens the remark editor with the
// favourite's remark in the field.  A press of the secondary button on a
// row, or the Menu key on the current row, opens the port menu, which
// offers the local ports for an online favourite only.  The page sends
// nothing when it is built.
IspProxyLinePage {
    id: page
    listType: 3
    name: "IspProxyFavoriteListView"

    list: Component {
        LineListView {
            id: rows
            objectName: "favoriteRows"
            lines: HomePageController.favoriteIpList
            menuKind: 1
            accessibleName: qsTr("Favorite List")

            delegate: FavoriteListRow {
                id: row
                required index
                required property var model

                objectName: "favoriteRow_" + index
                width: rows.rowWidth
                favorite: model
                current: ListView.isCurrentItem
                keyboardFocus: rows.activeFocus
                onPressed: (buttons, fromMouse, x, y) => rows.openMenu(row.index, buttons, fromMouse, x, y)
                onMenuRequested: (x, y) => rows.openMenu(row.index, Qt.RightButton, true, x, y)
                onRemarkEditRequested: HomePageController.editFavoriteRemark(rows.lines.get(row.index))
            }
        }
    }
}
