import Brinvale
import Brinvale.Web
import QtQuick

// The trailer page in a web view. Loaded by file name only when a trailer is shown, so the
// web engine starts with the first trailer, never with the application. Everything but the
// drawing is TrailerWebDriver's.
Item {
    id: trailerWeb
    required property string key
    required property bool background
    required property TrailerController controller
    required property string host

    readonly property alias view: view
    readonly property alias driver: driver

    // No dialogs, menu, file picker or downloads; new windows stay unanswered.
    GuardedWebView {
        id: view
        objectName: "trailerWebView"
        anchors.fill: parent
    }

    TrailerWebDriver {
        id: driver
        view: view
        controller: trailerWeb.controller
        host: trailerWeb.host
        key: trailerWeb.key
        background: trailerWeb.background
    }

    Component.onCompleted: driver.start()
    Component.onDestruction: driver.dismantle()

    function dismantle() { driver.dismantle() }
}
