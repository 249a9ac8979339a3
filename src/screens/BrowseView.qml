import Brinvale
import QtQuick

// Stand-in page until this screen is built.
PlaceholderPage {
    id: page
    required property TessaronApp app
    // Which of Movies, TV Series and Search this grid serves.
    required property int tab
    kicker: "BRINVALE"
    heading: page.app.model.tabTitle(page.tab)
    note: "This screen comes in a later version."
}
