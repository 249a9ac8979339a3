// Cards and rows as QML under the offscreen platform: what their bindings show and what
// their clicks do.
#include "AppModel.h"
#include "CardKind.h"
#include "Fonts.h"
#include "Item.h"
#include "ItemListModel.h"
#include "RowPager.h"

#include <QQmlComponent>
#include <functional>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>
#include <memory>

// A statically linked QML plugin has to be named in the executable; without this, `import
// Brinvale` in the snippets would not find its types.
Q_IMPORT_QML_PLUGIN(BrinvalePlugin)

namespace {

// Fields not set here keep Item's defaults; a test that needs a rating, artwork or progress sets
// it on the copy it gets back.
Item makeItem(qint64 id, const QString &name)
{
    Item i;
    i.id = id;
    i.name = name;
    i.year = QStringLiteral("2021");
    return i;
}

// Ids run from 1 while list positions run from 0, so the card at position 8 shows title 9.
QList<Item> makeItems(int n)
{
    QList<Item> out;
    for (int i = 1; i <= n; ++i)
        out.append(makeItem(i, QStringLiteral("Title %1").arg(i)));
    return out;
}

}

// init() gives each test a new engine, window and model. A test builds its QML with create(),
// reaches parts of it by object name with find() and drives it with mouse events through click(),
// so the checks see the effect of the bindings and handlers and not of direct calls.
class TestUiViews : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void posterBadges_data();
    void posterBadges();
    void rankCardGeometry();
    void wideCardInfoAndProgress_data();
    void wideCardInfoAndProgress();
    void artworkAddresses_data();
    void artworkAddresses();
    void cardClickOpensTitle();

    void rowChevronsPage();
    void rowSingleEntryShowsNoChevrons();
    void rowSeeAll();
    void rowHoverOnHeaderBrightensChevrons();
    void rowRefillKeepsItsPlace_data();
    void rowRefillKeepsItsPlace();
    void rowStripFitsItsCards_data();
    void rowStripFitsItsCards();

private:
    QQuickItem *create(const QByteArray &qml, const QVariantMap &props = {});
    QQuickItem *find(QQuickItem *root, const char *name);
    void click(QQuickItem *item);

    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    std::unique_ptr<AppModel> m_model;
    // Roots made by create(), deleted in cleanup(). They get only a visual parent, and in Qt Quick
    // that does not own them, so the window would not delete them.
    QList<QObject *> m_created;
};

void TestUiViews::initTestCase()
{
    Fonts::registerAll();
}

void TestUiViews::init()
{
    m_engine = std::make_unique<QQmlEngine>();
    m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    m_window = std::make_unique<QQuickWindow>();
    // Wide enough for the 1300-point rows, with space left over at the right and bottom where the
    // pointer can rest outside a row.
    m_window->resize(1400, 900);
    m_window->show();
    // A failure here makes Qt Test skip the test function, so no test goes on to click in a window
    // that never appeared.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_model = std::make_unique<AppModel>();
}

void TestUiViews::cleanup()
{
    // The items go first, while the window, the engine and the model their bindings may refer to
    // still exist; the model goes last for the same reason.
    qDeleteAll(m_created);
    m_created.clear();
    m_window.reset();
    m_engine.reset();
    m_model.reset();
}

// Wraps a snippet in the two imports and puts the result in the window. Null comes back, with the
// errors logged, when the snippet does not compile or no item can be made, so callers check the
// result before using it.
QQuickItem *TestUiViews::create(const QByteArray &qml, const QVariantMap &props)
{
    QQmlComponent c(m_engine.get());
    c.setData("import QtQuick\nimport Brinvale\n" + qml, QUrl(QStringLiteral("qrc:/test/View.qml")));
    if (c.isError()) {
        qWarning() << c.errors();
        return nullptr;
    }
    // Initial properties are in place before the component completes, so bindings and completion
    // handlers see the given item, not a default that is replaced later.
    QObject *o = c.createWithInitialProperties(props);
    if (!o)
        qWarning() << c.errors();
    auto *item = qobject_cast<QQuickItem *>(o);
    if (item) {
        // Being under the content item is what lets the item receive mouse events and makes its
        // scene positions usable as window positions.
        item->setParentItem(m_window->contentItem());
        m_created.append(item);
    }
    return item;
}

