#include "HeapSettings.h"
#include "TessaronApp.h"
#include "Trust.h"
#include "WebModule.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <clocale>

Q_IMPORT_QML_PLUGIN(BrinvalePlugin)

int main(int argc, char *argv[])
{
    HeapSettings::apply();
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
