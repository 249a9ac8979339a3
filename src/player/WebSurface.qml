import Brinvale
import Brinvale.Web
import QtQuick
import QtWebEngine

// The service's embedded player page. Made only while an embedded source plays, so the web
// engine starts with the first such page. The model's `generation` tells a new address from
// the model (load it, even when the address is the same) from the page's own navigation.
Item {
    id: surface
    property url url
    property int generation
    signal loaded()

    readonly property alias view: view
    readonly property alias policy: policy

    function open() {
        policy.openedOn(surface.url)
        if (view.url.toString() === surface.url.toString())
            view.reload()
        else
            view.url = surface.url
    }
    onGenerationChanged: Qt.callLater(open)
    Component.onCompleted: open()

    WebSurfacePolicy {
        id: policy
        onLoaded: surface.loaded()
    }

    // No dialogs, menu, file picker or downloads, as on the trailer page.
    GuardedWebView {
        id: view
        objectName: "webView"
        anchors.fill: parent
        // The stage's black shows until the page paints.
        backgroundColor: "transparent"
        settings.playbackRequiresUserGesture: false
        settings.javascriptCanOpenWindows: false
        settings.fullScreenSupportEnabled: true

        onNavigationRequested: (request) => {
            if (!policy.allows(request.url, request.isMainFrame))
                request.reject()
        }
        // Left unanswered: a pop-up or a link with a new target opens nothing.
        onNewWindowRequested: (request) => {}
        onCertificateError: (error) => {
            if (policy.trusts(error))
                error.acceptCertificate()
            else
                error.rejectCertificate()
        }
        onLoadingChanged: (info) => {
            if (info.status === WebEngineView.LoadSucceededStatus)
                policy.navigationFinished()
        }
    }
}
