// needs-display
// links-web-module
// The trailer page in the real web engine, against the stand-in over TLS: the address, the
// "tsr" message, the commands, the navigation rules, new windows, the sheet's close, a
// server whose certificate is not the stand-in's, and closed title pages taking their web
// views and renderer processes with them.
#include "Api.h"
#include "ApiTestSupport.h"
#include "AppOnStandin.h"
#include "Processes.h"
#include "StandinFixture.h"
#include "TitleModel.h"
#include "TrailerController.h"
#include "TrailerWebDriver.h"
#include "WebModule.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTimer>
#include <QGuiApplication>
#include <QJsonArray>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QWebEngineLoadingInfo>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

Q_IMPORT_QML_PLUGIN(BrinvalePlugin)

// Under AddressSanitizer: the web engine's own library frees some of its objects with a sized
// delete of another size when a view goes (inside WebContentsAdapter's destructor, not our
// code). Only that check is relaxed, and only in this program.
extern "C" const char *__asan_default_options()
{
    return "new_delete_type_mismatch=0";
}

namespace {
constexpr int kWebWait = 30000;

// The GUI thread's longest stretch away from its event loop: a 1 ms timer's lateness.
class GuiWatch
{
public:
    GuiWatch()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, m_clock.restart());
        });
        m_clock.start();
        m_timer.start();
    }
    qint64 longestMs() const { return std::max(m_longest, m_clock.elapsed()); }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_longest = 0;
};
const char kKey[] = "abcDEF12345";

// The web engine's renderer processes below this one.
int rendererProcesses()
{
    int n = 0;
    for (qint64 pid : procfs::webEngineProcesses(QCoreApplication::applicationPid()))
        n += procfs::webEngineKind(pid) == "renderer";
    return n;
}
}