QQuickItem *TestUiViews::find(QQuickItem *root, const char *name)
{
    // This searches QObject children, not visual ones, and gives null when the name is absent.
    // Delegates of a view are not reached this way; rowStripFitsItsCards() walks childItems() for
    // them.
    return root->findChild<QQuickItem *>(QLatin1String(name));
}

void TestUiViews::click(QQuickItem *item)
{
    // The event goes to the window at this point, not to the item itself, so the item has to lie
    // inside the window and be uncovered there for the click to reach it.
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, centre.toPoint());
}

void TestUiViews::posterBadges_data()
{
    QTest::addColumn<bool>("isNew");
    // A QVariant keeps "no rating" apart from a rating of 0.0: the first is an invalid variant and
    // hides the chip, the second still shows a star and a 0.
    QTest::addColumn<QVariant>("rating");
    QTest::addColumn<QString>("ratingText");
    QTest::newRow("new, 8.0") << true << QVariant(8.0) << QString::fromUtf8("★ 8");
    QTest::newRow("not new, no rating") << false << QVariant() << QString();
    QTest::newRow("10.0") << false << QVariant(10.0) << QString::fromUtf8("★ 10");
    QTest::newRow("0.0") << false << QVariant(0.0) << QString::fromUtf8("★ 0");
}

void TestUiViews::posterBadges()
{
    QFETCH(bool, isNew);
    QFETCH(QVariant, rating);
    QFETCH(QString, ratingText);
    Item i = makeItem(7, QStringLiteral("Heat"));
    i.isNew = isNew;
    if (rating.isValid())
        i.rating = rating.toDouble();
    QQuickItem *card = create("Card {}", {{"item", QVariant::fromValue(i)}, {"kind", 0}});
    QVERIFY(card);
    // The artwork spans the whole 186-point card, so the inset of 10 puts the chip's right edge at
    // 186 - 10 = 176.
    QCOMPARE(card->width(), 186.0);
    QQuickItem *badge = find(card, "newBadge");
    QQuickItem *chip = find(card, "ratingChip");
    QCOMPARE(badge->isVisible(), isNew);
    QCOMPARE(chip->isVisible(), rating.isValid());
    if (rating.isValid()) {
        QCOMPARE(find(card, "ratingText")->property("text").toString(), ratingText);
        // Top right inside the 10-point inset; the badge top left.
        const QPointF chipRight = chip->mapToItem(find(card, "artBox"), QPointF(chip->width(), 0));
        QCOMPARE(chipRight, QPointF(176, 10));
    }
    if (isNew) {
        QCOMPARE(badge->mapToItem(find(card, "artBox"), QPointF(0, 0)), QPointF(10, 10));
        // "Heavy": ExtraBold, not Black.
        QCOMPARE(find(card, "newText")->property("font").value<QFont>().weight(), QFont::ExtraBold);
    }
    QVERIFY(!find(card, "wideOverlay")->isVisible());
}

void TestUiViews::rankCardGeometry()
{
    QQuickItem *card = create("Card {}", {{"item", QVariant::fromValue(makeItem(3, QStringLiteral("Ran")))},
                                          {"kind", 2}, {"rank", 3}});
    QVERIFY(card);
    // A rank card is a poster card moved right to make room for the numeral: 68 + 186 = 254.
    QCOMPARE(card->width(), 254.0);
    QQuickItem *caption = find(card, "caption");
    QCOMPARE(caption->mapToItem(card, QPointF(0, 0)).x(), 68.0);
    // The numeral's place is checked by its right and bottom edges, so its own width and height
    // may vary with the font. The artwork is 186 * 1.5 = 279 high, which puts the numeral's bottom
    // at 279 + 22 = 301.
    QQuickItem *numeral = find(card, "numeral");
    QVERIFY(numeral->isVisible());
    QCOMPARE(numeral->property("text").toString(), QStringLiteral("3"));
    // The numeral ends at 84 points; the artwork starts at 68, overlapping it by 16.
    QCOMPARE(numeral->x() + numeral->width(), 84.0);
    QCOMPARE(find(card, "artBox")->x(), 68.0);
    // Bottom-aligned with the artwork, then moved 22 points down.
    QCOMPARE(numeral->y() + numeral->height(), 279.0 + 22.0);
}

