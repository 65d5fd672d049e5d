import QtQuick

// Stands in for the login dialog in the controller tests: only its name is
// looked up.
Item {}
