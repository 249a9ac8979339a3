// The cached image view and the artwork view against the image cache, which loads from the
// stand-in over TLS: memory hits on the first frame, the ring, the fallback, the failure view,
// and a changed address dropping an older load.
#include "ImageStore.h"
#include "ImageLoader.h"
#include "Placeholder.h"
#include "SharedTextures.h"
#include "StandinFixture.h"

#include <QCoro/QCoroTask>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>
#include <memory>

Q_IMPORT_QML_PLUGIN(BrinvalePlugin)

class TestCachedImage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void memoryImageOnFirstFrame();
    void loadsWithRingThenFadesIn();
    void failureView_data();
    void failureView();
    void fallbackUsedWhenFirstFails();
    void ringSizes_data();
    void ringSizes();
    void changedAddressDropsOlderLoad();
    void changedAddressShowsRingAgain();
    void artViewPlaceholderAndRing();
    void hiddenViewLetsItsTextureGo();
    void resizedViewDropsItsOldForm_data();
    void resizedViewDropsItsOldForm();
    void unneededViewLetsItsPictureGo_data();
    void unneededViewLetsItsPictureGo();
    void coveredLoadingFillLetsItsTextureGo();
    void goneViewsPicturesHaveTheirOwnBudget();

private:
    QString url(const QString &path) const { return m_standin.baseUrl() + path; }
    QQuickItem *create(const QByteArray &qml);
    static QQuickItem *child(QQuickItem *root, const char *name)
    {
        return root->findChild<QQuickItem *>(QLatin1String(name));
    }

    StandinFixture m_standin;
    std::unique_ptr<QQmlEngine> m_engine;
    QList<QObject *> m_created;
};

void TestCachedImage::initTestCase()
{
    QVERIFY(m_standin.start());
}

void TestCachedImage::init()
{
    QVERIFY(m_standin.reset());
    ImageStore::shared()->clear();
    m_engine = std::make_unique<QQmlEngine>();
    m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
}

void TestCachedImage::cleanup()
{
    qDeleteAll(m_created);
    m_created.clear();
    m_engine.reset();
}

QQuickItem *TestCachedImage::create(const QByteArray &qml)
{
    QQmlComponent c(m_engine.get());
    c.setData("import Brinvale\nimport QtQuick\n" + qml, QUrl(QStringLiteral("qrc:/test/View.qml")));
    if (c.isError()) {
        qWarning() << c.errors();
        return nullptr;
    }
    auto *item = qobject_cast<QQuickItem *>(c.create());
    if (item)
        m_created.append(item);
    return item;
}

void TestCachedImage::memoryImageOnFirstFrame()
{
    const QString u = url(QStringLiteral("/img/noise/1.png"));
    QVERIFY(!QCoro::waitFor(ImageStore::shared()->image(u)).isNull());
    QVERIFY(!ImageStore::shared()->cached(u).isNull());

    // Checked straight after creation: no event has been processed, no frame drawn.
    QQuickItem *view = create("CachedImage { width: 186; height: 279; url: \"" + u.toUtf8() + "\" }");
    QVERIFY(view);
    QVERIFY(view->property("hasImage").toBool());
    QVERIFY(view->property("done").toBool());
    QVERIFY(!view->property("ringVisible").toBool());
    QVERIFY(!view->property("fading").toBool());
    QCOMPARE(child(view, "content")->opacity(), 1.0);
    QVERIFY(child(view, "image")->isVisible());
}

void TestCachedImage::loadsWithRingThenFadesIn()
{
    const QString u = url(QStringLiteral("/img/noise/2.png"));
    QQuickItem *view = create("CachedImage { width: 186; height: 279; url: \"" + u.toUtf8() + "\" }");
    QVERIFY(view);
    auto *loader = view->findChild<ImageLoader *>();
    QSignalSpy arrived(loader, &ImageLoader::arrived);
    QVERIFY(view->property("ringVisible").toBool());
    QVERIFY(!view->property("hasImage").toBool());

    QTRY_COMPARE(arrived.count(), 1);
    QCOMPARE(arrived.first().first().toBool(), true); // animated
    QVERIFY(view->property("hasImage").toBool());
    QVERIFY(!view->property("ringVisible").toBool());
    QCOMPARE(m_standin.count(QStringLiteral("/img/noise/2.png")), 1);
}

void TestCachedImage::failureView_data()
{
    QTest::addColumn<QString>("fallback");
    QTest::addColumn<int>("requests"); // of the failing address
    QTest::newRow("no fallback") << QString() << 1;
    // A fallback equal to the address is not tried a second time.
    QTest::newRow("same fallback") << QStringLiteral("/img/poster/999999.png") << 1;
}

