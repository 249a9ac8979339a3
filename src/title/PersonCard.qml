import Brinvale
import QtQuick

// One person of "Cast & crew": the initials under the photo (shown only for an https address),
// the name on up to two lines and the role, in the accent colour for the crew.
Column {
    id: person
    objectName: "personCard"
    required property string name
    required property string role
    required property string image
    required property bool isCrew
    required property string initials
    required property bool hasPhoto
    width: 136
    spacing: 4
    Accessible.name: name

    Item {
        width: 116
        height: 116
        anchors.horizontalCenter: parent.horizontalCenter
        Rectangle {
            anchors.fill: parent
            radius: 58
            gradient: Gradient {
                GradientStop { position: 0; color: Theme.skeletonFillStart }
                GradientStop { position: 1; color: Theme.skeletonFillEnd }
            }
        }
        Text {
            textFormat: Text.PlainText
            objectName: "personInitials"
            anchors.centerIn: parent
            text: person.initials
            color: Theme.textDim
            font: Fonts.system(28, Font.Bold)
        }
        CachedImage {
            objectName: "personPhoto"
            anchors.fill: parent
            visible: person.hasPhoto
            url: person.hasPhoto ? person.image : ""
            radius: 58
            ringSize: 0
        }
        Rectangle {
            anchors.fill: parent
            radius: 58
            color: "transparent"
            border.width: 1
            border.color: Theme.border
        }
    }
    Item { width: 1; height: 4 }
    Text {
        textFormat: Text.PlainText
        objectName: "personName"
        width: parent.width
        text: person.name
        color: Theme.text
        font: Fonts.system(14, Font.Bold)
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
    }
    Text {
        textFormat: Text.PlainText
        objectName: "personRole"
        width: parent.width
        text: person.role
        color: person.isCrew ? Theme.accent : Theme.textMuted
        font: Fonts.system(12)
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight
        maximumLineCount: 1
    }
}
