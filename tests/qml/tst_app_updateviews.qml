import Brinvale
import QtQuick
import QtTest

Item {
    id: top
    width: 1200
    height: 800

    TextInput { id: other; width: 10; height: 10 }

    Component {
        id: gateComponent
        UpdateRequiredView { anchors.fill: parent; app: fixture.app; shown: true }
    }
    Component {
        id: cardComponent
        UpdateAvailableCard { app: fixture.app; shown: true }
    }

    TestCase {
        name: "UpdateViews"
        when: windowShown

        function find(item, name) { return findChild(item, name) }

        function cleanup() { fixture.clearOffer(); fixture.acceptOpen(false) }

        function test_gateListsEveryNoteAndCardFour() {
            fixture.setOffer(true, "4.0", "a\nb\nc\nd\ne\nf", "", "")
            const gate = createTemporaryObject(gateComponent, top)
            compare(find(gate, "gateNoteRows").count, 6)
            compare(find(gate, "gateMessage").text,
                    "This version of Brinvale is no longer supported. Download the new version to keep watching — you stay signed in.")
            fixture.setOffer(false, "4.0", "a\nb\nc\nd\ne\nf", "48 MB", "")
            const card = createTemporaryObject(cardComponent, top)
            compare(find(card, "cardNoteRows").count, 4)
        }

        function test_gateSizeInParentheses() {
            fixture.setOffer(true, "4.0", "", "48 MB", "")
            const gate = createTemporaryObject(gateComponent, top)
            verify(find(gate, "gateMessage").text.endsWith(" (48 MB)"))
            verify(!find(gate, "gateNotes").visible)
        }

        function test_returnOnTheGateDownloads() {
            fixture.setOffer(true, "4.0", "- Fixed: crash", "", "https://example.test/page")
            const gate = createTemporaryObject(gateComponent, top)
            // Focus elsewhere must not matter: Return is the gate's default action.
            other.forceActiveFocus()
            keyClick(Qt.Key_Return)
            compare(fixture.lastOpened, "https://example.test/page")
            compare(find(gate, "gateStatus").text,
                    "Couldn’t open your browser. Download the new version from https://example.test/page")
            fixture.acceptOpen(true)
            keyClick(Qt.Key_Return)
            verify(find(gate, "gateStatus").text.startsWith("The new version is downloading in your browser."))
        }

        function test_viewsKeepTheirOfferWhileLeaving() {
            fixture.setOffer(false, "4.0", "a", "", "")
            const card = createTemporaryObject(cardComponent, top)
            fixture.clearOffer()
            compare(find(card, "cardHeadline").text, "Brinvale 4.0 is ready to install")
            fixture.setOffer(true, "5.0", "", "", "")
            const gate = createTemporaryObject(gateComponent, top)
            fixture.setOffer(true, "5.1", "", "", "")
            compare(gate.offer.version, "5.1")
        }

        function test_cardLaterPostpones() {
            fixture.setOffer(false, "4.0", "", "", "")
            const card = createTemporaryObject(cardComponent, top)
            verify(fixture.app.updater.hasOffer)
            mouseClick(find(card, "cardLater"))
            verify(!fixture.app.updater.hasOffer)
        }

        // Every text drawn inside `box`: within its width, and never more than a bounded
        // amount of it laid out.
        function checkTextsFit(view, box) {
            let seen = 0
            const walk = (item) => {
                for (let i = 0; i < item.children.length; ++i) {
                    const child = item.children[i]
                    if (!child.visible)
                        continue
                    if (child.hasOwnProperty("elide") && child.hasOwnProperty("contentWidth")) {
                        seen++
                        const left = child.mapToItem(box, 0, 0).x
                        verify(left >= -0.5, child.objectName + " starts left of its box")
                        verify(left + child.width <= box.width + 0.5,
                               child.objectName + " ends past its box: " + (left + child.width))
                        verify(child.contentWidth <= child.width + 0.5,
                               child.objectName + " draws past its width: " + child.contentWidth)
                        verify(child.text.length <= 4000, child.objectName + " lays out " + child.text.length)
                    }
                    walk(child)
                }
            }
            walk(view)
            verify(seen > 3)
        }

        function test_hugeReleaseTextsStayInsideTheViews_data() {
            const word = "x".repeat(200000)
            const words = "word ".repeat(40000)
            return [
                { tag: "one long word", version: word, notes: word + "\n" + word, size: word },
                { tag: "many words", version: words, notes: words + "\n" + words, size: words },
            ]
        }

        function test_hugeReleaseTextsStayInsideTheViews(data) {
            fixture.setOffer(false, data.version, data.notes, data.size, "")
            const card = createTemporaryObject(cardComponent, top)
            compare(card.width, 380)
            verify(card.height < 500, "card height " + card.height)
            checkTextsFit(card, card)

            fixture.setOffer(true, data.version, data.notes, data.size, "https://example.test/" + data.version)
            const gate = createTemporaryObject(gateComponent, top)
            keyClick(Qt.Key_Return)
            const column = find(gate, "gateColumn")
            compare(column.width, 540)
            checkTextsFit(column, column)
        }

        function test_kickersAreExtraBold() {
            fixture.setOffer(false, "4.0", "", "", "")
            const card = createTemporaryObject(cardComponent, top)
            compare(find(card, "cardKicker").font.weight, Font.ExtraBold)
            fixture.setOffer(true, "4.0", "", "", "")
            const gate = createTemporaryObject(gateComponent, top)
            compare(find(gate, "gateKicker").font.weight, Font.ExtraBold)
        }

        function test_cardUpdateToastsAndDismisses() {
            fixture.setOffer(false, "4.0", "", "", "https://example.test/page")
            const card = createTemporaryObject(cardComponent, top)
            fixture.acceptOpen(true)
            mouseClick(find(card, "cardUpdate"))
            compare(fixture.app.model.toast, "The new version is downloading in your browser — open it to update.")
            verify(!fixture.app.updater.hasOffer)
        }
    }
}
