import QtQuick
import QtWebEngine

// A web view that shows its page and nothing else: no script, sign-in or colour dialogs, no
// file picker, no context menu (it could save files), no downloads. The trailer page and the
// embedded player page are both one of these.
WebEngineView {
    onJavaScriptDialogRequested: (request) => { request.accepted = true; request.dialogReject() }
    onAuthenticationDialogRequested: (request) => { request.accepted = true; request.dialogReject() }
    onColorDialogRequested: (request) => { request.accepted = true; request.dialogReject() }
    onFileDialogRequested: (request) => { request.accepted = true; request.dialogReject() }
    onContextMenuRequested: (request) => { request.accepted = true }
    onFullScreenRequested: (request) => request.accept()

    Connections {
        target: profile
        function onDownloadRequested(download) { download.cancel() }
    }
}