void TestUiViews::wideCardInfoAndProgress_data()
{
    QTest::addColumn<qint64>("season");
    QTest::addColumn<bool>("hasProgress");
    QTest::addColumn<qint64>("position");
    QTest::addColumn<qint64>("duration");
    QTest::addColumn<bool>("bar");
    QTest::addColumn<double>("fill");
    // Half of the duration has passed, so half of the 382-point track is filled: 382 * 1800 / 3600
    // = 191.
    QTest::newRow("episode with progress") << qint64(2) << true << qint64(1800) << qint64(3600) << true << 191.0;
    // Without a duration there is no fraction to draw, so the bar is hidden, though the info line
    // still shows the progress label.
    QTest::newRow("progress, no duration") << qint64(0) << true << qint64(100) << qint64(0) << false << 4.0;
    QTest::newRow("title without progress") << qint64(0) << false << qint64(0) << qint64(0) << false << 4.0;
    // 5000 of 3600 would be more than the whole track; the fill is held at the full 382 points.
    QTest::newRow("past the end") << qint64(0) << true << qint64(5000) << qint64(3600) << true << 382.0;
}

void TestUiViews::wideCardInfoAndProgress()
{
    QFETCH(qint64, season);
    QFETCH(bool, hasProgress);
    QFETCH(qint64, position);
    QFETCH(qint64, duration);
    QFETCH(bool, bar);
    QFETCH(double, fill);
    Item i = makeItem(9, QStringLiteral("Dark"));
    i.type = QStringLiteral("series");
    i.season = season;
    // Number and id are given only together with a season, so a row with season 0 is a title and
    // not an episode.
    i.episodeNumber = season > 0 ? 4 : 0;
    i.episodeId = season > 0 ? 40 : 0;
    i.hasProgress = hasProgress;
    i.position = position;
    i.duration = duration;
    QQuickItem *card = create("Card {}", {{"item", QVariant::fromValue(i)}, {"kind", 1}});
    QVERIFY(card);
    QCOMPARE(card->width(), 410.0);
    // On a wide card the overlay carries the text, so the caption below and the badges on top are
    // both off.
    QVERIFY(find(card, "wideOverlay")->isVisible());
    QVERIFY(!find(card, "caption")->isVisible());
    QVERIFY(!find(card, "badges")->isVisible());
    // The expected line has three forms: an episode joins its label with the progress, a title
    // with progress shows that progress alone, and anything else shows the meta line. It is built
    // from Item's own texts, so this checks which of them the card picks, not their wording.
    QString expected = i.metaLine();
    if (!i.episodeLabel().isEmpty())
        expected = i.episodeLabel() + QStringLiteral("  ·  ") + i.progressLabel();
    else if (hasProgress)
        expected = i.progressLabel();
    QCOMPARE(find(card, "infoLine")->property("text").toString(), expected);
    QCOMPARE(find(card, "progress")->isVisible(), bar);
    if (bar)
        QCOMPARE(find(card, "progressFill")->width(), fill);
}

// Kind 0 prefers the poster and kind 1 the backdrop, with the other picture as the fallback. When
// one address is empty, both properties hold the one that is left, so neither of them ends up
// empty.
void TestUiViews::artworkAddresses_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("poster");
    QTest::addColumn<QString>("backdrop");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("fallback");
    const QString p = QStringLiteral("https://h/p.png"), b = QStringLiteral("https://h/b.png");
    QTest::newRow("poster card") << 0 << p << b << p << b;
    QTest::newRow("poster card without poster") << 0 << QString() << b << b << b;
    QTest::newRow("wide card") << 1 << p << b << b << p;
    QTest::newRow("wide card without backdrop") << 1 << p << QString() << p << p;
    QTest::newRow("wide card without poster") << 1 << QString() << b << b << b;
}

