import Brinvale
import QtQuick

// Stand-in page until this screen is built.
PlaceholderPage {
    id: page
    required property TessaronApp app

    kicker: "BRINVALE"
    heading: "Account"
    note: "This screen comes in a later version."
}