class TestTrailerWeb : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    StandinFixture m_standin;
    QQmlEngine *m_engine = nullptr;
    QQuickWindow *m_window = nullptr;

    struct Made
    {
        std::unique_ptr<TrailerController> controller;
        QPointer<QQuickItem> item;
        QObject *view() const { return item ? item->property("view").value<QObject *>() : nullptr; }
    };

    Made make(const QString &file, QVariantMap props, bool withController = true)
    {
        Made m;
        QQmlComponent c(m_engine, QUrl(QStringLiteral("qrc:/qt/qml/Brinvale/title/") + file));
        if (withController) {
            m.controller = std::make_unique<TrailerController>();
            props.insert(QStringLiteral("controller"), QVariant::fromValue(m.controller.get()));
        }
        QObject *o = c.createWithInitialProperties(props);
        if (!o)
            qWarning() << c.errors();
        m.item = qobject_cast<QQuickItem *>(o);
        if (m.item) {
            m.item->setParentItem(m_window->contentItem());
            m.item->setSize(QSizeF(960, 540));
        }
        return m;
    }

    static void destroy(Made &m)
    {
        delete m.item.data();
    }

    // Requests the stand-in received for a path, with their query objects.
    QList<QJsonObject> queries(const QString &path)
    {
        QList<QJsonObject> out;
        for (const QJsonValue &v : m_standin.log()) {
            const QJsonObject o = v.toObject();
            if (o.value("path").toString() == path)
                out.append(o.value("query").toObject());
        }
        return out;
    }
    bool received(const QString &path, const QString &key, const QString &value)
    {
        for (const QJsonObject &q : queries(path))
            if (q.value(key).toString() == value)
                return true;
        return false;
    }

    static void run(QObject *view, const QString &js)
    {
        QVERIFY(QMetaObject::invokeMethod(view, "runJavaScript", Q_ARG(QString, js)));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(startIsolated(m_home, m_standin));
        m_engine = new QQmlEngine(this);
        WebModule::addImportPath(m_engine);
        m_window = new QQuickWindow;
        m_window->resize(960, 540);
        m_window->setColor(Qt::black);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }

    void cleanupTestCase()
    {
        delete m_window;
    }

    void init() { QVERIFY(m_standin.reset()); }

    void addressOfInlineAndSheet()
    {
        QCOMPARE(TrailerWebDriver::trailerUrl("localhost:1", kKey, true).toString(),
                 QStringLiteral("https://localhost:1/web/trailer_embed.php?bg=1&key=abcDEF12345"));
        QCOMPARE(TrailerWebDriver::trailerUrl("localhost:1", "a b&c=d+é", false).toString(QUrl::FullyEncoded),
                 QStringLiteral("https://localhost:1/web/trailer_embed.php?key=a%20b%26c%3Dd%2B%C3%A9"));
        // QUrl writes the unreserved "-" and "_" plainly, which means the same to any server.
        QCOMPARE(TrailerWebDriver::trailerUrl("localhost:1", "a-b_c", false).query(QUrl::FullyDecoded),
                 QStringLiteral("key=a-b_c"));
    }

    void inlinePagePlaysAndTakesCommands()
    {
        Made m = make("TrailerWeb.qml", {{"key", kKey}, {"background", true}, {"host", m_standin.host()}});
        QVERIFY(m.item);
        QCOMPARE(m.controller->web(), m.view());
        QTRY_VERIFY_WITH_TIMEOUT(m.controller->playing(), kWebWait);
        QVERIFY(received("/web/trailer_embed.php", "bg", "1"));
        QVERIFY(received("/web/trailer_embed.php", "key", kKey));

        // The first sound toggle sends unMute, and the page runs it.
        QVERIFY(m.controller->muted());
        m.controller->toggleMute();
        QVERIFY(!m.controller->muted());
        QTRY_VERIFY_WITH_TIMEOUT(received("/web/trailer_log.php", "cmd", "unMute"), kWebWait);
        QTRY_COMPARE_WITH_TIMEOUT(m.view()->property("title").toString(), QStringLiteral("cmds:unMute"), kWebWait);
        m.controller->toggleMute();
        QTRY_COMPARE_WITH_TIMEOUT(m.view()->property("title").toString(), QStringLiteral("cmds:unMute,mute"), kWebWait);
        destroy(m);
    }

    void onlyTheExactTextCounts()
    {
        // An empty key: the page loads but never plays, so only what the test posts arrives.
        Made m = make("TrailerWeb.qml", {{"key", ""}, {"background", false}, {"host", m_standin.host()}});
        QTRY_VERIFY_WITH_TIMEOUT(received("/web/trailer_embed.php", "key", ""), kWebWait);
        QTRY_COMPARE_WITH_TIMEOUT(m.view()->property("title").toString(), QStringLiteral("cmds:"), kWebWait);
        run(m.view(), "var h=window.webkit.messageHandlers.tsr;h.postMessage('Playing');h.postMessage(5);"
                      "h.postMessage({playing:true});h.postMessage(' playing');"
                      "fetch('/web/trailer_log.php?cmd=after-bodies')");
        QTRY_VERIFY_WITH_TIMEOUT(received("/web/trailer_log.php", "cmd", "after-bodies"), kWebWait);
        // Give the channel the same turns it needs for the real message below.
        run(m.view(), "fetch('/web/trailer_log.php?cmd=settled')");
        QTRY_VERIFY_WITH_TIMEOUT(received("/web/trailer_log.php", "cmd", "settled"), kWebWait);
        QCoreApplication::processEvents();
        QVERIFY(!m.controller->playing());
        run(m.view(), "window.webkit.messageHandlers.tsr.postMessage('playing')");
        QTRY_VERIFY_WITH_TIMEOUT(m.controller->playing(), kWebWait);
        destroy(m);
    }

    // The page can build a huge message and post it any way it likes: none of it reaches the
    // application (which would stop the window while it read it), and the word still does.
    void largeMessagesStayInThePage()
    {
        Made m = make("TrailerWeb.qml", {{"key", ""}, {"background", false}, {"host", m_standin.host()}});
        QTRY_COMPARE_WITH_TIMEOUT(m.view()->property("title").toString(), QStringLiteral("cmds:"), kWebWait);
        GuiWatch watch;
        run(m.view(), "var big='x'.repeat(64<<20), h=window.webkit.messageHandlers.tsr;"
                      "h.postMessage(big);"
                      "window.dispatchEvent(new CustomEvent('brinvale-tsr',{detail:big}));"
                      "try{qt.webChannelTransport.send(JSON.stringify({type:6,object:'tsr',method:0,args:[big],id:9}))}catch(e){}"
                      "h.postMessage('playing')");
        QTRY_VERIFY_WITH_TIMEOUT(m.controller->playing(), kWebWait);
        QVERIFY2(watch.longestMs() < 500, qPrintable(QStringLiteral("the window stopped for %1 ms").arg(watch.longestMs())));
        destroy(m);
    }

    // The page's handler is a frozen object with one function; the application's object
    // behind it is out of the page's reach.
    void pageCannotWriteTheBridge()
    {
        Made m = make("TrailerWeb.qml", {{"key", ""}, {"background", false}, {"host", m_standin.host()}});
        QTRY_COMPARE_WITH_TIMEOUT(m.view()->property("title").toString(), QStringLiteral("cmds:"), kWebWait);
        auto *bridge = m.item->findChild<TrailerBridge *>();
        QVERIFY(bridge);
        const QString before = bridge->objectName();
        run(m.view(), "var h=window.webkit.messageHandlers.tsr, post=h.postMessage;"
                      "try{h.objectName='pwned';h.postMessage=function(){}}catch(e){}"
                      "try{window.webkit.messageHandlers.tsr={}}catch(e){}"
                      "document.title='frozen:'+Object.isFrozen(h)+':'+(h.postMessage===post)+':'"
                      "+(window.webkit.messageHandlers.tsr===h)+':'+(typeof window.qt);"
                      // Straight to the channel, as the page could before: written, then the word.
                      "try{new QWebChannel(qt.webChannelTransport,function(c){"
                      "c.objects.tsr.objectName='pwned';c.objects.tsr.postMessage('playing')})}"
                      "catch(e){post('playing')}");
        QTRY_VERIFY_WITH_TIMEOUT(m.controller->playing(), kWebWait);
        QCOMPARE(m.view()->property("title").toString(), QStringLiteral("frozen:true:true:true:undefined"));
        QCOMPARE(bridge->objectName(), before);
        destroy(m);
    }

    void mainFrameStaysOnTheServiceHost()
    {
        Made m = make("TrailerWeb.qml", {{"key", ""}, {"background", true}, {"host", m_standin.host()}});
        QTRY_VERIFY_WITH_TIMEOUT(received("/web/trailer_embed.php", "key", ""), kWebWait);
        QTRY_COMPARE_WITH_TIMEOUT(m.view()->property("title").toString(), QStringLiteral("cmds:"), kWebWait);
        connect(m.view(), SIGNAL(urlChanged()), this, SLOT(noteUrl()));
        m_urls.clear();

        // Another host (the same server under its address) in the main frame: cancelled.
        const QString other = QStringLiteral("https://127.0.0.1:%1").arg(m_standin.port());
        run(m.view(), QStringLiteral("location.href='%1/web/trailer_embed.php?key=&other=1'").arg(other));
        // A sub-frame of that host: loads.
        run(m.view(), QStringLiteral("var f=document.createElement('iframe');f.src='%1/web/apps.php?frame=1';"
                                     "document.body.appendChild(f)").arg(other));
        QTRY_VERIFY_WITH_TIMEOUT(received("/web/apps.php", "frame", "1"), kWebWait);
        // The same page with another query: loads.
        run(m.view(), "location.href='/web/trailer_embed.php?key=&again=1'");
        QTRY_VERIFY_WITH_TIMEOUT(received("/web/trailer_embed.php", "again", "1"), kWebWait);
        QTRY_VERIFY_WITH_TIMEOUT(m.view()->property("url").toUrl().query().contains("again=1"), kWebWait);
        QVERIFY(!received("/web/trailer_embed.php", "other", "1"));
        for (const QUrl &u : m_urls)
            QCOMPARE(u.host(), QStringLiteral("localhost"));
        destroy(m);
    }

    void newWindowsOpenNothing()
    {
        Made m = make("TrailerWeb.qml", {{"key", ""}, {"background", true}, {"host", m_standin.host()}});
        QTRY_COMPARE_WITH_TIMEOUT(m.view()->property("title").toString(), QStringLiteral("cmds:"), kWebWait);
        const int windows = int(QGuiApplication::topLevelWindows().size());
        run(m.view(), "var w=window.open('/web/apps.php?popup=1');"
                      "var a=document.createElement('a');a.href='/web/apps.php?popup=2';a.target='_blank';"
                      "document.body.appendChild(a);a.click();"
                      "document.title='opened:'+(w===null?'null':'object');"
                      "fetch('/web/trailer_log.php?cmd=after-open')");
        QTRY_VERIFY_WITH_TIMEOUT(received("/web/trailer_log.php", "cmd", "after-open"), kWebWait);
        QTRY_VERIFY_WITH_TIMEOUT(m.view()->property("title").toString().startsWith("opened:"), kWebWait);
        QVERIFY(!received("/web/apps.php", "popup", "1"));
        QVERIFY(!received("/web/apps.php", "popup", "2"));
        QCOMPARE(int(QGuiApplication::topLevelWindows().size()), windows);
        // The page itself stays.
        QVERIFY(m.view()->property("url").toUrl().path().endsWith("trailer_embed.php"));
        destroy(m);
    }

    void closingTheSheetLoadsBlank()
    {
        Made m = make("TrailerSheet.qml", {{"key", kKey}, {"title", "Film"}, {"host", m_standin.host()}}, false);
        QVERIFY(m.item);
        auto *web = m.item->property("trailerWeb").value<QQuickItem *>();
        QVERIFY(web);
        QObject *view = web->property("view").value<QObject *>();
        auto *controller = m.item->property("controller").value<TrailerController *>();
        QVERIFY(controller);
        QTRY_VERIFY_WITH_TIMEOUT(controller->playing(), kWebWait);
        // The sheet's page carries no "bg=1&".
        QVERIFY(!received("/web/trailer_embed.php", "bg", "1"));
        QVERIFY(received("/web/trailer_embed.php", "key", kKey));

        QSignalSpy closed(m.item, SIGNAL(closed()));
        QVERIFY(QMetaObject::invokeMethod(m.item, "close"));
        QCOMPARE(closed.count(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(view->property("url").toUrl(), QUrl("about:blank"), kWebWait);
        // Its handler is gone: a late message from the blank page changes nothing.
        QVERIFY(web->property("driver").value<TrailerWebDriver *>()->dismantled());
        destroy(m);
    }

    void otherCertificateIsRefused()
    {
        // A second server with a certificate of its own, made for this test.
        QTemporaryDir certs;
        QProcess openssl;
        openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                                  "-subj", "/CN=localhost", "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1",
                                  "-keyout", certs.filePath("key.pem"), "-out", certs.filePath("cert.pem")});
        QVERIFY(openssl.waitForFinished(30000));
        QCOMPARE(openssl.exitCode(), 0);
        StandinFixture stranger;
        QVERIFY(stranger.start({"--cert", certs.filePath("cert.pem"), "--key", certs.filePath("key.pem")}));

        Made m = make("TrailerWeb.qml", {{"key", kKey}, {"background", true}, {"host", stranger.host()}});
        QSignalSpy loading(m.view(), SIGNAL(loadingChanged(QWebEngineLoadingInfo)));
        auto failed = [&] {
            for (const QList<QVariant> &args : loading) {
                const QVariant &v = args.first();
                if (v.metaType() != QMetaType::fromType<QWebEngineLoadingInfo>())
                    continue;
                const auto *info = static_cast<const QWebEngineLoadingInfo *>(v.constData());
                if (info->status() == QWebEngineLoadingInfo::LoadFailedStatus)
                    return true;
            }
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(failed(), kWebWait);
        QCOMPARE(stranger.count("/web/trailer_embed.php"), 0);
        QVERIFY(!m.controller->playing());
        destroy(m);
    }

    void closedTitlePagesLeaveNoRenderer()
    {
        // The views of the tests above are gone, and their renderers with them.
        QTRY_COMPARE_WITH_TIMEOUT(rendererProcesses(), 0, kWebWait);
        AppOnStandin client(m_standin.host());
        const std::unique_ptr<QQuickItem> root =
            client.rootView(*m_engine, *m_window, QUrl(QStringLiteral("qrc:/tst_trailerweb_root.qml")));
        QVERIFY(root);

        // Three pages in a row, each closed once its inline trailer plays, as a person would.
        QList<QPointer<QObject>> views;
        for (qint64 id : {1, 2, 3}) {
            TitleModel *model = client.openTitle(root.get(), id);
            QVERIFY(model);
            QTRY_VERIFY_WITH_TIMEOUT(model->trailer()->playing(), kWebWait);
            views.append(model->trailer()->web());
            QVERIFY(views.last());
            client.app.model()->goBack();
        }
        QTRY_VERIFY_WITH_TIMEOUT(std::none_of(views.cbegin(), views.cend(), [](const QPointer<QObject> &v) { return bool(v); }),
                                 kWebWait);
        QTRY_COMPARE_WITH_TIMEOUT(rendererProcesses(), 0, kWebWait);
    }

public slots:
    void noteUrl()
    {
        if (auto *view = sender())
            m_urls.append(view->property("url").toUrl());
    }

private:
    QList<QUrl> m_urls;
};

int main(int argc, char **argv)
{
    WebModule::prepare();
    QGuiApplication app(argc, argv);
    TestTrailerWeb test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_trailerweb.moc"