void TestUiViews::artworkAddresses()
{
    QFETCH(int, kind);
    QFETCH(QString, poster);
    QFETCH(QString, backdrop);
    QFETCH(QString, url);
    QFETCH(QString, fallback);
    Item i = makeItem(5, QStringLiteral("Alien"));
    i.poster = poster;
    i.backdrop = backdrop;
    QQuickItem *card = create("Card {}", {{"item", QVariant::fromValue(i)}, {"kind", kind}});
    QVERIFY(card);
    QQuickItem *art = find(card, "art");
    QCOMPARE(art->property("url").toString(), url);
    QCOMPARE(art->property("fallback").toString(), fallback);
    QCOMPARE(art->property("title").toString(), QStringLiteral("Alien"));
}

void TestUiViews::cardClickOpensTitle()
{
    const Item i = makeItem(42, QStringLiteral("Solaris"));
    QQuickItem *card = create("Card {}", {{"item", QVariant::fromValue(i)},
                                          {"appModel", QVariant::fromValue(m_model.get())}});
    QVERIFY(card);
    // The signal is named by string because `card` is a plain QQuickItem pointer here, and that
    // class has no such signal to point to at compile time.
    QSignalSpy opened(card, SIGNAL(opened()));
    click(card);
    click(card);
    QCOMPARE(opened.count(), 2);
    // Two pages of the same title; the preview is kept once.
    QCOMPARE(m_model->path()->count(), 2);
    QCOMPARE(m_model->path()->routes().last(), Route::title(42));
    // The preview is looked up by the title's id, so a second click on the same card finds the
    // same entry while the path grows by one more route.
    QVERIFY(m_model->hasPreview(42));
    QCOMPARE(m_model->preview(42).name, QStringLiteral("Solaris"));
}

void TestUiViews::rowChevronsPage()
{
    ItemListModel items;
    items.setItems(makeItems(10));
    QQuickItem *row = create("RowView { width: 1300; header: \"Trending\" }",
                             {{"items", QVariant::fromValue(&items)}});
    QVERIFY(row);
    auto *pager = row->property("pager").value<RowPager *>();
    QVERIFY(pager);
    // Cards are 186 wide with gaps of 16, a step of 202. Six take 6 * 202 - 16 = 1196 points and
    // fit in 1300; a seventh would need 1398.
    QCOMPARE(pager->visibleCount(), 6);
    QQuickItem *back = find(row, "backButton");
    QQuickItem *forward = find(row, "forwardButton");
    QQuickItem *leading = find(row, "leadingFade");
    QQuickItem *trailing = find(row, "trailingFade");
    QCOMPARE(back->opacity(), 0.0);
    // An item at opacity 0 still takes clicks in Qt Quick, so a faded chevron has to be disabled
    // as well.
    QVERIFY(!back->isEnabled());
    QCOMPARE(forward->opacity(), 1.0);
    QCOMPARE(leading->opacity(), 0.0);
    QCOMPARE(trailing->opacity(), 1.0);

    // One click moves four cards on. From card 4 the six visible ones reach card 9, the last of
    // ten, so there is nothing further to page to and the forward side goes dark.
    click(forward);
    QCOMPARE(pager->first(), 4);
    // Fades and chevrons switch at once; the strip glides.
    QCOMPARE(forward->opacity(), 0.0);
    QVERIFY(!forward->isEnabled());
    QCOMPARE(trailing->opacity(), 0.0);
    QCOMPARE(leading->opacity(), 1.0);
    QCOMPARE(back->opacity(), 1.0);
    auto *list = row->property("list").value<QQuickItem *>();
    // The animation's target is compared, not the moving position. Card 4 would reach the leading
    // edge at 4 * 202 - 16 = 792, but the content ends sooner, at 2036 - 1332 - 16 = 688.
    QObject *glide = list->findChild<QObject *>(QStringLiteral("glide"));
    QVERIFY(glide);
    QVERIFY(glide->property("running").toBool());
    QCOMPARE(glide->property("duration").toInt(), 350);
    // The content (10 cards) ends before card 4 reaches the leading edge: it stops at the end.
    QCOMPARE(glide->property("to").toReal(), 10 * 202 - 16 + 32 - (1300 + 32) - 16.0);

    // This click can land while the strip is still gliding. Paging counts from the pager's card,
    // already 4, and not from the strip's position, so it gives 0 and a new target of 0 * 202 - 16
    // = -16.
    click(back);
    QCOMPARE(pager->first(), 0);
    QCOMPARE(glide->property("to").toReal(), -16.0);
    QCOMPARE(back->opacity(), 0.0);
    QCOMPARE(trailing->opacity(), 1.0);
}

