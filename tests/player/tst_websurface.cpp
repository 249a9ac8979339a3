// needs-display
// links-web-module
// plain-build-only: the web engine's own code trips AddressSanitizer (new-delete-type-mismatch
// inside QtWebEngineCore when a view is destroyed), not ours.
// The embedded player page in the real web engine: the main-frame navigation policy, no new
// windows, and the loaded call after each finished main navigation.
#include "StandinFixture.h"
#include "WebModule.h"
#include "WebSurfacePolicy.h"

#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

Q_IMPORT_QML_PLUGIN(BrinvalePlugin)

class TestWebSurface : public QObject
{
    Q_OBJECT

    StandinFixture m_standin;
    std::unique_ptr<QQmlEngine> m_engine;
    // Declared after the engine so that it is destroyed before it.
    std::unique_ptr<QQuickWindow> m_window;

    QString at(const QString &host, const QString &path, const QString &scheme = QStringLiteral("https")) const
    {
        return QStringLiteral("%1://%2:%3%4").arg(scheme, host).arg(m_standin.port()).arg(path);
    }

    void makeWindow()
    {
        if (m_window)
            return;
        m_engine = std::make_unique<QQmlEngine>();
        // Needed before showScene compiles its first component, which imports QtWebEngine.
        WebModule::addImportPath(m_engine.get());
        m_window = std::make_unique<QQuickWindow>();
        m_window->resize(800, 500);
        m_window->show();
        // The guards test sends mouse clicks to this window, so it has to be on screen first.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    // A scene `name` in the window: an item `root` whose WebSurface `surface` shows the page at
    // `url`, with what the test adds to it in `extra`. Null when it did not build (its errors
    // logged).
    std::unique_ptr<QQuickItem> showScene(const QString &url, const char *name, const char *extra)
    {
        makeWindow();
        QQmlComponent c(m_engine.get());
        // The test's `extra` is spliced in before the root item's closing brace, so it can declare
        // properties on the root and use the ids `root` and `surface`.
        c.setData(QByteArray(R"QML(
import Brinvale
import QtQuick
import QtWebEngine
Item {
    id: root
    anchors.fill: parent
    property url url
    readonly property alias surface: surface
    WebSurface { id: surface; anchors.fill: parent; url: root.url; generation: 1 }
)QML") + extra + "}\n",
                  QUrl(QStringLiteral("qrc:/test/") + QLatin1String(name)));
        std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem *>(c.createWithInitialProperties({{"url", QUrl(url)}})));
        if (!root) {
            qWarning("%s", qPrintable(c.errorString()));
            return root;
        }
        // Sets the visual parent only, which is what anchors.fill then resolves against. The
        // returned pointer still owns the item.
        root->setParentItem(m_window->contentItem());
        return root;
    }

private slots:
    void initTestCase() { QVERIFY(m_standin.start()); }

