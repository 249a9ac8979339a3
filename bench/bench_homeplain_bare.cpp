// The second yardstick of the Home benchmark: a page with Home's structure (a hero backdrop over
// its gradient, then rows of poster cards with two caption lines) showing the same pictures,
// drawn the plain Qt Quick way: Image with asynchronous loading and sourceSize at the shown size,
// gradients as Rectangles, no effects. Qt Quick alone, none of the application's libraries.
// Usage: bench_homeplain_bare <hero file> <poster file>...
// Writes "M main", "M frame" (first frame), "M hero" (hero drawn), "M art" (every picture on
// screen drawn) as steady-clock ns, and "V rss.art <MB>" then. Then, as Home's own phase "both":
// its hero cross-fades to a second copy and slowly zooms while the first row scrolls a page,
// for one second, written as "V both.busy" (the longest lateness of a 1 ms timer beyond its
// 1 ms) and "V both.frame" (the longest interval between frames), in ms; "E" at the end.
#include "BareProbe.h"
#include "MemoryDump.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <cstdio>

namespace {
const char *page = R"(import QtQuick
Window {
    id: win
    width: 1360; height: 860; visible: true; color: "#050608"; title: "plain Home"
    property int pending: 0
    property bool heroReady: hero.status === Image.Ready
    // Set once every picture is drawn: the cross-fade and paging phase.
    property bool animating: false
    readonly property bool nextReady: heroNext.status === Image.Ready
    Flickable {
        anchors.fill: parent
        contentHeight: column.height
        Column {
            id: column
            width: parent.width
            Item {
                width: parent.width; height: 620
                clip: true
                Image {
                    id: hero
                    anchors.fill: parent
                    asynchronous: true
                    fillMode: Image.PreserveAspectCrop
                    verticalAlignment: Image.AlignTop
                    sourceSize: Qt.size(width, height)
                    source: heroFile
                    NumberAnimation on scale {
                        running: win.animating && win.nextReady
                        from: 1; to: 1.02; duration: 1000
                    }
                }
                Image {
                    id: heroNext
                    anchors.fill: parent
                    opacity: 0
                    fillMode: Image.PreserveAspectCrop
                    verticalAlignment: Image.AlignTop
                    sourceSize: Qt.size(width, height)
                    source: win.animating ? heroFile : ""
                    NumberAnimation on opacity {
                        running: win.animating && win.nextReady
                        from: 0; to: 1; duration: 900
                    }
                }
                Rectangle {
                    anchors.fill: parent
                    gradient: Gradient {
                        GradientStop { position: 0.3; color: "transparent" }
                        GradientStop { position: 1; color: "#050608" }
                    }
                }
                Text {
                    x: 44; y: 380; color: "#f4efe4"; text: "Film of the night"
                    font.pixelSize: 78; font.bold: true; font.italic: true
                }
            }
            Repeater {
                model: Math.ceil(posters.length / 10)
                delegate: Column {
                    id: row
                    required property int index
                    x: 44; spacing: 14; bottomPadding: 30
                    Text { text: "Row " + (row.index + 1); color: "#f4efe4"; font.pixelSize: 26; font.bold: true }
                    ListView {
                        width: win.width - 88; height: 279 + 50
                        NumberAnimation on contentX {
                            running: row.index === 0 && win.animating && win.nextReady
                            to: 4 * (186 + 16); duration: 700; easing.type: Easing.OutCubic
                        }
                        orientation: ListView.Horizontal; spacing: 16
                        model: posters.slice(row.index * 10, row.index * 10 + 10)
                        delegate: Column {
                            required property string modelData
                            width: 186
                            Rectangle {
                                width: 186; height: 279; radius: 14; color: "#1a1c21"
                                border.color: Qt.rgba(1, 1, 1, 0.08)
                                Image {
                                    anchors.fill: parent
                                    asynchronous: true
                                    fillMode: Image.PreserveAspectCrop
                                    verticalAlignment: Image.AlignTop
                                    sourceSize: Qt.size(186, 279)
                                    source: modelData
                                    onStatusChanged: if (status !== Image.Loading) win.pending--
                                    Component.onCompleted: win.pending++
                                }
                            }
                            Text { topPadding: 10; text: "Title"; color: "#f4efe4"; font.pixelSize: 14 }
                            Text { topPadding: 2; text: "2024 · Drama"; color: "#a8a196"; font.pixelSize: 12 }
                        }
                    }
                }
            }
        }
    }
})";
// Home's "both" phase on the plain page, measured as Home measures it.
void animate(QQuickWindow *window)
{
    static QTimer timer;
    static long long last = 0, busy = 0;
    // Frames are swapped on the render thread.
    static std::atomic<long long> lastFrame{0}, frame{0};
    static std::atomic<bool> on{false};
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [] {
        const long long now = nowNs();
        if (on && lastFrame)
            frame = std::max(frame.load(), now - lastFrame);
        lastFrame = on ? now : 0;
    }, Qt::DirectConnection);
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(1);
    QObject::connect(&timer, &QTimer::timeout, [] {
        const long long now = nowNs();
        busy = std::max(busy, now - last - 1000000);
        last = now;
    });
    last = nowNs();
    on = true;
    timer.start();
    window->setProperty("animating", true);
    QTimer::singleShot(1000, window, [] {
        on = false;
        timer.stop();
        std::printf("V both.busy %.3f\nV both.frame %.3f\nE\n", std::max(0LL, busy) / 1e6, frame.load() / 1e6);
        std::fflush(stdout);
    });
}
} // namespace

int main(int argc, char **argv)
{
    std::printf("M main %lld\n", nowNs());
    std::fflush(stdout);
    QGuiApplication app(argc, argv);
    QStringList posters;
    for (int i = 2; i < argc; ++i)
        posters << QUrl::fromLocalFile(QString::fromLocal8Bit(argv[i])).toString();
    QQmlApplicationEngine engine;
    engine.rootContext()->setContextProperty(QStringLiteral("heroFile"),
                                             argc > 1 ? QUrl::fromLocalFile(QString::fromLocal8Bit(argv[1])) : QUrl());
    engine.rootContext()->setContextProperty(QStringLiteral("posters"), posters);
    engine.loadData(page);
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
    if (!window)
        return 1;
    // Stages are counted as drawn by the first frame synchronised after they were reached.
    static int synced = 0, drawn = 0;
    QObject::connect(window, &QQuickWindow::beforeSynchronizing, window, [window] {
        int r = 1;
        if (window->property("heroReady").toBool()) {
            r = 2;
            if (window->property("pending").toInt() <= 0)
                r = 3;
        }
        synced = r;
    }, Qt::DirectConnection);
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [window] {
        static const char *names[] = {"", "frame", "hero", "art"};
        const long long ns = nowNs();
        for (int s = drawn + 1; s <= synced; ++s)
            std::printf("M %s %lld\n", names[s], ns);
        if (synced > drawn) {
            drawn = synced;
            if (drawn == 3) {
                std::printf("V rss.art %.3f\n", rssMB());
                dumpMemory("plain");
                // Swapped on the render thread: the phase runs on the GUI thread.
                QMetaObject::invokeMethod(window, [window] {
                    QTimer::singleShot(200, window, [window] { animate(window); });
                }, Qt::QueuedConnection);
            }
        }
        std::fflush(stdout);
    }, Qt::DirectConnection);
    // Keep frames coming until every picture is drawn.
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, window, [window] {
        if (drawn < 3)
            window->update();
    });
    tick.start(5);
    return app.exec();
}