void TestCachedImage::failureView()
{
    QFETCH(QString, fallback);
    QFETCH(int, requests);
    const QString u = url(QStringLiteral("/img/poster/999999.png"));
    const QString f = fallback.isEmpty() ? QString() : url(fallback);
    QQuickItem *view = create("CachedImage { width: 100; height: 100; url: \"" + u.toUtf8() + "\"; fallback: \""
                              + f.toUtf8() + "\"; failed: Component { Rectangle { objectName: \"failedView\" } } }");
    QVERIFY(view);
    auto *loader = view->findChild<ImageLoader *>();
    QSignalSpy arrived(loader, &ImageLoader::arrived);
    QTRY_COMPARE(arrived.count(), 1);
    QCOMPARE(arrived.first().first().toBool(), true); // the failure view eases in too
    QVERIFY(!view->property("hasImage").toBool());
    QVERIFY(view->findChild<QQuickItem *>(QStringLiteral("failedView")));
    QVERIFY(!view->property("ringVisible").toBool());
    QCOMPARE(m_standin.count(QStringLiteral("/img/poster/999999.png")), requests);
}

void TestCachedImage::fallbackUsedWhenFirstFails()
{
    const QString u = url(QStringLiteral("/img/poster/999999.png"));
    const QString f = url(QStringLiteral("/img/noise/3.png"));
    QQuickItem *view = create("CachedImage { width: 100; height: 100; url: \"" + u.toUtf8() + "\"; fallback: \""
                              + f.toUtf8() + "\" }");
    QVERIFY(view);
    QTRY_VERIFY(view->property("done").toBool());
    QVERIFY(view->property("hasImage").toBool());
    QCOMPARE(m_standin.count(QStringLiteral("/img/noise/3.png")), 1);
}

void TestCachedImage::ringSizes_data()
{
    QTest::addColumn<int>("ringSize");
    QTest::addColumn<bool>("ring");
    QTest::addColumn<bool>("glyph");
    QTest::newRow("0: nothing") << 0 << false << false;
    QTest::newRow("30: ring only") << 30 << true << false;
    QTest::newRow("40: ring and glyph") << 40 << true << true;
}

void TestCachedImage::ringSizes()
{
    QFETCH(int, ringSize);
    QFETCH(bool, ring);
    QFETCH(bool, glyph);
    const QString u = url(QStringLiteral("/img/noise/4.png"));
    QQuickItem *view = create("CachedImage { width: 200; height: 200; ringSize: " + QByteArray::number(ringSize)
                              + "; url: \"" + u.toUtf8() + "\" }");
    QVERIFY(view);
    QQuickItem *r = child(view, "ring");
    QCOMPARE(r->isVisible(), ring);
    if (ring) {
        QCOMPARE(r->width(), qreal(ringSize));
        QCOMPARE(child(r, "glyph")->isVisible(), glyph);
    }
    QTRY_VERIFY(view->property("done").toBool());
}

void TestCachedImage::changedAddressDropsOlderLoad()
{
    const QString slowPath = QStringLiteral("/img/noise/5.png");
    const QString slow = url(slowPath);
    const QString quick = url(QStringLiteral("/img/noise/6.png"));
    const QImage quickImage = QCoro::waitFor(ImageStore::shared()->image(quick));
    QVERIFY(!quickImage.isNull());
    QVERIFY(m_standin.script(slowPath, {{"delay_ms", 600}}));

    QQuickItem *view = create("CachedImage { width: 100; height: 100; url: \"" + slow.toUtf8() + "\" }");
    QVERIFY(view);
    auto *loader = view->findChild<ImageLoader *>();
    QSignalSpy arrived(loader, &ImageLoader::arrived);
    QTRY_COMPARE(m_standin.count(slowPath), 1); // the slow load is under way

    // A new address already in memory shows at once, without animation.
    view->setProperty("url", quick);
    QCOMPARE(arrived.count(), 1);
    QCOMPARE(arrived.first().first().toBool(), false);
    // The view's form of it: resampled to the view's size.
    const ImageShape shape{QSize(100, 100), 0, int(Qt::AlignCenter)};
    const QImage shown = ImageStore::shared()->cached(quick, shape);
    QVERIFY(!shown.isNull());
    QCOMPARE(loader->image().cacheKey(), shown.cacheKey());

    // The slow answer lands in the cache but not in this view.
    QTRY_VERIFY(!ImageStore::shared()->cached(slow, shape).isNull());
    QCoreApplication::processEvents();
    QCOMPARE(arrived.count(), 1);
    QCOMPARE(loader->image().cacheKey(), shown.cacheKey());
}

