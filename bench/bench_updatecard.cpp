// Time from building the update card and the gate to their first frame, for a sensible
// offer and for one whose version and note lines are 200,000 characters long. Prints
// figures; asserts nothing.
#include "Api.h"
#include "TessaronApp.h"
#include "Updater.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest/QSignalSpy>
#include <cstdio>
#include <memory>

// Measures how long a QML view takes from creation to a swapped frame, with one window and one
// engine shared by every build. main puts an offer on the updater, then calls firstFrameMillis,
// which creates the view, shows it in the window, waits for a frame and takes the view out again.
// The offer is set before the view is created, so building the view already includes its text.
Q_IMPORT_QML_PLUGIN(BrinvalePlugin)

static double firstFrameMillis(QQmlEngine &engine, QQuickWindow &window, TessaronApp &app,
                               const QByteArray &view)
{
    QQmlComponent c(&engine);
    c.setData("import Brinvale\nimport QtQuick\n" + view, QUrl(QStringLiteral("qrc:/bench/View.qml")));
    QSignalSpy frames(&window, &QQuickWindow::frameSwapped);
    QElapsedTimer t;
    // The clock starts after setData, so loading the QML source stays outside the figure and
    // creating the objects counts.
    t.start();
    std::unique_ptr<QObject> o(c.createWithInitialProperties({{"app", QVariant::fromValue(&app)}}));
    auto *item = qobject_cast<QQuickItem *>(o.get());
    if (!item) {
        std::fprintf(stderr, "%s\n", qPrintable(c.errorString()));
        return -1;
    }
    item->setParentItem(window.contentItem());
    window.contentItem()->update();
    item->update();
    frames.wait(30000);
    const double ms = t.nsecsElapsed() / 1e6;
    // The clock is already read, so detaching costs nothing in the figure. The visual parent does
    // not own the view: the unique_ptr deletes it on return.
    item->setParentItem(nullptr);
    return ms;
}

int main(int argc, char *argv[])
{
    // QGuiApplication picks its platform when constructed, so the fallback must be in the
    // environment before that.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication a(argc, argv);
    Api api(QStringLiteral("localhost:9"));
    Updater updater(&api, 330);
    TessaronApp app(&api, &updater);
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQuickWindow window;
    window.resize(1200, 800);
    window.show();

    const QString word(200000, QLatin1Char('x'));
    // 40,000 times the five characters of "word " is 200,000 again, but with spaces where a line
    // can break.
    QString words;
    for (int i = 0; i < 40000; ++i)
        words += QStringLiteral("word ");
    struct Case { const char *name; QString version; QString notes; };
    const Case cases[] = {
        {"sensible offer", QStringLiteral("4.2"), QStringLiteral("New: faster start\nFixed: a crash")},
        {"200,000-character word", word, word + QLatin1Char('\n') + word},
        {"200,000 characters of words", words, words + QLatin1Char('\n') + words},
    };
    // One warm-up build so the first figure does not carry the engine's own start.
    for (bool required : {false, true}) {
        for (const Case &c : cases) {
            UpdateOffer o;
            o.required = required;
            o.version = c.version;
            o.build = 400;
            o.notes = c.notes;
            updater.setOffer(o);
            const QByteArray view = required ? "UpdateRequiredView { width: 1200; height: 800; shown: true }"
                                             : "UpdateAvailableCard { shown: true }";
            // This result is dropped for every case, not just the first: two views times three
            // offers print six figures from twelve builds.
            firstFrameMillis(engine, window, app, view);
            const double ms = firstFrameMillis(engine, window, app, view);
            std::printf("%-6s %-30s %8.1f ms to its first frame (target: under 100 ms)\n",
                        required ? "gate" : "card", c.name, ms);
        }
    }
    return 0;
}
