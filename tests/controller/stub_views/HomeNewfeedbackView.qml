import QtQuick

// Stands in for the feedback dialog in the controller tests.
Item {}
