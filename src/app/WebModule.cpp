#include "WebModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QQmlEngine>
#include <QQuickWindow>

namespace WebModule {

void prepare()
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Text edges smoothed in grey rather than per colour channel: under a software renderer the
    // per-channel kind costs about a tenth of a Home frame. Read when the scene graph starts; a
    // choice made in the environment stays.
    if (!qEnvironmentVariableIsSet("QSG_DISTANCEFIELD_ANTIALIASING"))
        qputenv("QSG_DISTANCEFIELD_ANTIALIASING", "gray");
}

void addImportPath(QQmlEngine *engine)
{
    // Added last, the built-in modules come first.
    const QDir dir(QCoreApplication::applicationDirPath());
    engine->addImportPath(QDir::cleanPath(dir.filePath(QStringLiteral("../qml"))));
    // Where an installed program finds it.
    engine->addImportPath(QDir::cleanPath(dir.filePath(QStringLiteral(BRINVALE_QML_INSTALL_REL))));
    engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
}

}
