#pragma once
// The web pages (trailers, embedded player pages) live in their own QML module, Brinvale.Web:
// a plugin the QML engine loads with the first page that imports it, so that nothing of the
// web engine is loaded before a page shows. What a program does for it up front:
class QQmlEngine;

namespace WebModule {

// Before the application object: one OpenGL scene graph, shared with the web engine. The
// application object then makes the shared context that the engine looks for when it loads
// later, so the engine needs no set-up call of its own (and is not linked to start with).
// Also sets how the scene graph smooths text edges (grey).
void prepare();

// Lets `engine` find the module: in the build, every program sits one folder below the
// folder holding the QML modules.
void addImportPath(QQmlEngine *engine);

}
