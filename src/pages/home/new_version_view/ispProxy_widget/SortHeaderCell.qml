import QtQuick
import QevS5Proxy

// A sortable title of a list's header row: activating it (click, Space,
// Return) sorts the list by the cell's sort column, ascending unless the
// list stands sorted ascending by that column already; the pointer over it
// is the column's hover state in the sort view model.  Its arrows follow
// the sort view model's state.
KitHeaderCell {
    id: cell

    // The sort column key, and the list's sort view model and sort
    // operation: sort(column, ascending).
    property int column: 0
    property ListSortViewModel sortModel: null
    property var sort: null
    property real inset: 0

    ascending: sortModel !== null && sortModel.sortedColumn === column && sortModel.sortedAscending
    descending: sortModel !== null && sortModel.sortedColumn === column && !sortModel.sortedAscending
    leftPadding: inset
    font.pixelSize: Theme.fontSmall

    onClicked: sort(column, !ascending)
    onHoveredChanged: sortModel.setHovered(column, hovered)
}
