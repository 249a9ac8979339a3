import Brinvale
import Brinvale.Video
import QtQuick

// The small floating window of picture-in-picture: the video alone, with play/pause and a
// button that brings it back while the pointer is over it. Dragged from anywhere, resized from
// its bottom-right corner; the controller places it and keeps its aspect ratio.
Window {
    id: win
    required property PictureInPicture controller
    readonly property PlayerEngine engine: controller.pipEngine
    readonly property alias picture: picture

    objectName: "pipWindow"
    title: "Picture in picture"
    flags: Qt.Window | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
    transientParent: null
    color: "black"
    Component.onCompleted: controller.window = win
    Component.onDestruction: if (controller.window === win) controller.window = null

    VideoPicture {
        id: picture
        objectName: "pipPicture"
        anchors.fill: parent
        engine: win.engine
    }

    HoverHandler { id: pointer }

    MouseArea {
        id: dragArea
        anchors.fill: parent
        hoverEnabled: true
        onPressed: (mouse) => win.controller.press(mapToGlobal(mouse.x, mouse.y))
        onPositionChanged: (mouse) => { if (pressed) win.controller.dragTo(mapToGlobal(mouse.x, mouse.y)) }
    }

    Item {
        id: controls
        objectName: "pipControls"
        anchors.fill: parent
        visible: pointer.hovered || grip.pressed

        Rectangle {
            anchors.fill: parent
            color: Qt.rgba(0, 0, 0, 0.35)
        }

        // Play / pause
        Item {
            objectName: "pipPlayPause"
            anchors.centerIn: parent
            width: 44; height: 44
            Accessible.role: Accessible.Button
            Accessible.name: win.engine && !win.engine.paused ? "Pause" : "Play"
            Icon {
                anchors.centerIn: parent
                visible: !win.engine || win.engine.paused
                name: "play"; filled: true; color: Theme.text
                width: 28; height: 28
            }
            Row {
                anchors.centerIn: parent
                visible: win.engine !== null && !win.engine.paused
                spacing: 7
                Rectangle { width: 6; height: 22; radius: 1.5; color: Theme.text }
                Rectangle { width: 6; height: 22; radius: 1.5; color: Theme.text }
            }
            MouseArea {
                id: playArea
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: if (win.engine) win.engine.togglePause()
            }
        }

        // Back to the player
        Item {
            objectName: "pipBack"
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.margins: 8
            width: 32; height: 32
            Accessible.role: Accessible.Button
            Accessible.name: "Back to the player"
            Icon {
                anchors.centerIn: parent
                name: "maximize-2"; color: Theme.text
                width: 18; height: 18
            }
            MouseArea {
                id: backArea
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: win.controller.stop()
            }
        }

        // Resize grip
        MouseArea {
            id: grip
            objectName: "pipGrip"
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            width: 18; height: 18
            hoverEnabled: true
            cursorShape: Qt.SizeFDiagCursor
            onPressed: (mouse) => win.controller.pressCorner(mapToGlobal(mouse.x, mouse.y))
            onPositionChanged: (mouse) => { if (pressed) win.controller.resizeTo(mapToGlobal(mouse.x, mouse.y)) }
            Rectangle { x: 10; y: 4; width: 2; height: 10; radius: 1; color: Theme.white(0.6) }
            Rectangle { x: 4; y: 12; width: 10; height: 2; radius: 1; color: Theme.white(0.6) }
        }
    }
}
