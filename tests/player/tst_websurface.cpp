// needs-display
// plain-build-only: the web engine's own code trips AddressSanitizer (new-delete-type-mismatch
// inside QtWebEngineCore when a view is destroyed), not ours.
// The embedded player page in the real web engine: the main-frame navigation policy, no new
// windows, and the loaded call after each finished main navigation.
#include "StandinFixture.h"
#include "WebSurfacePolicy.h"

#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

Q_IMPORT_QML_PLUGIN(BrinvalePlugin)

class TestWebSurface : public QObject
{
    Q_OBJECT

    StandinFixture m_standin;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;

    QString at(const QString &host, const QString &path, const QString &scheme = QStringLiteral("https")) const
    {
        return QStringLiteral("%1://%2:%3%4").arg(scheme, host).arg(m_standin.port()).arg(path);
    }

private slots:
    void initTestCase() { QVERIFY(m_standin.start()); }

    void policy_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("mainFrame");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("same site") << "https://player.site.test/a" << true << true;
        QTest::newRow("upper case host") << "https://PLAYER.Site.test/a" << true << true;
        QTest::newRow("subdomain") << "https://cdn.player.site.test/" << true << true;
        QTest::newRow("parent domain") << "https://site.test/" << true << true;
        QTest::newRow("sibling subdomain") << "https://other.site.test/" << true << false;
        QTest::newRow("other site") << "https://example.com/" << true << false;
        QTest::newRow("same letters, no dot") << "https://evilplayer.site.test/" << true << false;
        QTest::newRow("plain http") << "http://player.site.test/" << true << false;
        QTest::newRow("no scheme") << "player.site.test/x" << true << false;
        QTest::newRow("about") << "about:blank" << true << true;
        QTest::newRow("data") << "data:text/html,hi" << true << true;
        QTest::newRow("frame may load anything") << "http://ads.example/" << false << true;
    }
    void policy()
    {
        QFETCH(QString, url);
        QFETCH(bool, mainFrame);
        QTEST(WebSurfacePolicy::allows(QStringLiteral("player.site.test"), QUrl(url), mainFrame), "allowed");
    }

    void realPage()
    {
        m_engine = std::make_unique<QQmlEngine>();
        m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        m_window = std::make_unique<QQuickWindow>();
        m_window->resize(800, 500);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));

        QQmlComponent c(m_engine.get());
        c.setData(R"QML(
import Brinvale
import QtQuick
import QtWebEngine
Item {
    id: root
    anchors.fill: parent
    property url url
    property int newWindows: 0
    property double succeededAt: 0
    property double lastDelay: -1
    readonly property alias surface: surface
    function go(target) { surface.view.runJavaScript("location.href = " + JSON.stringify(target)) }
    function popUp(target) { surface.view.runJavaScript("window.open(" + JSON.stringify(target) + ")") }
    WebSurface { id: surface; anchors.fill: parent; url: root.url; generation: 1 }
    Connections {
        target: surface.view
        function onNewWindowRequested() { root.newWindows++ }
        function onLoadingChanged(info) { if (info.status === WebEngineView.LoadSucceededStatus) root.succeededAt = Date.now() }
    }
    Connections { target: surface; function onLoaded() { root.lastDelay = Date.now() - root.succeededAt } }
}
)QML",
                  QUrl(QStringLiteral("qrc:/test/Web.qml")));
        const QString start = at(QStringLiteral("player.localhost"), QStringLiteral("/web/embed.php?id=10&episode=0"));
        QObject *o = c.createWithInitialProperties({{"url", QUrl(start)}});
        QVERIFY2(o, qPrintable(c.errorString()));
        auto *root = qobject_cast<QQuickItem *>(o);
        root->setParentItem(m_window->contentItem());
        auto *surface = root->property("surface").value<QQuickItem *>();
        auto *policy = surface->property("policy").value<WebSurfacePolicy *>();
        auto *view = surface->property("view").value<QObject *>();
        QVERIFY(policy && view);
        QCOMPARE(policy->host(), QStringLiteral("player.localhost"));

        QSignalSpy loaded(surface, SIGNAL(loaded()));
        QSignalSpy decided(policy, &WebSurfacePolicy::decided);
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 1, 20000);
        const double delay = root->property("lastDelay").toDouble();
        QVERIFY2(delay >= 590 && delay < 1500, qPrintable(QString::number(delay)));
        QCOMPARE(view->property("url").toUrl(), QUrl(start));

        const auto decision = [&](const QString &url) -> int {
            for (const auto &args : decided)
                if (args.at(0).toUrl() == QUrl(url))
                    return args.at(2).toBool() ? 1 : 0;
            return -1;
        };
        const auto tryGo = [&](const QString &url) {
            QMetaObject::invokeMethod(root, "go", Q_ARG(QVariant, url));
        };

        // Cancelled: the page stays.
        const QStringList cancelled{at(QStringLiteral("other.localhost"), QStringLiteral("/web/apps.php")),
                                    QStringLiteral("https://example.com/"),
                                    at(QStringLiteral("player.localhost"), QStringLiteral("/web/apps.php"), QStringLiteral("http"))};
        for (const QString &url : cancelled) {
            tryGo(url);
            QTRY_VERIFY2_WITH_TIMEOUT(decision(url) != -1, qPrintable(url), 10000);
            QCOMPARE(decision(url), 0);
        }
        QCOMPARE(view->property("url").toUrl(), QUrl(start));

        // A script's pop-up opens nothing (scripts may not open windows; checked below, after
        // the next navigation has come and gone).
        QMetaObject::invokeMethod(root, "popUp", Q_ARG(QVariant, at(QStringLiteral("player.localhost"), QStringLiteral("/web/apps.php"))));

        // Allowed: the parent domain, and the page's own navigation gives another loaded call.
        const QString parent = at(QStringLiteral("localhost"), QStringLiteral("/web/apps.php"));
        tryGo(parent);
        QTRY_COMPARE_WITH_TIMEOUT(decision(parent), 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 2, 20000);
        QCOMPARE(view->property("url").toUrl(), QUrl(parent));
        QCOMPARE(root->property("newWindows").toInt(), 0);
        QCOMPARE(decision(at(QStringLiteral("player.localhost"), QStringLiteral("/web/apps.php"))), -1);
        const QString sub = at(QStringLiteral("www.player.localhost"), QStringLiteral("/web/apps.php"));
        tryGo(sub);
        QTRY_COMPARE_WITH_TIMEOUT(decision(sub), 1, 10000);

        // A new page from the model reloads, even at the same address.
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 3, 20000);
        root->setProperty("url", QUrl(start));
        surface->setProperty("generation", 2);
        QTRY_COMPARE_WITH_TIMEOUT(view->property("url").toUrl(), QUrl(start), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 4, 20000);
        delete root;
    }
};

int main(int argc, char *argv[])
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QtWebEngineQuick::initialize();
    QGuiApplication app(argc, argv);
    TestWebSurface t;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&t, argc, argv);
}

#include "tst_websurface.moc"
