import QtQuick.Controls as C

// Home's vertical scroll bar, in a file of its own so that its style's types load only when
// HomeView asks for it, after its own load.
C.ScrollBar {
    objectName: "homeScrollBar"
    policy: C.ScrollBar.AsNeeded
}
