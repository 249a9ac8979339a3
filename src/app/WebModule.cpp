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
}

void addImportPath(QQmlEngine *engine)
{
    // Added last, the built-in modules come first.
    const QDir dir(QCoreApplication::applicationDirPath());
    engine->addImportPath(QDir::cleanPath(dir.filePath(QStringLiteral("../qml"))));
    engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
}

}
