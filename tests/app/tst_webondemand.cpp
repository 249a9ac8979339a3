// needs-display
// plain-build-only: the web engine's own code trips AddressSanitizer (new-delete-type-mismatch
// inside QtWebEngineCore when a view is destroyed), not ours.
// The web engine only when a web page shows, libmpv only when a video plays: a program started
// as main() starts the client draws the root view with none of their libraries loaded; the
// first trailer loads the web engine's through the web module's plugin and plays, the engine
// content with the shared OpenGL context the application object made; the first film loads
// libmpv through the video module's plugin, loaded ahead while it asks for its sources, and
// plays on it.
#include "ApiTestSupport.h"
#include "AppOnStandin.h"
#include "PlayerModel.h"
#include "Processes.h"
#include "StandinFixture.h"
#include "TrailerController.h"
#include "WebModule.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QThreadPool>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>
#include <clocale>

Q_IMPORT_QML_PLUGIN(BrinvalePlugin)

namespace {
// Files mapped into this process whose path contains one of `names`.
QStringList mapped(const QStringList &names)
{
    QStringList out;
    for (const QByteArray &line : procfs::read(QStringLiteral("/proc/self/maps")).split('\n')) {
        const qsizetype slash = line.indexOf('/');
        if (slash < 0)
            continue;
        const QString path = QString::fromLocal8Bit(line.mid(slash));
        for (const QString &name : names)
            if (path.contains(name))
                out << path;
    }
    out.removeDuplicates();
    return out;
}

// The web engine's libraries or the client's web module; libmpv or the client's video module.
const QStringList webFiles = {QStringLiteral("WebEngine"), QStringLiteral("brinvale_web")};
const QStringList videoFiles = {QStringLiteral("libmpv"), QStringLiteral("brinvale_video")};

QQuickItem *shownPlayerPage(QQuickItem *item)
{
    if (!item->isVisible())
        return nullptr;
    if (item->property("player").value<PlayerModel *>())
        return item;
    for (QQuickItem *child : item->childItems())
        if (QQuickItem *page = shownPlayerPage(child))
            return page;
    return nullptr;
}

// The root view in a window of its own, as main() makes it.
struct RootWindow
{
    explicit RootWindow(const QString &host) : client(host)
    {
        WebModule::addImportPath(&engine);
        window.resize(1360, 860);
    }

    // Shows the root view; true once its first frame is on screen.
    bool show()
    {
        root = client.rootView(engine, window, QUrl(QStringLiteral("qrc:/tst_webondemand_root.qml")));
        if (!root)
            return false;
        QSignalSpy swapped(&window, &QQuickWindow::frameSwapped);
        window.show();
        return QTest::qWaitFor([&] { return swapped.size() > 0; }, 20000);
    }

    QQmlEngine engine;
    AppOnStandin client;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;
};
}

class TestWebOnDemand : public QObject
{
    Q_OBJECT
    QTemporaryDir m_home;
    StandinFixture m_standin;

private slots:
    void initTestCase() { QVERIFY(startIsolated(m_home, m_standin)); }

    void engineLoadsWithTheFirstTrailer()
    {
        // The engine finds the shared context: no complaint that it was set up too late.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("WebEngine seems to be initialized")));
        RootWindow w(m_standin.host());
        QVERIFY(w.show());
        QVERIFY2(mapped(webFiles + videoFiles).isEmpty(), qPrintable(mapped(webFiles + videoFiles).join(", ")));

        TitleModel *model = w.client.openTitle(w.root.get(), 1);
        QVERIFY(model);
        QTRY_VERIFY_WITH_TIMEOUT(model->trailer()->playing(), 30000);
        const QStringList loaded = mapped(webFiles);
        QVERIFY2(loaded.join(QLatin1Char(' ')).contains(QLatin1String("libQt6WebEngineCore")), qPrintable(loaded.join(", ")));
        w.client.app.model()->goBack();
    }

    // The player screen's own engine, as a card's Play button makes it: no engine is set here.
    void playerLoadsWithTheFirstVideo()
    {
        RootWindow w(m_standin.host());
        QVERIFY(w.show());
        QVERIFY2(mapped(videoFiles).isEmpty(), qPrintable(mapped(videoFiles).join(", ")));

        w.client.app.model()->play(1, 0);  // the film whose first source is the stand-in's mp4
        QQuickItem *page = shownPlayerPage(w.root.get());
        QVERIFY(page);
        auto *player = page->property("player").value<PlayerModel *>();
        // libmpv loads on a worker while the sources are asked for: mapped once the workers are
        // done, while no event has run here to answer the request and make an engine.
        QVERIFY(QThreadPool::globalInstance()->waitForDone(20000));
        QVERIFY(!player->engine());
        QVERIFY2(mapped(videoFiles).join(QLatin1Char(' ')).contains(QLatin1String("libmpv.so")),
                 qPrintable(mapped(videoFiles).join(", ")));
        QTRY_VERIFY_WITH_TIMEOUT(player->started(), 30000);
        QVERIFY(!player->hasError());
        QCOMPARE(player->engine()->metaObject()->className(), "MpvEngine");
        auto *picture = page->findChild<QQuickItem *>(QStringLiteral("videoPicture"));
        QVERIFY(picture);
        QTRY_VERIFY_WITH_TIMEOUT(picture->property("framesShown").toInt() > 2, 10000);
        const QStringList loaded = mapped(videoFiles);
        QVERIFY2(loaded.join(QLatin1Char(' ')).contains(QLatin1String("libmpv.so")), qPrintable(loaded.join(", ")));
        w.client.app.model()->goBack();
    }
};

int main(int argc, char **argv)
{
    // As main() does.
    WebModule::prepare();
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    TestWebOnDemand test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_webondemand.moc"
