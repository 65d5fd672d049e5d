import QtQuick
import QevS5Proxy

// Stands in for the port-check tip until the client has its view.
// The view that replaces it takes this file's name, and this file goes.
PlaceholderPanel {
    name: "HomeTipview"
}
