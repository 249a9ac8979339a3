import Brinvale
import QtQuick

// A display title (Home hero, title page, Spotlight): at most two lines at its full size,
// smaller (down to 0.6 of it) only when two lines cannot hold it, and exactly as tall as the
// lines it draws.
Text {
    id: title
    // The full size in pixels; the face is the display face.
    property real fullSize: 68
    property real minimumScale: 0.6

    textFormat: Text.PlainText
    color: Theme.text
    wrapMode: Text.WordWrap
    maximumLineCount: 2
    elide: Text.ElideRight
    font: Fonts.displayFont(TitleFit.pixelSize(text, Fonts.displayFont(fullSize), width,
                                               maximumLineCount, minimumScale))
}
