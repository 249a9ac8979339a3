import Brinvale
import QtQuick

// The catalogue one title at a time, full-window: backdrop, name, meta line, description and
// actions, with a navigator at the trailing edge. Wheel, arrow keys and chevrons step through.
Rectangle {
    id: page
    required property TessaronApp app
    readonly property SpotlightModel spotlight: spot

    color: Theme.background

    SpotlightModel {
        id: spot
        api: page.app.api
        appModel: page.app.model
    }

    onVisibleChanged: visible ? spot.show() : spot.hide()
    Component.onCompleted: if (visible) spot.show()

    // Behind everything: wheel and trackpad steps over the whole page.
    WheelCatcher {
        objectName: "wheelCatcher"
        anchors.fill: parent
        onStep: (step) => spot.onWheel(step)
    }

    Item {
        id: hero
        objectName: "hero"
        anchors.fill: parent
        visible: spot.hasCurrent

        ArtView {
            objectName: "art"
            anchors.fill: parent
            url: spot.current.backdrop !== "" ? spot.current.backdrop : spot.current.poster
            fallback: spot.current.poster !== "" ? spot.current.poster : spot.current.backdrop
            title: spot.current.name
            alignment: Qt.AlignTop | Qt.AlignHCenter
        }
        Rectangle {
            anchors.fill: parent
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: Theme.alpha(Theme.background, 0.96) }
                GradientStop { position: 0.4; color: Theme.alpha(Theme.background, 0.7) }
                GradientStop { position: 0.78; color: Theme.alpha(Theme.background, 0) }
            }
        }
        Rectangle {
            y: parent.height / 2
            width: parent.width
            height: parent.height / 2
            gradient: Gradient {
                GradientStop { position: 0; color: Theme.alpha(Theme.background, 0) }
                GradientStop { position: 1; color: Theme.background }
            }
        }

        // The info column; each new title's column fades in rising from below.
        Column {
            id: info
            objectName: "info"
            x: 64
            width: Math.max(0, parent.width - 64 - 200)
            y: parent.height - 64 - height + shift
            spacing: 0
            property real shift: 0

            Connections {
                target: spot
                function onIndexChanged() { enter.restart() }
            }
            ParallelAnimation {
                id: enter
                NumberAnimation { target: info; property: "opacity"; from: 0; to: 1; duration: 450; easing.type: Easing.BezierSpline; easing.bezierCurve: Ui.easeInOut }
                NumberAnimation { target: info; property: "shift"; from: 60; to: 0; duration: 450; easing.type: Easing.BezierSpline; easing.bezierCurve: Ui.easeInOut }
            }

            Rectangle {
                objectName: "kindBadge"
                width: kind.implicitWidth + 16
                height: kind.implicitHeight + 8
                radius: 6
                color: Theme.accent
                Text {
                    textFormat: Text.PlainText
                    id: kind
                    anchors.centerIn: parent
                    text: spot.kindText
                    color: Theme.onAccent
                    font: Fonts.system(11, Font.Black)
                }
            }
            Item { width: 1; height: 14 }
            FitTitle {
                objectName: "name"
                width: Math.min(860, info.width)
                text: spot.current.name.toUpperCase()
                fullSize: spot.nameSize
            }
            Item { width: 1; height: 8 }
            Text {
                textFormat: Text.PlainText
                objectName: "metaLine"
                width: info.width
                text: spot.current.metaLine
                color: Theme.textSecondary
                font: Fonts.system(16)
                elide: Text.ElideRight
            }
            Item { width: 1; height: 14 }
            Text {
                textFormat: Text.PlainText
                objectName: "description"
                width: Math.min(700, info.width)
                text: spot.current.description
                color: Theme.textSecondary
                font: Fonts.system(17)
                wrapMode: Text.Wrap
                maximumLineCount: 4
                elide: Text.ElideRight
            }
            Item { width: 1; height: 26 }
            Row {
                spacing: 12
                PrimaryButton {
                    objectName: "playButton"
                    text: "Play"
                    iconName: "play"
                    onClicked: spot.play()
                }
                GhostButton {
                    objectName: "infoButton"
                    text: "More info"
                    iconName: "info"
                    active: false
                    onClicked: spot.moreInfo()
                }
                GhostButton {
                    objectName: "listButton"
                    text: spot.current.saved ? "In My List" : "My List"
                    iconName: spot.current.saved ? "check" : "plus"
                    active: spot.current.saved
                    onClicked: spot.toggleSaved()
                }
                GhostButton {
                    objectName: "likeButton"
                    text: spot.current.liked ? "Liked" : "Like"
                    iconName: "thumbs-up"
                    iconFilled: spot.current.liked
                    active: spot.current.liked
                    onClicked: spot.toggleLiked()
                }
            }
        }

        // The navigator at the trailing edge.
        Column {
            objectName: "navigator"
            anchors.right: parent.right
            anchors.rightMargin: 40
            anchors.verticalCenter: parent.verticalCenter
            spacing: 10

            GhostButton {
                objectName: "previousButton"
                anchors.horizontalCenter: parent.horizontalCenter
                iconName: "chevron-up"
                active: false
                Accessible.name: "Previous title"
                onClicked: spot.movePrevious()
            }
            Item {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 4
                height: 128
                Rectangle {
                    objectName: "progressTrack"
                    y: 4
                    width: 4
                    height: 120
                    radius: 2
                    color: Theme.border
                    Rectangle {
                        objectName: "progressFill"
                        width: 4
                        radius: 2
                        height: spot.progressHeight
                        color: Theme.accent
                        Behavior on height { NumberAnimation { duration: 300; easing.type: Easing.BezierSpline; easing.bezierCurve: Ui.easeOut } }
                    }
                }
            }
            Text {
                textFormat: Text.PlainText
                objectName: "counter"
                anchors.horizontalCenter: parent.horizontalCenter
                text: spot.counterText
                color: Theme.textSecondary
                font: Fonts.system(13, Font.Bold)
            }
            GhostButton {
                objectName: "nextButton"
                anchors.horizontalCenter: parent.horizontalCenter
                iconName: "chevron-down"
                active: false
                Accessible.name: "Next title"
                onClicked: spot.moveNext()
            }
        }

        // Window-wide keys, so only while the page shows and nothing covers it (the root view
        // disables what lies under the update gate): two enabled owners of one key fire neither.
        readonly property bool keysOn: page.visible && page.enabled && spot.hasCurrent
        Shortcut { sequence: "Up"; enabled: hero.keysOn; onActivated: spot.movePrevious() }
        Shortcut { sequence: "Left"; enabled: hero.keysOn; onActivated: spot.movePrevious() }
        Shortcut { sequence: "Down"; enabled: hero.keysOn; onActivated: spot.moveNext() }
        Shortcut { sequence: "Right"; enabled: hero.keysOn; onActivated: spot.moveNext() }
        Shortcut { sequence: "Return"; enabled: hero.keysOn; onActivated: spot.play() }

        // The usage hint, once per machine.
        Rectangle {
            objectName: "hint"
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 40
            width: hintRow.implicitWidth + 32
            height: hintRow.implicitHeight + 20
            radius: 12
            color: Theme.alpha(Theme.panel, 0.92)
            border.width: 1
            border.color: Theme.border
            opacity: spot.showHint ? 1 : 0
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: spot.showHint ? 350 : 500; easing.type: Easing.BezierSpline; easing.bezierCurve: Ui.easeOut } }
            Row {
                id: hintRow
                anchors.centerIn: parent
                spacing: 10
                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 16
                    height: 16
                    name: "mouse"
                    color: Theme.accent
                }
                Text {
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Scroll or press ↑ ↓ to browse  ·  Return to play"
                    color: Theme.textSecondary
                    font: Fonts.system(13)
                }
            }
        }
    }

    LoadingRing {
        objectName: "loadingRing"
        anchors.centerIn: parent
        visible: spot.loading && spot.count === 0
        size: 56
        glyph: true
    }

    ErrorPanel {
        objectName: "errorPanel"
        anchors.fill: parent
        visible: spot.hasError
        title: "Can’t reach Brinvale"
        message: spot.error
        onRetry: spot.retry()
    }
}
