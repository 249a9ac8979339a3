// The yardstick for the start-up benchmarks: a bare Qt Quick window, nothing else. It writes
// "M main <steady clock ns>" and "V rss.main <resident MB>" on entering main(), and
// "M frame <ns>" and "R <resident MB>" to stdout when its first frame is shown.
#include "BareProbe.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <cstdio>

int main(int argc, char **argv)
{
    std::printf("M main %lld\nV rss.main %.3f\n", nowNs(), rssMB());
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData(R"(import QtQuick
Window { width: 1360; height: 860; visible: true; color: "#0b0b0f"; title: "bare" })");
    if (auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0))) {
        QObject::connect(window, &QQuickWindow::frameSwapped, window, [] {
            static bool once = false;
            if (once)
                return;
            once = true;
            const long long ns = nowNs();
            std::printf("R %.3f\nM frame %lld\n", rssMB(), ns);
            std::fflush(stdout);
        }, Qt::DirectConnection);
    }
    return app.exec();
}
