import QtQuick
import QevS5Proxy

// Stands in for the favourite remark editor until the client has its view.
// The view that replaces it takes this file's name, and this file goes.
PlaceholderPanel {
    name: "HomeNoteview"
}
