#include "TessaronApp.h"
#include "Trust.h"
#include "WebModule.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QtQml/qqmlextensionplugin.h>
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
    // Pictures and textures come and go in blocks of a megabyte and more; mapped on their own
    // they go back to the system when freed, instead of staying in the heaps as free space.
    // Smaller blocks stay in the heaps: the video's per-frame buffers would be mapped anew
    // for every frame.
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
#endif
    // The video player and the web pages share one OpenGL scene graph, chosen before the
    // application object exists. Nothing of the web engine is loaded here.
    WebModule::prepare();
    QGuiApplication app(argc, argv);
    // The service client needs the trusted roots at its first request; read them meanwhile.
    Trust::preload();
    QGuiApplication::setOrganizationName(QStringLiteral("Brinvale"));
    QGuiApplication::setApplicationName(QStringLiteral("Brinvale"));
    QGuiApplication::setDesktopFileName(QStringLiteral(BRINVALE_APP_ID));
    std::setlocale(LC_NUMERIC, "C");
    TessaronApp::registerFonts();

    TessaronApp tessaron(Api::shared(), Updater::shared());
    QQmlApplicationEngine engine;
    WebModule::addImportPath(&engine);
    engine.setInitialProperties({{QStringLiteral("app"), QVariant::fromValue(&tessaron)}});
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Brinvale/app/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    return app.exec();
}