void TestUiViews::rowSingleEntryShowsNoChevrons()
{
    ItemListModel items;
    items.setItems(makeItems(1));
    QQuickItem *row = create("RowView { width: 1300 }", {{"items", QVariant::fromValue(&items)}});
    QVERIFY(row);
    // The name is passed as the failure message, since the loop would otherwise not tell which of
    // the four was showing.
    for (const char *name : {"backButton", "forwardButton", "leadingFade", "trailingFade"})
        QVERIFY2(find(row, name)->opacity() == 0.0, name);
}

void TestUiViews::rowSeeAll()
{
    ItemListModel items;
    items.setItems(makeItems(3));
    QQuickItem *plain = create("RowView { width: 1300 }", {{"items", QVariant::fromValue(&items)}});
    QVERIFY(plain);
    QVERIFY(!find(plain, "seeAll")->isVisible());

    // The link appears only when the row is given a function. The counter sits on the row itself
    // so that the call can be read back from C++.
    QQuickItem *row = create("RowView { width: 1300; property int calls: 0; seeAll: function() { calls++ } }",
                             {{"items", QVariant::fromValue(&items)}});
    QVERIFY(row);
    QQuickItem *seeAll = find(row, "seeAll");
    QVERIFY(seeAll->isVisible());
    click(seeAll);
    QCOMPARE(row->property("calls").toInt(), 1);
}

void TestUiViews::rowHoverOnHeaderBrightensChevrons()
{
    ItemListModel items;
    items.setItems(makeItems(10));
    QQuickItem *row = create("RowView { width: 1300; header: \"Top 10\"; kind: CardKind.Rank }",
                             {{"items", QVariant::fromValue(&items)}});
    QVERIFY(row);
    // Rank cards take 254 + 16 = 270 points each: four need 1064 and fit in 1300, five would need
    // 1334.
    QCOMPARE(row->property("pager").value<RowPager *>()->visibleCount(), 4);
    QQuickItem *forward = find(row, "forwardButton");
    QVERIFY(!forward->property("bright").toBool());
    QQuickItem *header = find(row, "headerRow");
    // The pointer rests near the header's left end, so it is the hover over the header that has to
    // brighten the chevron. Hover may be handled after this call returns, hence the retrying
    // check.
    QTest::mouseMove(m_window.get(), header->mapToScene(QPointF(20, header->height() / 2)).toPoint());
    QTRY_VERIFY(forward->property("bright").toBool());
    QTest::mouseMove(m_window.get(), QPoint(1390, 890));
    QTRY_VERIFY(!forward->property("bright").toBool());
}

void TestUiViews::rowRefillKeepsItsPlace_data()
{
    QTest::addColumn<QList<qint64>>("ids");
    auto range = [](qint64 from, qint64 to) {
        QList<qint64> out;
        for (qint64 i = from; i <= to; ++i)
            out.append(i);
        return out;
    };
    QTest::newRow("the same titles") << range(1, 20);
    QTest::newRow("other titles") << range(101, 120);
    QTest::newRow("one more at the end") << range(1, 21);
    QTest::newRow("one gone at the end") << range(1, 19);
    // The place is kept by position, not by title: position 8 held title 9 before and holds title
    // 8 after this refill. With 19 to 21 titles in these rows, position 8 still has a full six
    // cards to show.
    QTest::newRow("a new title in front") << (QList<qint64>{99} + range(1, 19));
}

