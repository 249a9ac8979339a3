// needs-display
// Shared textures in the window's atlas, drawn for real (Xvfb, Mesa): small ones share one
// texture so their nodes can be drawn together, and what they draw is the same pixels as from
// textures of their own, the nine-patch glows and shadows included.
#include "SharedTextures.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGTexture>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>
#include <memory>

Q_IMPORT_QML_PLUGIN(BrinvalePlugin)

class TestSharedTextures : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_engine.addImportPath(QStringLiteral("qrc:/qt/qml")); }
    void smallTexturesShareOneAtlas();
    void atlasDrawsAsOwnTextures();

private:
    // A window showing icons, glows and a shadow, drawn once; `atlas` false keeps every texture
    // on its own (the atlas's size limit is read when the window's scene graph starts).
    std::unique_ptr<QQuickWindow> show(bool atlas);
    QQmlEngine m_engine;
};

static const char *const glowKey = "glow|ff000000";
static const char *const shadowKey = "shadow|12|10|ff000000";

std::unique_ptr<QQuickWindow> TestSharedTextures::show(bool atlas)
{
    if (atlas)
        qunsetenv("QSG_ATLAS_SIZE_LIMIT");
    else
        qputenv("QSG_ATLAS_SIZE_LIMIT", "1");
    auto window = std::make_unique<QQuickWindow>();
    window->setColor(QColor(0x30, 0x60, 0x90));
    window->resize(420, 260);
    QQmlComponent c(&m_engine);
    // Different sizes and colours, so the atlas holds several textures at different places.
    c.setData(R"(
        import Brinvale
        import QtQuick
        Item {
            Icon { x: 10; y: 10; width: 24; height: 24; name: "play"; filled: true; color: "gold" }
            Icon { x: 40; y: 10; width: 40; height: 40; name: "plus"; color: "white" }
            GlowBox { x: 60; y: 90; width: 120; height: 70; glowRadius: 18; cornerRadius: 32; color: Qt.rgba(0, 0, 0, 0.6) }
            ShadowBox { x: 240; y: 80; width: 140; height: 110; blurRadius: 12; cornerRadius: 10; color: Qt.rgba(0, 0, 0, 0.5) }
            Icon { x: 100; y: 10; width: 32; height: 32; name: "check"; color: "tomato" }
        }
    )", QUrl(QStringLiteral("qrc:/test/Atlas.qml")));
    auto *root = qobject_cast<QQuickItem *>(c.create());
    if (!root) {
        qWarning() << c.errors();
        return nullptr;
    }
    root->setParent(window.get());
    root->setParentItem(window->contentItem());
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        return nullptr;
    return window;
}

void TestSharedTextures::smallTexturesShareOneAtlas()
{
    std::unique_ptr<QQuickWindow> window = show(true);
    QVERIFY(window);
    const QImage drawn = window->grabWindow();
    QVERIFY(!drawn.isNull());
    // Read between frames: the render thread is idle once the grab is back.
    const std::shared_ptr<SharedTextures> textures = SharedTextures::of(window.get());
    QSGTexture *glow = textures->acquire(QLatin1String(glowKey));
    QSGTexture *shadow = textures->acquire(QLatin1String(shadowKey));
    QVERIFY(glow);
    QVERIFY(shadow);
    const bool inAtlas = glow->isAtlasTexture() && shadow->isAtlasTexture();
    const bool shared = glow->comparisonKey() == shadow->comparisonKey();
    // The glow's part of the atlas is not the whole of it.
    const bool part = glow->normalizedTextureSubRect() != QRectF(0, 0, 1, 1);
    textures->release(QLatin1String(glowKey));
    textures->release(QLatin1String(shadowKey));
    QVERIFY(inAtlas);
    QVERIFY(shared);
    QVERIFY(part);
}

void TestSharedTextures::atlasDrawsAsOwnTextures()
{
    QImage own, shared;
    {
        std::unique_ptr<QQuickWindow> window = show(false);
        QVERIFY(window);
        own = window->grabWindow().convertToFormat(QImage::Format_ARGB32);
        const std::shared_ptr<SharedTextures> textures = SharedTextures::of(window.get());
        QSGTexture *glow = textures->acquire(QLatin1String(glowKey));
        const bool inAtlas = glow && glow->isAtlasTexture();
        textures->release(QLatin1String(glowKey));
        QVERIFY(glow);
        QVERIFY(!inAtlas);
    }
    {
        std::unique_ptr<QQuickWindow> window = show(true);
        QVERIFY(window);
        shared = window->grabWindow().convertToFormat(QImage::Format_ARGB32);
    }
    qunsetenv("QSG_ATLAS_SIZE_LIMIT");
    QCOMPARE(shared.size(), own.size());
    // Texel for texel the same; a step of rounding in the filtered edges at most.
    int worst = 0;
    QPoint at;
    for (int y = 0; y < own.height(); ++y)
        for (int x = 0; x < own.width(); ++x) {
            const QRgb a = own.pixel(x, y), b = shared.pixel(x, y);
            const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                    std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
            if (d > worst) {
                worst = d;
                at = QPoint(x, y);
            }
        }
    if (worst > 2) {
        const QString dir = QDir::tempPath();
        own.save(dir + QStringLiteral("/sharedtextures-own.png"));
        shared.save(dir + QStringLiteral("/sharedtextures-atlas.png"));
    }
    QVERIFY2(worst <= 2, qPrintable(QStringLiteral("%1 levels apart at %2,%3").arg(worst).arg(at.x()).arg(at.y())));
}

QTEST_MAIN(TestSharedTextures)
#include "tst_sharedtextures.moc"
