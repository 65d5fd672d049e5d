import QtQuick
import QevS5Proxy

// The home page: the page area and its overlay stack.
Rectangle {
    id: page
    color: HomePageController.isDark ? "#15171c" : "#f3f5f9"
}