void TestUiViews::rowRefillKeepsItsPlace()
{
    // Home reads its rows again every time it comes back: a rebuilt row keeps the card the
    // chevrons brought to the leading edge, and the strip stays where it was.
    QFETCH(QList<qint64>, ids);
    ItemListModel items;
    items.setItems(makeItems(20));
    QQuickItem *row = create("RowView { width: 1300; header: \"Trending\" }",
                             {{"items", QVariant::fromValue(&items)}});
    QVERIFY(row);
    auto *pager = row->property("pager").value<RowPager *>();
    auto *list = row->property("list").value<QQuickItem *>();
    QObject *glide = list->findChild<QObject *>(QStringLiteral("glide"));
    click(find(row, "forwardButton"));
    click(find(row, "forwardButton"));
    // The resting position can be read only once the glide has ended; sooner, `offset` would be
    // some point along the way.
    QTRY_VERIFY(!glide->property("running").toBool());
    QCOMPARE(pager->first(), 8);
    const qreal offset = list->property("contentX").toReal();
    QCOMPARE(offset, 8 * 202 - 16.0);

    QList<Item> next;
    for (qint64 id : ids)
        next.append(makeItem(id, QStringLiteral("Title %1").arg(id)));
    items.setItems(next);
    // Checks that nothing moves would pass at once if they were merely retried. The wait gives a
    // late layout or glide the time to shift the strip before they run.
    QTest::qWait(50);

    QCOMPARE(pager->first(), 8);
    QCOMPARE(list->property("contentX").toReal(), offset);
    QCOMPARE(find(row, "backButton")->opacity(), 1.0);
    QCOMPARE(find(row, "leadingFade")->opacity(), 1.0);
}

void TestUiViews::rowStripFitsItsCards_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("caption");
    QTest::newRow("poster") << int(CardKind::Poster) << true;
    QTest::newRow("rank") << int(CardKind::Rank) << true;
    QTest::newRow("wide") << int(CardKind::Wide) << false;
}

// The strip takes its height before any card is made; the cards it then holds fit it exactly.
void TestUiViews::rowStripFitsItsCards()
{
    QFETCH(int, kind);
    QFETCH(bool, caption);
    ItemListModel items;
    items.setItems(makeItems(3));
    QQuickItem *row = create("RowView { width: 1300 }",
                             {{"items", QVariant::fromValue(&items)}, {"kind", kind}});
    QVERIFY(row);
    // Delegates hang in the item tree only.
    std::function<QQuickItem *(QQuickItem *)> cardIn = [&](QQuickItem *item) -> QQuickItem * {
        // The row's first card carries this name; the search goes depth first and stops at the
        // first match.
        if (item->objectName() == QLatin1String("card0"))
            return item;
        for (QQuickItem *child : item->childItems())
            if (QQuickItem *found = cardIn(child))
                return found;
        return nullptr;
    };
    QQuickItem *card = nullptr;
    // The view makes its cards some time after the row exists, so each retry walks the tree again.
    // The assignment inside leaves the found card in `card`.
    QTRY_VERIFY((card = cardIn(row)));
    // A caption adds height below the artwork, and the strip has to allow for it: its height is
    // the card's plus 2 * 22 less 2 * 12, so 20 points more than the card.
    QQuickItem *art = find(card, "artBox");
    QCOMPARE(card->height() > art->height(), caption);
    // Cards sit 22 points into a scroll area reaching 12 points past the strip at each edge.
    QCOMPARE(find(row, "strip")->height(), card->height() + 44 - 24);
}

QTEST_MAIN(TestUiViews)
#include "tst_uiviews.moc"

