import Brinvale
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls as C
import QtQuick.Templates as T

// The Account page: the signed-in header or the sign-in / create-account form, the cache
// button and the version. AccountModel holds every rule; this file lays out and binds.
Rectangle {
    id: page
    required property TessaronApp app
    readonly property AccountModel account: accountModel
    readonly property bool signedIn: app.api.signedIn
    property bool ready: false

    color: Theme.background
    Component.onCompleted: ready = true

    AccountModel {
        id: accountModel
        api: page.app.api
        appModel: page.app.model
        shown: page.ready && page.visible
    }

    // One labelled input of the form.
    component FieldGroup: Column {
        id: group
        property string label
        property alias text: input.text
        property alias input: input
        property bool secure: false
        signal edited(string text)
        signal submitted()
        width: parent ? parent.width : 0
        spacing: 6
        bottomPadding: 14

        Text {
            textFormat: Text.PlainText
            text: group.label
            color: Theme.textSecondary
            font: Fonts.system(13, Font.DemiBold)
        }
        T.TextField {
            id: input
            width: group.width
            height: 46
            leftPadding: 14
            rightPadding: 14
            verticalAlignment: TextInput.AlignVCenter
            color: Theme.text
            selectionColor: Theme.alpha(Theme.accent, 0.4)
            selectedTextColor: Theme.text
            font: Fonts.system(15)
            activeFocusOnTab: true
            echoMode: group.secure ? TextInput.Password : TextInput.Normal
            inputMethodHints: group.secure ? Qt.ImhSensitiveData | Qt.ImhNoPredictiveText : Qt.ImhNone
            Accessible.name: group.label
            onTextEdited: group.edited(text)
            onAccepted: group.submitted()
            background: Rectangle {
                radius: 12
                color: Theme.panel
                border.width: 1
                border.color: input.activeFocus ? Theme.alpha(Theme.accent, 0.6) : Theme.border
            }
        }
    }

    Flickable {
        id: scroller
        objectName: "scroller"
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.height + 80
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        C.ScrollBar.vertical: C.ScrollBar { policy: C.ScrollBar.AsNeeded }
        FocusFollower { flickable: scroller }

        Column {
            id: column
            x: 44
            y: 40
            width: Math.min(520, scroller.width - 88)
            spacing: 0

            Text {
                textFormat: Text.PlainText
                text: "ACCOUNT"
                color: Theme.accent
                font.pixelSize: 12
                font.bold: true
                font.letterSpacing: 1.6
            }

            // ---- signed in ----
            Column {
                objectName: "header"
                visible: page.signedIn
                width: column.width
                spacing: 0

                Text {
                    textFormat: Text.PlainText
                    objectName: "userName"
                    topPadding: 4
                    width: column.width
                    text: page.app.api.userName.toUpperCase()
                    color: Theme.text
                    font: Fonts.displayFont(48)
                    elide: Text.ElideRight
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "userEmail"
                    topPadding: 6
                    text: page.app.api.userEmail
                    color: Theme.textMuted
                    font: Fonts.system(15)
                }
                Item { width: 1; height: 22 }
                Row {
                    spacing: 10
                    GhostButton {
                        objectName: "myListButton"
                        text: "My List"
                        iconName: "bookmark"
                        active: false
                        Accessible.name: text
                        onClicked: accountModel.openMyList()
                    }
                    GhostButton {
                        objectName: "signOutButton"
                        text: "Sign out"
                        iconName: "log-out"
                        active: false
                        Accessible.name: text
                        onClicked: accountModel.requestSignOut()
                    }
                }
            }

            // ---- the form ----
            Column {
                id: form
                objectName: "form"
                visible: !page.signedIn
                width: column.width
                spacing: 0

                Text {
                    textFormat: Text.PlainText
                    objectName: "formTitle"
                    topPadding: 4
                    text: accountModel.title
                    color: Theme.text
                    font: Fonts.displayFont(48)
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "formSubtitle"
                    topPadding: 6
                    bottomPadding: 22
                    width: column.width
                    text: accountModel.subtitle
                    color: Theme.textMuted
                    font: Fonts.system(15)
                    wrapMode: Text.WordWrap
                }
                FieldGroup {
                    id: nameField
                    objectName: "nameField"
                    visible: accountModel.registerMode
                    label: "Name"
                    text: accountModel.name
                    onEdited: (value) => accountModel.name = value
                }
                FieldGroup {
                    id: emailField
                    objectName: "emailField"
                    label: "Email"
                    text: accountModel.email
                    input.inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
                    onEdited: (value) => accountModel.email = value
                }
                FieldGroup {
                    id: passwordField
                    objectName: "passwordField"
                    label: accountModel.passwordLabel
                    secure: true
                    onEdited: (value) => accountModel.password = value
                    onSubmitted: accountModel.requestSubmit()
                    // Emptied with the model's password after a successful sign-in. The field
                    // never reads the password back: the script engine would then share the
                    // model's buffer, and it could no longer be overwritten.
                    Connections {
                        target: accountModel
                        function onPasswordChanged() {
                            if (accountModel.passwordEmpty)
                                passwordField.text = ""
                        }
                    }
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "message"
                    visible: accountModel.message !== ""
                    topPadding: 4
                    width: column.width
                    text: accountModel.message
                    color: Theme.red
                    font: Fonts.system(14)
                    wrapMode: Text.WordWrap
                }
                Item { width: 1; height: 12 }
                PrimaryButton {
                    id: submitButton
                    objectName: "submitButton"
                    width: column.width
                    // The label stays centred in the stretched button.
                    leftPadding: Math.max(22, (width - contentItem.implicitWidth) / 2)
                    rightPadding: leftPadding
                    text: accountModel.submitLabel
                    enabled: !accountModel.busy
                    opacity: enabled ? 1 : 0.6
                    Accessible.name: text
                    onClicked: accountModel.requestSubmit()
                }
                Item { width: 1; height: 14; visible: modeLink.visible }
                T.AbstractButton {
                    id: modeLink
                    objectName: "modeLink"
                    visible: accountModel.showModeLink
                    focusPolicy: Qt.StrongFocus
                    implicitWidth: linkText.implicitWidth
                    implicitHeight: linkText.implicitHeight
                    Accessible.name: linkText.text
                    contentItem: Text {
                        textFormat: Text.PlainText
                        id: linkText
                        text: accountModel.modeLinkText
                        color: Theme.accent
                        font: Fonts.system(14, Font.DemiBold)
                    }
                    onClicked: accountModel.toggleMode()
                }
            }

            Item { width: 1; height: 28 }
            GhostButton {
                objectName: "cacheButton"
                text: accountModel.cacheLabel
                iconName: "trash-2"
                active: false
                Accessible.name: text
                onClicked: accountModel.clearCache()
            }
            Item { width: 1; height: 28 }
            Rectangle { width: column.width; height: 1; color: Theme.border }
            Item { width: 1; height: 28 }
            Text {
                textFormat: Text.PlainText
                text: "About"
                color: Theme.text
                font: Fonts.boldFont(24)
            }
            Text {
                textFormat: Text.PlainText
                objectName: "versionLine"
                topPadding: 6
                text: accountModel.versionLine
                color: Theme.textMuted
                font: Fonts.system(14)
            }
        }
    }
}
