#include "VideoModule.h"

#include "PlayerEngine.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QUrl>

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

}
