import QtQuick

// Lays its children side by side across its width, the way a table's header
// and its rows share their columns.  `columns` describes the children in
// their order: a column with a `width` keeps it, a column with a `flex`
// factor takes its share of the width the fixed columns leave.  Every child
// fills the row's height.  A header and its rows given the same `columns`
// put every title over its column.
Item {
    id: row

    property var columns: []

    // The left edge and the width of column `index`.
    function columnX(index) {
        return placed(index).x
    }
    function columnWidth(index) {
        return placed(index).width
    }

    function placed(index) {
        return cellIn(placements(), index)
    }

    // Column `index` of `all` (what placements() gives); past the last
    // column, an empty one at the row's end.
    function cellIn(all, index) {
        if (index < all.length)
            return all[index]
        const last = all[all.length - 1]
        return { x: last ? last.x + last.width : 0, width: 0 }
    }

    // The left edge and the width of every column, in one pass.
    function placements() {
        let fixed = 0
        let flexes = 0
        for (let i = 0; i < columns.length; ++i) {
            const column = columns[i]
            if (column.width !== undefined)
                fixed += column.width
            else
                flexes += column.flex || 0
        }
        const unit = flexes > 0 ? Math.max(0, width - fixed) / flexes : 0
        const all = []
        let x = 0
        for (let i = 0; i < columns.length; ++i) {
            const column = columns[i]
            const w = column.width !== undefined ? column.width : (column.flex || 0) * unit
            all.push({ x: Math.round(x), width: Math.round(x + w) - Math.round(x) })
            x += w
        }
        return all
    }

    // Places the children once the row is complete, then again on every
    // change: a row being built adds its children one by one, and laying
    // them all out after each would make a list of such rows slow to show.
    // `children` is read once a pass (every read makes a new list object).
    function layout() {
        if (!ready)
            return
        const all = placements()
        const kids = children
        const count = kids.length
        for (let i = 0; i < count; ++i) {
            const cell = cellIn(all, i)
            const kid = kids[i]
            kid.x = cell.x
            kid.width = cell.width
            kid.height = height
        }
    }

    property bool ready: false

    onWidthChanged: layout()
    onHeightChanged: layout()
    onColumnsChanged: layout()
    onChildrenChanged: layout()
    Component.onCompleted: {
        ready = true
        layout()
    }
}
