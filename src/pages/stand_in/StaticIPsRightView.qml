import QtQuick
import QevS5Proxy

// Stands in for the static-IP page until the client has its view.
// The view that replaces it takes this file's name, and this file goes.
HomeNamedPage {
    name: "StaticIPsRightView"
}
