#include "VideoModule.h"

#include "PlayerEngine.h"

#include <QDir>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QThreadPool>
#include <QUrl>

#include <dlfcn.h>
#include <memory>

namespace VideoModule {

PlayerEngine *makeEngine(QQmlEngine *engine, const QVariantMap &options)
{
    if (!engine) {
        qWarning("The video module loads into a QML engine: none was given");
        return nullptr;
    }
    QQmlComponent component(engine);
    component.setData("import Brinvale.Video\nMpvEngineMaker {}\n", QUrl(QStringLiteral("qrc:/brinvale/videoengine.qml")));
    std::unique_ptr<QObject> maker(component.createWithInitialProperties(options));
    PlayerEngine *made = nullptr;
    if (!maker || !QMetaObject::invokeMethod(maker.get(), "make", Q_RETURN_ARG(PlayerEngine *, made)) || !made) {
        qWarning("The video module did not load: %s", qPrintable(component.errorString()));
        return nullptr;
    }
    return made;
}

void warmUp(QQmlEngine *engine)
{
    if (!engine)
        return;
    // Read here: the worker gets plain strings, and touches no object of the engine's.
    const QStringList paths = engine->importPathList();
    QThreadPool::globalInstance()->start([paths] {
        // The folder the engine will import the module from: the first that holds its qmldir
        // (a second copy of the library would register the module twice).
        for (const QString &path : paths) {
            const QDir dir(path + QStringLiteral("/Brinvale/Video"));
            if (!dir.exists(QStringLiteral("qmldir")))
                continue;
            // Mapped only: the plugin's types wait for the engine's import. Never closed, as
            // the engine never unloads a module; once mapped, a later play's call only counts
            // one more use.
            dlopen(QFile::encodeName(dir.filePath(QStringLiteral(BRINVALE_VIDEO_PLUGIN_FILE))).constData(),
                   RTLD_LAZY | RTLD_LOCAL);
            return;
        }
    });
}

}
