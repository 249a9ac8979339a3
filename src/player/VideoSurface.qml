import Brinvale
import Brinvale.Video
import QtQuick

// The native picture, fitted with bars, under transport controls of our own: play/pause,
// a seek bar with elapsed and total time, mute and volume. The controls fade out with
// `chrome` (the pointer's idleness) and come back on any movement.
Item {
    id: surface
    required property PlayerModel model
    property bool chrome: true
    readonly property PlayerEngine engine: model.engine
    readonly property real duration: engine && isFinite(engine.duration) ? engine.duration : 0
    readonly property real position: engine && isFinite(engine.position) ? engine.position : 0
    readonly property alias picture: picture
    // What the picture draws: the engine, unless the video plays in another window.
    property PlayerEngine pictureEngine: engine
    signal pictureInPictureRequested()

    VideoPicture {
        id: picture
        objectName: "videoPicture"
        anchors.fill: parent
        engine: surface.pictureEngine
    }

    Item {
        id: controls
        objectName: "transport"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 76
        opacity: surface.chrome ? 1 : 0
        visible: opacity > 0
        // Faded out, the controls follow nothing, so playing moves no item but the picture.
        readonly property real position: visible ? surface.position : 0
        Behavior on opacity { NumberAnimation { duration: surface.chrome ? 200 : 300; easing.type: surface.chrome ? Easing.OutCubic : Easing.InCubic } }

        Rectangle {
            anchors.fill: parent
            gradient: Gradient {
                GradientStop { position: 0; color: "transparent" }
                GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.75) }
            }
        }

        Row {
            id: row
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 16
            height: 32
            spacing: 14

            // Play / pause
            Item {
                id: playButton
                objectName: "playPause"
                width: 32; height: 32
                Accessible.role: Accessible.Button
                Accessible.name: surface.engine && !surface.engine.paused ? "Pause" : "Play"
                Icon {
                    anchors.centerIn: parent
                    visible: !surface.engine || surface.engine.paused
                    name: "play"; filled: true; color: Theme.text
                    width: 22; height: 22
                }
                Row {
                    anchors.centerIn: parent
                    visible: surface.engine && !surface.engine.paused
                    spacing: 6
                    Rectangle { width: 5; height: 18; radius: 1.5; color: Theme.text }
                    Rectangle { width: 5; height: 18; radius: 1.5; color: Theme.text }
                }
                MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: if (surface.engine) surface.engine.togglePause() }
            }

            Text {
                textFormat: Text.PlainText
                objectName: "elapsed"
                anchors.verticalCenter: parent.verticalCenter
                text: surface.model.formatTime(Math.floor(controls.position))
                color: Theme.text
                font: Fonts.system(13, Font.DemiBold)
            }

            // Seek bar
            Item {
                id: seekBar
                objectName: "seekBar"
                anchors.verticalCenter: parent.verticalCenter
                width: row.width - x - totalText.width - volumeBox.width - 2 * row.spacing
                height: 20
                Accessible.role: Accessible.Slider
                Accessible.name: "Position"
                readonly property real fraction: surface.duration > 0 ? Math.min(1, controls.position / surface.duration) : 0
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width; height: 4; radius: 2
                    color: Theme.white(0.25)
                    Rectangle { width: parent.width * seekBar.fraction; height: parent.height; radius: 2; color: Theme.accent }
                }
                Rectangle {
                    objectName: "seekKnob"
                    x: seekBar.width * seekBar.fraction - width / 2
                    anchors.verticalCenter: parent.verticalCenter
                    width: 12; height: 12; radius: 6
                    color: Theme.text
                    visible: seekArea.containsMouse || seekArea.pressed
                }
                MouseArea {
                    id: seekArea
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    function seekTo(x) {
                        if (surface.engine && surface.duration > 0)
                            surface.engine.seek(Math.max(0, Math.min(1, x / width)) * surface.duration)
                    }
                    onPressed: (mouse) => seekTo(mouse.x)
                    onPositionChanged: (mouse) => { if (pressed) seekTo(mouse.x) }
                }
            }

            Text {
                textFormat: Text.PlainText
                id: totalText
                objectName: "total"
                anchors.verticalCenter: parent.verticalCenter
                text: surface.model.formatTime(Math.floor(surface.duration))
                color: Theme.textSecondary
                font: Fonts.system(13, Font.DemiBold)
            }

            Row {
                id: volumeBox
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                Item {
                    objectName: "pipButton"
                    width: 28; height: 28
                    Accessible.role: Accessible.Button
                    Accessible.name: "Picture in picture"
                    Icon {
                        anchors.centerIn: parent
                        width: 20; height: 20
                        name: "picture-in-picture-2"
                        color: Theme.text
                    }
                    MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: surface.pictureInPictureRequested() }
                }
                Item {
                    objectName: "mute"
                    width: 28; height: 28
                    Accessible.role: Accessible.Button
                    Accessible.name: surface.engine && surface.engine.muted ? "Unmute" : "Mute"
                    Icon {
                        anchors.centerIn: parent
                        width: 20; height: 20
                        name: surface.engine && surface.engine.muted ? "volume-x" : "volume-2"
                        color: Theme.text
                    }
                    MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: if (surface.engine) surface.engine.muted = !surface.engine.muted }
                }
                Item {
                    id: volumeBar
                    objectName: "volume"
                    anchors.verticalCenter: parent.verticalCenter
                    width: 90; height: 20
                    Accessible.role: Accessible.Slider
                    Accessible.name: "Volume"
                    readonly property real fraction: surface.engine && !surface.engine.muted ? surface.engine.volume / 100 : 0
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width; height: 4; radius: 2
                        color: Theme.white(0.25)
                        Rectangle { width: parent.width * Math.min(1, volumeBar.fraction); height: parent.height; radius: 2; color: Theme.text }
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        function setTo(x) {
                            if (!surface.engine)
                                return
                            surface.engine.muted = false
                            surface.engine.volume = Math.round(Math.max(0, Math.min(1, x / width)) * 100)
                        }
                        onPressed: (mouse) => setTo(mouse.x)
                        onPositionChanged: (mouse) => { if (pressed) setTo(mouse.x) }
                    }
                }
            }
        }
    }
}
