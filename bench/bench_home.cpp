// Home drawn from a warm disk cache next to a bare Qt Quick window in the same process, and the
// GUI thread's longest busy stretch while the carousel cross-fades and a row pages.
// Run it under a display (xvfb-run -a build/bench/bench_home). Prints figures; asserts nothing.
// The web engine is not started here (the application starts it in main, before any window);
// its cost is what bench_startup reports.
#include "ApiTestSupport.h"
#include "HomeModel.h"
#include "StandinFixture.h"
#include "TessaronApp.h"
#include "Updater.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>
#include <cstdio>

Q_IMPORT_QML_PLUGIN(BrinvalePlugin)

namespace {

double rssMB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

bool waitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// Time until a window shows its first frame.
double firstFrame(QQuickWindow *w)
{
    QElapsedTimer t;
    t.start();
    bool swapped = false;
    auto c = QObject::connect(w, &QQuickWindow::frameSwapped, w, [&] { swapped = true; },
                              Qt::DirectConnection);
    w->show();
    waitFor([&] { return swapped; }, 10000);
    QObject::disconnect(c);
    return t.nsecsElapsed() / 1e6;
}

QQuickItem *find(QObject *root, const char *name)
{
    return root->findChild<QQuickItem *>(QString::fromLatin1(name));
}

} // namespace

int main(int argc, char **argv)
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    QTemporaryDir home;
    StandinFixture standin;
    if (!startIsolated(home, standin)) {
        std::fprintf(stderr, "the stand-in did not start\n");
        return 1;
    }
    TessaronApp::registerFonts();

    // The yardstick: a bare window.
    const double rss0 = rssMB();
    QQmlEngine bareEngine;
    QQmlComponent bare(&bareEngine);
    bare.setData("import QtQuick\nWindow { width: 1360; height: 860; color: \"#0b0b0f\" }", {});
    auto *bareWindow = qobject_cast<QQuickWindow *>(bare.create());
    const double bareMs = firstFrame(bareWindow);
    const double bareRss = rssMB();
    delete bareWindow;

    Api api(standin.host());
    Updater updater(&api, 330);
    TessaronApp tessaron(&api, &updater);

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    auto runOnce = [&](bool report) {
        QElapsedTimer total;
        total.start();
        QQmlComponent c(&engine);
        c.setData("import Brinvale\nimport QtQuick\nWindow { id: win; width: 1360; height: 860; "
                  "required property TessaronApp app\n RootView { anchors.fill: parent; app: win.app } }", {});
        QObject *obj = c.createWithInitialProperties({{QStringLiteral("app"), QVariant::fromValue(&tessaron)}});
        auto *w = qobject_cast<QQuickWindow *>(obj);
        if (!w) {
            std::fprintf(stderr, "%s\n", qPrintable(c.errorString()));
            std::exit(1);
        }
        const double qmlMs = total.nsecsElapsed() / 1e6;
        const double frameMs = firstFrame(w) + qmlMs;
        QObject *screen = find(w, "screen");
        auto homeModel = [&]() -> HomeModel * {
            QObject *page = screen ? screen->property("item").value<QObject *>() : nullptr;
            return page ? page->property("home").value<HomeModel *>() : nullptr;
        };
        waitFor([&] { return homeModel() && !homeModel()->loading(); }, 15000);
        const double dataMs = total.nsecsElapsed() / 1e6;
        // The hero's artwork is on screen once its image is done loading.
        waitFor([&] {
            QQuickItem *art = find(w, "heroArt0");
            QObject *image = art ? art->property("image").value<QObject *>() : nullptr;
            return image && image->property("done").toBool();
        }, 15000);
        const double heroMs = total.nsecsElapsed() / 1e6;
        if (report) {
            const double rss = rssMB();
            std::printf("Home from a warm disk cache (in-process, web engine not started):\n");
            std::printf("  bare window first frame      %7.1f ms\n", bareMs);
            std::printf("  QML load of the root view    %7.1f ms\n", qmlMs);
            std::printf("  first frame                  %7.1f ms\n", frameMs);
            std::printf("  Home data shown              %7.1f ms\n", dataMs);
            std::printf("  first hero artwork           %7.1f ms\n", heroMs);
            std::printf("  added over the bare window   %7.1f ms   (target <= 250 ms)\n", heroMs - bareMs);
            std::printf("  resident memory: bare %.0f MB over start, Home %.0f MB more than bare"
                        "   (target <= 90 MB)\n", bareRss - rss0, rss - bareRss);
        }
        return w;
    };
    // The first run fills the disk cache; the second one is measured.
    delete runOnce(false);
    QQuickWindow *w = runOnce(true);

    // GUI thread busy stretches: a 1 ms timer's lateness, while the carousel fades and a row pages.
    HomeModel *homeModel = find(w, "screen")->property("item").value<QObject *>()->property("home").value<HomeModel *>();
    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = clock.nsecsElapsed();
    qint64 longestBusy = 0;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longestBusy = std::max(longestBusy, now - lastTick - 1000000);
        lastTick = now;
    });
    qint64 lastFrame = 0, longestFrame = 0;
    QObject::connect(w, &QQuickWindow::frameSwapped, w, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (lastFrame)
            longestFrame = std::max(longestFrame, now - lastFrame);
        lastFrame = now;
    }, Qt::DirectConnection);
    probe.start();
    waitFor([] { return false; }, 300);
    longestBusy = 0;
    lastFrame = 0;
    longestFrame = 0;
    homeModel->advanceHero();
    if (QObject *pager = find(w, "row0") ? find(w, "row0")->property("pager").value<QObject *>() : nullptr)
        QMetaObject::invokeMethod(pager, "pageForward");
    waitFor([] { return false; }, 900);
    probe.stop();
    std::printf("While the carousel cross-fades and a row pages (0.9 s):\n");
    std::printf("  longest GUI-thread busy stretch %6.1f ms   (target <= 8 ms)\n", longestBusy / 1e6);
    std::printf("  longest frame interval          %6.1f ms\n", longestFrame / 1e6);
    delete w;
    return 0;
}