void TestCachedImage::changedAddressShowsRingAgain()
{
    const QString first = url(QStringLiteral("/img/noise/7.png"));
    QVERIFY(!QCoro::waitFor(ImageStore::shared()->image(first)).isNull());
    QQuickItem *view = create("CachedImage { width: 100; height: 100; url: \"" + first.toUtf8() + "\" }");
    QVERIFY(view);
    QVERIFY(view->property("hasImage").toBool());
    view->setProperty("url", url(QStringLiteral("/img/noise/8.png")));
    QVERIFY(!view->property("hasImage").toBool());
    QVERIFY(view->property("ringVisible").toBool());
    QTRY_VERIFY(view->property("hasImage").toBool());
}

void TestCachedImage::artViewPlaceholderAndRing()
{
    const QString u = url(QStringLiteral("/img/poster/999998.png"));
    QQuickItem *art = create("ArtView { width: 186; height: 279; title: \"abc\"; url: \"" + u.toUtf8() + "\" }");
    QVERIFY(art);
    QQuickItem *ring = child(art, "ring");
    QVERIFY(ring->isVisible());
    QVERIFY(qFuzzyCompare(ring->width(), 37.2));
    QTRY_VERIFY(art->findChild<QQuickItem *>(QStringLiteral("placeholder")));
    const QVariantList colours = art->findChild<QQuickItem *>(QStringLiteral("placeholder"))->property("colors").toList();
    QCOMPARE(colours.size(), 3);
    QCOMPARE(colours.first().value<QColor>(), placeholderGradient(QStringLiteral("abc")).first());
}


// A hidden view keeps no texture (a carousel's other slides, a page under another): its loader
// holds the shown form again, which the store's memory shares, and the view shows it at once
// when it is shown again, without loading anything.
void TestCachedImage::hiddenViewLetsItsTextureGo()
{
    const QString path = QStringLiteral("/img/noise/3.png");
    QQuickWindow window;
    window.resize(300, 400);
    QQuickItem *view = create("CachedImage { width: 186; height: 279; url: \"" + url(path).toUtf8() + "\" }");
    QVERIFY(view);
    view->setParentItem(window.contentItem());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *loader = view->findChild<ImageLoader *>();
    const auto textures = SharedTextures::of(&window);
    QTRY_VERIFY(view->property("hasImage").toBool());
    QTRY_VERIFY(loader->image().isNull());  // given to the texture
    QTRY_VERIFY(!view->property("ringVisible").toBool());
    window.update();
    QTRY_COMPARE(textures->count(), 1);

    view->setVisible(false);
    QTRY_COMPARE(textures->count(), 0);
    QVERIFY(!loader->image().isNull());
    QCOMPARE(loader->image().cacheKey(), ImageStore::shared()->cachedByKey(loader->imageKey()).cacheKey());

    QSignalSpy arrived(loader, &ImageLoader::arrived);
    view->setVisible(true);
    QVERIFY(view->property("hasImage").toBool());
    QVERIFY(!view->property("ringVisible").toBool());
    QTRY_COMPARE(textures->count(), 1);
    QVERIFY(loader->image().isNull());
    QCOMPARE(m_standin.count(path), 1);
    QCOMPARE(arrived.count(), 0);  // nothing loaded again, no fade
}

void TestCachedImage::resizedViewDropsItsOldForm_data()
{
    QTest::addColumn<bool>("shownFirst");
    QTest::newRow("resized after it showed") << true;
    QTest::newRow("resized while it loads") << false;
}

// A view that takes another size gets its picture in the new shape; the old shape is shown by
// nobody and memory keeps only the new one. The file is not fetched again.
void TestCachedImage::resizedViewDropsItsOldForm()
{
    QFETCH(bool, shownFirst);
    const QString path = QStringLiteral("/img/noise/4.png");
    QQuickItem *view = create("CachedImage { width: 100; height: 150; url: \"" + url(path).toUtf8() + "\" }");
    QVERIFY(view);
    auto *loader = view->findChild<ImageLoader *>();
    const QString oldKey = ImageShape{QSize(100, 150)}.key(url(path));
    if (shownFirst) {
        QTRY_VERIFY(view->property("hasImage").toBool());
        QCOMPARE(loader->imageKey(), oldKey);
    }
    view->setSize(QSizeF(120, 180));
    const QString newKey = ImageShape{QSize(120, 180)}.key(url(path));
    QTRY_COMPARE(loader->imageKey(), newKey);
    QCOMPARE(loader->image().size(), QSize(120, 180));
    // The older load has answered by now (one download serves both shapes).
    QTRY_VERIFY(ImageStore::shared()->cachedByKey(oldKey).isNull());
    QTest::qWait(50);
    QVERIFY(ImageStore::shared()->cachedByKey(oldKey).isNull());
    QVERIFY(!ImageStore::shared()->cachedByKey(newKey).isNull());
    QCOMPARE(ImageStore::shared()->memoryCount(), 1);
    QCOMPARE(m_standin.count(path), 1);
}

