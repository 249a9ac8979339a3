#include "TessaronApp.h"
#include "Trust.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>
#include <clocale>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

Q_IMPORT_QML_PLUGIN(BrinvalePlugin)

int main(int argc, char *argv[])
{
#if defined(__GLIBC__)
    // Every play starts a dozen mpv threads; with a heap per thread glibc keeps what each
    // left behind, and the process grows with every play. Two shared heaps give it back.
    mallopt(M_ARENA_MAX, 2);
#endif
    // The video player and the web pages share one OpenGL scene graph; both must be chosen
    // before the application object exists. Neither starts anything here.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QtWebEngineQuick::initialize();
    QGuiApplication app(argc, argv);
    // The service client needs the trusted roots at its first request; read them meanwhile.
    Trust::preload();
    QGuiApplication::setOrganizationName(QStringLiteral("Brinvale"));
    QGuiApplication::setApplicationName(QStringLiteral("Brinvale"));
    std::setlocale(LC_NUMERIC, "C");
    TessaronApp::registerFonts();

    TessaronApp tessaron(Api::shared(), Updater::shared());
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.setInitialProperties({{QStringLiteral("app"), QVariant::fromValue(&tessaron)}});
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Brinvale/app/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    return app.exec();
}
