import Brinvale
import QtQuick

// Stand-in page until this screen is built.
PlaceholderPage {
    id: page
    required property TessaronApp app
    required property var playId
    required property var playEpisode
    showBack: true
    onBack: page.app.model.goBack()
    kicker: "PLAYER"
    heading: "Now playing"
    note: "This page comes in a later version."
}
