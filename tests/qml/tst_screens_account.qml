import Brinvale
import QtQuick
import QtTest

// The Account page against the stand-in: the form's keyboard use, its messages, signing in
// and out.
Item {
    id: top
    width: 1300
    height: 900

    Component {
        id: accountComponent
        AccountView { anchors.fill: parent; app: fixture.live }
    }

    SignalSpy { id: submits; signalName: "submitted" }
    SignalSpy { id: signOuts; signalName: "signedOut" }

    TestCase {
        name: "AccountView"
        when: windowShown

        function init() {
            fixture.resetService()
            if (fixture.live.api.signedIn) {
                fixture.signOut()
                tryVerify(() => !fixture.live.api.signedIn, 5000)
            }
            fixture.live.model.select(Tab.Account)
        }

        function type(text) {
            for (const c of text)
                keyClick(c)
        }

        function test_tabOrderReturnAndSignIn() {
            const page = createTemporaryObject(accountComponent, top)
            const email = findChild(page, "emailField").input
            const password = findChild(page, "passwordField").input
            compare(password.echoMode, TextInput.Password)
            email.forceActiveFocus()
            keyClick(Qt.Key_Tab)
            verify(password.activeFocus)
            keyClick(Qt.Key_Tab)
            verify(findChild(page, "submitButton").activeFocus)

            // Return in the password field submits; a validation stop sends nothing.
            password.forceActiveFocus()
            keyClick(Qt.Key_Return)
            compare(findChild(page, "message").text, "Enter a valid email address.")
            verify(findChild(page, "message").visible)

            email.forceActiveFocus()
            type("demo@brinvale.test")
            password.forceActiveFocus()
            type("brinvale-demo")
            compare(page.account.password, "brinvale-demo")
            keyClick(Qt.Key_Return)
            tryVerify(() => findChild(page, "header").visible, 10000)
            // The password goes once the answer is in.
            compare(password.text, "")
            verify(!findChild(page, "form").visible)
            compare(findChild(page, "userName").text, "DEMO VIEWER")
            compare(findChild(page, "userEmail").text, "demo@brinvale.test")
            compare(fixture.live.model.toast, "Signed in")

            mouseClick(findChild(page, "signOutButton"))
            tryVerify(() => findChild(page, "form").visible, 10000)
            compare(fixture.live.model.toast, "Signed out")
        }

        // Return again while the sign-in runs (the button is off, the key is not): the second
        // submit finds the password still there, sends it, and leaves no message behind, also
        // when the service no longer knows the session the client holds (both logins are then
        // refused once and sent again after a new bootstrap). Logins are scripted in the order
        // they arrive: the first is held 300 ms; the third (the second form's once its turn
        // comes, or a resend) `third_ms`.
        function test_secondReturnWhileSigningIn_data() {
            return [
                { tag: "known session", expired: false, third_ms: 0 },
                { tag: "expired session", expired: true, third_ms: 1500 },
            ]
        }

        function test_secondReturnWhileSigningIn(data) {
            const page = createTemporaryObject(accountComponent, top)
            const email = findChild(page, "emailField").input
            const password = findChild(page, "passwordField").input
            const message = findChild(page, "message")
            // A guest session the service knows, then (for the second row) forgotten by it.
            signOuts.clear()
            signOuts.target = page.account
            page.account.requestSignOut()
            tryCompare(signOuts, "count", 1, 10000)
            if (data.expired)
                verify(fixture.resetService())
            submits.clear()
            submits.target = page.account
            const loginsBefore = fixture.requests("login")
            verify(fixture.script("login", { delay_ms: 300 }))
            verify(fixture.script("login", { delay_ms: 0 }))
            verify(fixture.script("login", { delay_ms: data.third_ms }))
            email.forceActiveFocus()
            type("demo@brinvale.test")
            password.forceActiveFocus()
            type("brinvale-demo")
            keyClick(Qt.Key_Return)
            verify(page.account.busy)
            verify(!findChild(page, "submitButton").enabled)
            compare(password.text, "brinvale-demo")
            keyClick(Qt.Key_Return)
            compare(message.text, "")
            tryCompare(submits, "count", 2, 10000)
            compare(message.text, "")
            compare(submits.signalArguments[0][0], true)
            compare(submits.signalArguments[1][0], true)
            verify(fixture.live.api.signedIn)
            verify(findChild(page, "header").visible)
            compare(page.account.password, "")
            compare(password.text, "")
            verify(fixture.requests("login") - loginsBefore >= 2)

            mouseClick(findChild(page, "signOutButton"))
            tryVerify(() => findChild(page, "form").visible, 10000)
            compare(message.text, "")
            verify(!message.visible)
        }

        function test_createAccountMessages() {
            const page = createTemporaryObject(accountComponent, top)
            mouseClick(findChild(page, "modeLink"))
            compare(findChild(page, "formTitle").text, "CREATE ACCOUNT")
            verify(findChild(page, "nameField").visible)
            mouseClick(findChild(page, "submitButton"))
            compare(findChild(page, "message").text, "Enter your name.")
            mouseClick(findChild(page, "modeLink"))
            compare(findChild(page, "message").text, "")
            verify(!findChild(page, "message").visible)
        }

        function test_registrationClosedHidesTheLink() {
            fixture.config({ registration: false })
            const page = createTemporaryObject(accountComponent, top)
            // A page bootstraps only without a token; a failed write brings the flag too.
            page.account.email = "a@b"
            page.account.password = "x"
            page.account.requestSubmit()
            tryVerify(() => !fixture.live.api.registrationOpen, 10000)
            verify(!findChild(page, "modeLink").visible)
            fixture.config({ registration: true })
        }

        function test_cacheButtonAndVersion() {
            const page = createTemporaryObject(accountComponent, top)
            const button = findChild(page, "cacheButton")
            verify(button.text.startsWith("Clear saved images & data ("))
            verify(button.text.endsWith(" MB)"))
            verify(/^Version \d+\.\d+/.test(findChild(page, "versionLine").text))
            mouseClick(button)
            compare(button.text, "Clear saved images & data (0 MB)")
            compare(fixture.live.model.toast, "Cache cleared — everything will load fresh")
        }
    }
}
