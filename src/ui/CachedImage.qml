import Brinvale
import QtQuick

// One remote image from the image cache: a loading ring while it comes, a fade-in when it
// arrives, the caller's `failed` view when neither address gives an image. An image already
// in memory shows on the first frame, without ring or fade. The picture comes resampled and cut
// to this view's size and corners, and is drawn as a texture shared with every view showing it.
Item {
    id: view
    property string url
    property string fallback
    // 0 or less: nothing shows while loading; the glyph shows from 40 up.
    property real ringSize: 40
    property Component failed: null
    property real radius: 0
    property int alignment: Qt.AlignCenter
    // Decoded ahead of the other pictures waiting (the one looked at first).
    property bool urgent: false
    // False while the view will not show for a while: it holds no picture (see ImageLoader).
    property bool needed: true

    readonly property bool hasImage: loader.hasImage
    readonly property bool done: loader.done
    readonly property bool ringVisible: ring.active
    readonly property bool fading: fade.running
    readonly property alias loader: loader

    ImageLoader {
        id: loader
        url: view.url
        fallback: view.fallback
        pixelSize: surface.pixelSize
        radius: view.radius * surface.devicePixelRatio
        alignment: view.alignment
        urgent: view.urgent
        needed: view.needed
        onArrived: (animated) => {
            if (animated) {
                fade.restart()
            } else {
                fade.stop()
                content.opacity = 1
            }
        }
    }

    Item {
        id: content
        objectName: "content"
        anchors.fill: parent

        ImageSurface {
            id: surface
            objectName: "image"
            anchors.fill: parent
            visible: loader.hasImage
            loader: loader
            radius: view.radius
            alignment: view.alignment
        }

        Loader {
            objectName: "failure"
            anchors.fill: parent
            active: loader.done && !loader.hasImage && view.failed !== null
            sourceComponent: view.failed
        }
    }

    NumberAnimation {
        id: fade
        target: content
        property: "opacity"
        from: 0
        to: 1
        duration: 260
        easing.type: Easing.BezierSpline
        easing.bezierCurve: Ui.easeOut
    }

    // Made only while the picture loads.
    Loader {
        id: ring
        objectName: "ring"
        anchors.centerIn: parent
        active: !loader.done && view.needed && view.ringSize > 0
        visible: active
        sourceComponent: LoadingRing {
            size: Math.max(view.ringSize, 1)
            glyph: view.ringSize >= 40
        }
    }
}
