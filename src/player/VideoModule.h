#pragma once
// The native player (the engine on libmpv and the item that draws its pictures) lives in its
// own QML module, Brinvale.Video: a library and its plugin that the QML engine loads with the
// first video, so that nothing of mpv is loaded before one plays. The views that draw a video
// import the module and are loaded by file name only then.
#include <QVariantMap>

class PlayerEngine;
class QQmlEngine;

namespace VideoModule {

// A new engine on libmpv, the caller's; the first call loads the module into `engine` (found
// on its import paths, see WebModule::addImportPath). `options` are mpv's, by the names of
// MpvEngineMaker's properties (e.g. "audioOutput": "null" where there is no audio device).
// Null, with a warning, when the module cannot load.
PlayerEngine *makeEngine(QQmlEngine *engine, const QVariantMap &options = {});

// Starts mapping the module's library, and libmpv with it, on a worker thread, so that the
// first makeEngine finds it loaded; its QML types are still registered by makeEngine, on the
// GUI thread. Called on the GUI thread at each play: a library already mapped is only counted
// once more. A library that does not load is left for makeEngine to report.
void warmUp(QQmlEngine *engine);

}
