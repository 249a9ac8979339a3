// The yardstick for the start-up benchmarks: a bare Qt Quick window, nothing else. It writes
// "M frame <steady clock ns>" and "R <resident MB>" to stdout when its first frame is shown.
#include <QFile>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <chrono>
#include <cstdio>

int main(int argc, char **argv)
{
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
            const long long ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                std::chrono::steady_clock::now().time_since_epoch()).count();
            double rss = -1;
            QFile f(QStringLiteral("/proc/self/status"));
            if (f.open(QIODevice::ReadOnly))
                for (const QByteArray &line : f.readAll().split('\n'))
                    if (line.startsWith("VmRSS:"))
                        rss = line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
            std::printf("R %.3f\nM frame %lld\n", rss, ns);
            std::fflush(stdout);
        }, Qt::DirectConnection);
    }
    return app.exec();
}
