// The second yardstick of the Home benchmark: a page with Home's structure (a hero backdrop over
// its gradient, then rows of poster cards with two caption lines) showing the same pictures,
// drawn the plain Qt Quick way: Image with asynchronous loading and sourceSize at the shown size,
// gradients as Rectangles, no effects. Qt Quick alone, none of the application's libraries.
// Usage: bench_homeplain_bare <hero file> <poster file>...
// Writes "M main", "M frame" (first frame), "M hero" (hero drawn), "M art" (every picture on
// screen drawn) as steady-clock ns, and "V rss.art <MB>" then, and "E" at the end.
#include "BareProbe.h"
#include "MemoryDump.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>
#include <QTimer>
#include <QUrl>
#include <cstdio>

namespace {
const char *page = R"(import QtQuick
Window {
    id: win
    width: 1360; height: 860; visible: true; color: "#050608"; title: "plain Home"
    property int pending: 0
    property bool heroReady: hero.status === Image.Ready
    Flickable {
        anchors.fill: parent
        contentHeight: column.height
        Column {
            id: column
            width: parent.width
            Item {
                width: parent.width; height: 620
                Image {
                    id: hero
                    anchors.fill: parent
                    asynchronous: true
                    fillMode: Image.PreserveAspectCrop
                    verticalAlignment: Image.AlignTop
                    sourceSize: Qt.size(width, height)
                    source: heroFile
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
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [] {
        static const char *names[] = {"", "frame", "hero", "art"};
        const long long ns = nowNs();
        for (int s = drawn + 1; s <= synced; ++s)
            std::printf("M %s %lld\n", names[s], ns);
        if (synced > drawn) {
            drawn = synced;
            if (drawn == 3) {
                std::printf("V rss.art %.3f\nE\n", rssMB());
                dumpMemory("plain");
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
