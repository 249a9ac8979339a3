// needs-display
// plain-build-only: the web engine's own code trips AddressSanitizer (new-delete-type-mismatch
// inside QtWebEngineCore when a view is destroyed), not ours.
// The player page's pointer tracking where it lives (pushed in the root view, under Xvfb): it
// sees every movement and takes none, so the embedded page, the seek bar and the full-screen
// hint under the pointer get theirs.
#include "ApiTestSupport.h"
#include "AppOnStandin.h"
#include "FakeEngine.h"
#include "PlayerChrome.h"
#include "PlayerModel.h"
#include "StandinFixture.h"
#include "VideoModule.h"
#include "WebModule.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>
#include <clocale>

Q_IMPORT_QML_PLUGIN(BrinvalePlugin)

namespace {
constexpr qint64 kMovie = 1;

// Items by their place in the scene (the root view's pages are not QObject children).
template <typename Match>
QQuickItem *findItem(QQuickItem *item, Match match)
{
    if (match(item))
        return item;
    for (QQuickItem *child : item->childItems())
        if (QQuickItem *found = findItem(child, match))
            return found;
    return nullptr;
}

QQuickItem *named(QQuickItem *in, const QString &name)
{
    return findItem(in, [&](QQuickItem *i) { return i->objectName() == name; });
}
} // namespace