    void policy_data()
    {
        // The rows are judged for a page whose own host is player.site.test.
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("mainFrame");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("same site") << "https://player.site.test/a" << true << true;
        QTest::newRow("upper case host") << "https://PLAYER.Site.test/a" << true << true;
        QTest::newRow("subdomain") << "https://cdn.player.site.test/" << true << true;
        QTest::newRow("parent domain") << "https://site.test/" << true << true;
        QTest::newRow("sibling subdomain") << "https://other.site.test/" << true << false;
        QTest::newRow("other site") << "https://example.com/" << true << false;
        // The host ends with the page's host as text but not at a dot, so a bare suffix comparison
        // would wrongly let it through.
        QTest::newRow("same letters, no dot") << "https://evilplayer.site.test/" << true << false;
        QTest::newRow("plain http") << "http://player.site.test/" << true << false;
        // Without a scheme QUrl reads the whole text as a relative path, leaving both scheme and
        // host empty.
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


    // What the page may ask of the application and gets refused at once: script dialogs,
    // the file picker, the context menu and downloads.
    void guards()
    {
        const QString start = at(QStringLiteral("player.localhost"), QStringLiteral("/web/embed.php?id=10&episode=0"));
        // The handlers only read request.accepted, so true means another handler of the signal
        // took the request. The download's state is read through Qt.callLater, after all handlers
        // of that signal have run.
        const std::unique_ptr<QQuickItem> scene = showScene(start, "Guards.qml", R"QML(
    property var refused: ({})
    property var answers: []
    function note(kind, ok) { var r = Object.assign({}, refused); r[kind] = ok; refused = r }
    function run(js) { surface.view.runJavaScript(js, function (v) { root.answers = root.answers.concat([String(v)]) }) }
    Connections {
        target: surface.view
        function onJavaScriptDialogRequested(request) { root.note("dialog", request.accepted) }
        function onFileDialogRequested(request) { root.note("file", request.accepted) }
        function onContextMenuRequested(request) { root.note("menu", request.accepted) }
    }
    Connections {
        target: surface.view.profile
        function onDownloadRequested(download) {
            Qt.callLater(function () { root.note("download", download.state === WebEngineDownloadRequest.DownloadCancelled) })
        }
    }
)QML");
        QVERIFY(scene);
        QQuickItem *root = scene.get();
        auto *surface = root->property("surface").value<QQuickItem *>();
        // Made before the event loop runs again, so the first loaded call can't be missed. The
        // signal is named by string because the surface is known here only as a QQuickItem.
        QSignalSpy loaded(surface, SIGNAL(loaded()));
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 1, 20000);
        // Gives an invalid value until the request has been noted, which tells "not asked yet"
        // from "asked and not accepted".
        const auto refused = [root](const char *kind) { return root->property("refused").toMap().value(kind); };
        const auto answers = [root] { return root->property("answers").toStringList(); };
        // Parameters of an untyped QML function are QVariants, so the argument must be passed as
        // one.
        const auto run = [root](const char *js) { QMetaObject::invokeMethod(root, "run", Q_ARG(QVariant, QString::fromLatin1(js))); };

        // Dialogs answer at once, as cancelled.
        run("alert('a'); confirm('b') + ',' + prompt('c', 'd')");
        // A cancelled confirm gives false and a cancelled prompt gives null, joined by the script
        // as "false,null".
        QTRY_COMPARE_WITH_TIMEOUT(answers().value(0), QStringLiteral("false,null"), 10000);
        QCOMPARE(refused("dialog"), QVariant(true));

        // A file field over the whole page: a click would open the picker, a right click the menu.
        run("document.body.innerHTML='<input type=file id=f style=\"position:fixed;left:0;top:0;width:100%;height:100%\">';"
            "document.getElementById('f').getBoundingClientRect().width");
        // The second answer shows that the script has replaced the body and, by measuring the
        // field, forced its layout. Only then can a click land on it.
        QTRY_COMPARE_WITH_TIMEOUT(answers().size(), 2, 10000);
        const QPoint centre(m_window->width() / 2, m_window->height() / 2);
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, centre);
        QTRY_VERIFY_WITH_TIMEOUT(refused("file").isValid(), 10000);
        QCOMPARE(refused("file"), QVariant(true));
        QTest::mouseClick(m_window.get(), Qt::RightButton, {}, centre);
        QTRY_VERIFY_WITH_TIMEOUT(refused("menu").isValid(), 10000);
        QCOMPARE(refused("menu"), QVariant(true));

