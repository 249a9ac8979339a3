// The yardstick for the start-up benchmark: a bare Qt Quick window, nothing else.
#include <QGuiApplication>
#include <QQmlApplicationEngine>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData(R"(import QtQuick
Window { width: 1360; height: 860; visible: true; color: "#0b0b0f"; title: "bare" })");
    return app.exec();
}
