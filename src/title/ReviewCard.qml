import Brinvale
import QtQuick

// One audience review: who wrote it and the rating over the body, on a panel up to 900 wide.
Rectangle {
    id: review
    objectName: "reviewCard"
    required property string name
    required property string rating
    required property string body
    height: reviewColumn.implicitHeight + 36
    radius: 14
    color: Theme.panel
    border.width: 1
    border.color: Theme.hairline
    Accessible.name: name

    Column {
        id: reviewColumn
        x: 18
        y: 18
        width: parent.width - 36
        spacing: 8
        Row {
            spacing: 12
            Text {
                textFormat: Text.PlainText
                objectName: "reviewName"
                anchors.verticalCenter: parent.verticalCenter
                text: review.name
                color: Theme.text
                font: Fonts.system(15, Font.Bold)
            }
            Text {
                textFormat: Text.PlainText
                objectName: "reviewRating"
                anchors.verticalCenter: parent.verticalCenter
                text: "\u2605 " + review.rating + "/10"
                color: Theme.accent
                font: Fonts.system(14, Font.Bold)
            }
        }
        Text {
            textFormat: Text.PlainText
            objectName: "reviewBody"
            width: parent.width
            text: review.body
            color: Theme.textSecondary
            font: Fonts.system(14)
            wrapMode: Text.Wrap
        }
    }
}