        // The relative address keeps the link on the page's own origin, where the download
        // attribute is honoured.
        run("var a=document.createElement('a');a.href='/web/apps.php?dl=1';a.download='x.bin';"
            "document.body.appendChild(a);a.click();1");
        QTRY_VERIFY_WITH_TIMEOUT(refused("download").isValid(), 10000);
        QCOMPARE(refused("download"), QVariant(true));
    }

    void realPage()
    {
        const QString start = at(QStringLiteral("player.localhost"), QStringLiteral("/web/embed.php?id=10&episode=0"));
        // go() sets location.href inside the page, so the navigation comes from the page itself.
        // The two handlers time the gap between the engine's load success and the surface's loaded
        // call.
        std::unique_ptr<QQuickItem> scene = showScene(start, "Web.qml", R"QML(
    property int newWindows: 0
    property double succeededAt: 0
    property double lastDelay: -1
    function go(target) { surface.view.runJavaScript("location.href = " + JSON.stringify(target)) }
    function popUp(target) { surface.view.runJavaScript("window.open(" + JSON.stringify(target) + ")") }
    Connections {
        target: surface.view
        function onNewWindowRequested() { root.newWindows++ }
        function onLoadingChanged(info) { if (info.status === WebEngineView.LoadSucceededStatus) root.succeededAt = Date.now() }
    }
    Connections { target: surface; function onLoaded() { root.lastDelay = Date.now() - root.succeededAt } }
)QML");
        QVERIFY(scene);
        QQuickItem *root = scene.get();
        auto *surface = root->property("surface").value<QQuickItem *>();
        auto *policy = surface->property("policy").value<WebSurfacePolicy *>();
        auto *view = surface->property("view").value<QObject *>();
        QVERIFY(policy && view);
        // The host alone, without the port that the address carries.
        QCOMPARE(policy->host(), QStringLiteral("player.localhost"));

        QSignalSpy loaded(surface, SIGNAL(loaded()));
        QSignalSpy decided(policy, &WebSurfacePolicy::decided);
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 1, 20000);
        const double delay = root->property("lastDelay").toDouble();
        // The loaded call has to trail the load success: a delay of 0 ms fails, and so does one of
        // 1500 ms.
        QVERIFY2(delay >= 590 && delay < 1500, qPrintable(QString::number(delay)));
        QCOMPARE(view->property("url").toUrl(), QUrl(start));

        // Gives 1 for allowed, 0 for refused and -1 while the policy has not been asked. The first
        // match wins and the spy keeps everything, so a second try at the same address would
        // return the old decision.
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
        // A sibling host, an unrelated site, and the page's own host over plain http. Waiting for
        // each decision keeps the next navigation from replacing one still pending.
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
        // From 1 to 2: the refused navigations added no loaded call.
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 2, 20000);
        QCOMPARE(view->property("url").toUrl(), QUrl(parent));
        QCOMPARE(root->property("newWindows").toInt(), 0);
        // The pop-up's address is used nowhere else over https, so -1 shows that it did not become
        // a main navigation either.
        QCOMPARE(decision(at(QStringLiteral("player.localhost"), QStringLiteral("/web/apps.php"))), -1);
        // This host lies below both player.localhost and localhost, the page now shown.
        const QString sub = at(QStringLiteral("www.player.localhost"), QStringLiteral("/web/apps.php"));
        tryGo(sub);
        QTRY_COMPARE_WITH_TIMEOUT(decision(sub), 1, 10000);

        // A new page from the model reloads, even at the same address.
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 3, 20000);
        // The root's url still holds this address, since the page's own navigations moved only the
        // view. The write changes nothing, and the new generation below is what brings the page
        // back.
        root->setProperty("url", QUrl(start));
        surface->setProperty("generation", 2);
        QTRY_COMPARE_WITH_TIMEOUT(view->property("url").toUrl(), QUrl(start), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 4, 20000);
        // The root, surface, policy and view pointers dangle from here on. The shared window and
        // engine stay.
        scene.reset();
    }
};

int main(int argc, char *argv[])
{
    // Has to come before the application object, because Qt WebEngine needs its graphics sharing
    // set up by then.
    WebModule::prepare();
    QGuiApplication app(argc, argv);
    // Declared after the application, so its window and engine are destroyed while the application
    // still exists.
    TestWebSurface t;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&t, argc, argv);
}

#include "tst_websurface.moc"