class TestPlayerPointer : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    StandinFixture m_standin;
    std::unique_ptr<AppOnStandin> m_client;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    std::unique_ptr<QQuickItem> m_root;

    // Pushes the player as a card would and makes its engines mpv's, without audio.
    QQuickItem *openPlayer()
    {
        m_client->app.model()->play(kMovie, 0);
        QQuickItem *page = findItem(m_root.get(), [](QQuickItem *i) {
            return i->property("chromeState").isValid() && i->isVisible();
        });
        if (!page)
            return nullptr;
        page->property("player").value<PlayerModel *>()->setEngineFactory([engine = m_engine.get()] {
            return VideoModule::makeEngine(engine, {{"audioOutput", "null"}});
        });
        return page;
    }

    static PlayerModel *player(QQuickItem *page) { return page->property("player").value<PlayerModel *>(); }
    static PlayerChrome *chrome(QQuickItem *page) { return page->property("chromeState").value<PlayerChrome *>(); }

    QPoint centreOf(QQuickItem *item) const
    {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(startIsolated(m_home, m_standin));
        TessaronApp::registerFonts();
    }

    void init()
    {
        QVERIFY(m_standin.reset());
        m_client = std::make_unique<AppOnStandin>(m_standin.host());
        m_engine = std::make_unique<QQmlEngine>();
        WebModule::addImportPath(m_engine.get());
        m_window = std::make_unique<QQuickWindow>();
        m_window->resize(1280, 800);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QQmlComponent c(m_engine.get());
        c.setData("import Brinvale\nimport QtQuick\nRootView { anchors.fill: parent }", QUrl(QStringLiteral("qrc:/test/Root.qml")));
        m_root.reset(qobject_cast<QQuickItem *>(c.createWithInitialProperties({{"app", QVariant::fromValue(&m_client->app)}})));
        QVERIFY2(m_root, qPrintable(c.errorString()));
        m_root->setParentItem(m_window->contentItem());
        QTest::mouseMove(m_window.get(), QPoint(5, 5));
    }

    void cleanup()
    {
        if (m_window)
            m_window->showNormal();
        if (m_client)
            while (m_client->app.model()->path()->count() > 0)
                m_client->app.model()->goBack();
        m_root.reset();
        m_window.reset();
        m_engine.reset();
        m_client.reset();
    }

    // The embedded player page, whose own controls come back on movement, receives every
    // movement over it.
    void embeddedPageGetsEveryMove()
    {
        const QString page = m_standin.baseUrl() + QStringLiteral("/web/embed.php?id=1&episode=0");
        QVERIFY(scriptMovieSources(m_standin, {QJsonObject{{"kind", "embed"}, {"url", page}}}));
        QQuickItem *view = openPlayer();
        QVERIFY(view);
        QTRY_VERIFY_WITH_TIMEOUT(!player(view)->embedUrl().isEmpty() && !player(view)->loading(), 30000);
        auto *web = named(view, QStringLiteral("webView"));
        QVERIFY(web);
        QMetaObject::invokeMethod(web, "runJavaScript",
                                  Q_ARG(QString, QStringLiteral(
                                      "var moves = 0;"
                                      "document.addEventListener('mousemove', function() { document.title = 'moves ' + (++moves) });"
                                      "document.title = 'listening';")));
        QTRY_COMPARE_WITH_TIMEOUT(web->property("title").toString(), QStringLiteral("listening"), 10000);

        // The first movement over the page is its entry; each one after it is a mousemove.
        const QPoint c = centreOf(web);
        QTest::mouseMove(m_window.get(), c);
        for (int i = 1; i <= 6; ++i) {
            QTest::mouseMove(m_window.get(), c + QPoint(i * 17, i * 11));
            QTRY_COMPARE_WITH_TIMEOUT(web->property("title").toString(), QStringLiteral("moves %1").arg(i), 3000);
        }
    }

    // Over a native picture the seek bar shows its knob while the pointer is on it.
    void seekBarShowsHover()
    {
        QQuickItem *view = openPlayer();
        QVERIFY(view);
        QTRY_VERIFY_WITH_TIMEOUT(player(view)->started(), 20000);
        auto *bar = named(view, QStringLiteral("seekBar"));
        auto *knob = named(view, QStringLiteral("seekKnob"));
        QVERIFY(bar && knob);
        QVERIFY(!knob->isVisible());
        QTest::mouseMove(m_window.get(), centreOf(bar) - QPoint(0, 40));
        QTest::mouseMove(m_window.get(), centreOf(bar));
        QTRY_VERIFY(knob->isVisible());
        QTest::mouseMove(m_window.get(), centreOf(bar) - QPoint(0, 200));
        QTRY_VERIFY(!knob->isVisible());
    }

    // In full screen the hint comes with the pointer near the top, stays while the pointer
    // rests on it (having moved over it), and fades 2.25 s after it leaves.
    void hintStaysUnderARestingPointer()
    {
        QQuickItem *view = openPlayer();
        QVERIFY(view);
        PlayerChrome *c = chrome(view);
        auto timers = std::make_shared<FakeTimers>();
        c->setTimers(timers);
        m_window->showFullScreen();
        QTRY_VERIFY(c->fullScreen());
        QVERIFY(c->hint());
        timers->advance(5000);
        QVERIFY(!c->hint());

        auto *hint = named(view, QStringLiteral("fullScreenHint"));
        QVERIFY(hint);
        // The sidebar has folded away: the page spans the window.
        QTRY_COMPARE(view->mapToScene(QPointF(0, 0)), QPointF(0, 0));
        const int middle = m_window->width() / 2;
        QTest::mouseMove(m_window.get(), QPoint(middle, 200));
        QVERIFY(!c->hint());
        QTest::mouseMove(m_window.get(), QPoint(middle - 200, 30));  // near the top: shown
        QVERIFY(c->hint());
        QTRY_VERIFY(hint->isVisible());
        const QPoint on = centreOf(hint);
        QTest::mouseMove(m_window.get(), on);
        QTest::mouseMove(m_window.get(), on + QPoint(4, 2));
        QTRY_VERIFY(hint->property("hovered").toBool());
        QCOMPARE(hint->property("toolTip").toString(), QStringLiteral("Click or press Esc to leave full screen"));
        timers->advance(20000);
        QVERIFY(c->hint());
        QCOMPARE(c->hintOpacity(), 1.0);

        QTest::mouseMove(m_window.get(), QPoint(on.x(), 300));
        QTRY_VERIFY(!hint->property("hovered").toBool());
        timers->advance(2249);
        QCOMPARE(c->hintOpacity(), 1.0);
        timers->advance(1);
        QCOMPARE(c->hintOpacity(), 0.0);
        timers->advance(2100);
        QVERIFY(!c->hint());
    }
};

int main(int argc, char **argv)
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    WebModule::prepare();
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    TestPlayerPointer test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_playerpointer.moc"
