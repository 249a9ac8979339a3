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
    // Where an installed program finds it.
    engine->addImportPath(QDir::cleanPath(dir.filePath(QStringLiteral(BRINVALE_QML_INSTALL_REL))));
    engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
}

}
