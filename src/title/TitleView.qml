import Brinvale
import QtQuick

// Stand-in page until this screen is built.
PlaceholderPage {
    id: page
    required property TessaronApp app
    required property var titleId
    showBack: true
    onBack: page.app.model.goBack()
    kicker: "TITLE"
    heading: page.app.model.hasPreview(page.titleId) ? page.app.model.preview(page.titleId).name : "Title"
    note: "This page comes in a later version."
}