void TestCachedImage::unneededViewLetsItsPictureGo_data()
{
    QTest::addColumn<bool>("shownFirst");
    QTest::newRow("after it showed") << true;
    QTest::newRow("while it loads") << false;
}

// A view whose picture is not needed for a while holds none: no texture, nothing in its loader
// or the store's memory, no ring. Needed again, it is read back from the disk cache.
void TestCachedImage::unneededViewLetsItsPictureGo()
{
    QFETCH(bool, shownFirst);
    const QString path = QStringLiteral("/img/noise/5.png");
    const ImageShape shape{QSize(186, 279)};
    // Started first, so it answers once the view's own load has answered too.
    QCoro::Task<QImage> sameLoad = ImageStore::shared()->image(url(path), shape);
    QQuickWindow window;
    window.resize(300, 400);
    QQuickItem *view = create("CachedImage { width: 186; height: 279; url: \"" + url(path).toUtf8() + "\" }");
    QVERIFY(view);
    // Its load is on its way: nothing is delivered before the event loop runs.
    if (!shownFirst)
        view->setProperty("needed", false);
    view->setParentItem(window.contentItem());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *loader = view->findChild<ImageLoader *>();
    const auto textures = SharedTextures::of(&window);
    if (shownFirst) {
        QTRY_VERIFY(view->property("hasImage").toBool());
        QTRY_COMPARE(textures->count(), 1);
        view->setProperty("needed", false);
    }
    QVERIFY(!QCoro::waitFor(std::move(sameLoad)).isNull());
    QVERIFY(!view->property("hasImage").toBool());
    QVERIFY(!view->property("done").toBool());
    QVERIFY(!view->property("ringVisible").toBool());
    QVERIFY(loader->image().isNull());
    QVERIFY(loader->imageKey().isEmpty());
    QCOMPARE(ImageStore::shared()->memoryCount(), 0);
    QTRY_COMPARE(textures->count(), 0);

    view->setProperty("needed", true);
    QTRY_VERIFY(view->property("hasImage").toBool());
    QCOMPARE(loader->imageKey(), shape.key(url(path)));
    QTRY_COMPARE(textures->count(), 1);
    QCOMPARE(m_standin.count(path), 1);
}

// The artwork's loading fill keeps no texture once the picture covers it: the picture's is
// the only one left.
void TestCachedImage::coveredLoadingFillLetsItsTextureGo()
{
    const QString path = QStringLiteral("/img/noise/9.png");
    const QString u = url(path);
    QVERIFY(m_standin.script(path, {{"delay_ms", 400}}));
    QQuickWindow window;
    window.resize(300, 400);
    QQuickItem *art = create("ArtView { width: 186; height: 279; url: \"" + u.toUtf8() + "\" }");
    QVERIFY(art);
    art->setParentItem(window.contentItem());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *loader = art->findChild<ImageLoader *>();
    const auto textures = SharedTextures::of(&window);
    // While it loads: the fill and the ring's arc.
    QTRY_VERIFY(textures->count() >= 2);
    QVERIFY(!loader->hasImage());
    QTRY_VERIFY(loader->hasImage());
    QTRY_VERIFY(textures->contains(loader->imageKey()));
    QTRY_COMPARE(textures->count(), 1);
}

// Memory holds what views show: once the views are gone, their pictures are kept only within
// the budget of pictures no view shows, the most recent ones.
void TestCachedImage::goneViewsPicturesHaveTheirOwnBudget()
{
    const qint64 each = qint64(1024) * 1024 * 4;
    const int n = int(ImageStore::idleByteLimit / each) + 2;
    QList<QQuickItem *> views;
    for (int i = 0; i < n; ++i) {
        const QString u = url(QStringLiteral("/img/noise/%1.png").arg(20 + i));
        views << create("CachedImage { width: 1024; height: 1024; url: \"" + u.toUtf8() + "\" }");
        QVERIFY(views.last());
        // One at a time, so the last view's picture is the one used most recently.
        QTRY_VERIFY_WITH_TIMEOUT(views.last()->property("hasImage").toBool(), 10000);
    }
    QCOMPARE(ImageStore::shared()->memoryBytes(), n * each);
    const QString newest = views.last()->findChild<ImageLoader *>()->imageKey();

    for (QQuickItem *view : std::as_const(views)) {
        m_created.removeOne(view);
        delete view;
    }
    QVERIFY(ImageStore::shared()->memoryBytes() <= ImageStore::idleByteLimit);
    QVERIFY(ImageStore::shared()->memoryBytes() >= ImageStore::idleByteLimit - each);
    QVERIFY(!ImageStore::shared()->cachedByKey(newest).isNull());
}

QTEST_MAIN(TestCachedImage)
#include "tst_cachedimage.moc"
