// Title pages, as a person opens them from a card, against the stand-in: time from the click
// to the first frame (with the preview) and to the full title; resident memory of the
// application and its web-engine processes with one page and its inline trailer, and after
// opening and closing 20 pages in a row. Run under a display (xvfb-run). Prints figures;
// asserts nothing.
#include "Api.h"
#include "StandinFixture.h"
#include "TessaronApp.h"
#include "TitleModel.h"
#include "Updater.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>
#include <QCoro/QCoroTask>

#include <algorithm>
#include <cstdio>
#include <functional>

Q_IMPORT_QML_PLUGIN(BrinvalePlugin)

namespace {

double rssOf(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

qint64 parentOf(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray s = f.readAll();
    const QList<QByteArray> rest = s.mid(s.lastIndexOf(')') + 2).split(' ');
    return rest.size() > 1 ? rest[1].toLongLong() : 0;
}

// This process and every web-engine process below it: total resident MB and the count.
std::pair<double, int> memory()
{
    const qint64 self = QCoreApplication::applicationPid();
    double total = rssOf(self);
    int web = 0;
    for (const QString &name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        const qint64 pid = name.toLongLong();
        if (pid <= 0 || pid == self)
            continue;
        QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
        if (!comm.open(QIODevice::ReadOnly) || !comm.readAll().startsWith("QtWebEngineProc"))
            continue;
        for (qint64 p = parentOf(pid); p > 1; p = parentOf(p)) {
            if (p == self) {
                total += rssOf(pid);
                ++web;
                break;
            }
        }
    }
    return {total, web};
}

bool waitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

QQuickItem *visibleNamed(QQuickItem *root, const char *name)
{
    for (QQuickItem *i : root->findChildren<QQuickItem *>(QLatin1String(name)))
        if (i->isVisible())
            return i;
    return nullptr;
}

// The shown title page's model: the page holds it in its "model" property (it is no QObject
// child of anything).
TitleModel *topModel(QQuickItem *root)
{
    for (QQuickItem *i : root->findChildren<QQuickItem *>()) {
        if (!i->isVisible())
            continue;
        if (auto *m = i->property("model").value<TitleModel *>())
            return m;
    }
    return nullptr;
}

} // namespace

int main(int argc, char **argv)
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QtWebEngineQuick::initialize();
    QGuiApplication app(argc, argv);
    QTemporaryDir home;
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home.path() + QStringLiteral("/cache")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + QStringLiteral("/config")));

    StandinFixture standin;
    if (!standin.start()) {
        std::printf("the stand-in did not start\n");
        return 1;
    }
    Api api(standin.host());
    Updater updater(&api, 330);
    TessaronApp tessaron(&api, &updater);

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQuickWindow window;
    window.resize(1360, 860);
    QQmlComponent c(&engine);
    c.setData("import Brinvale\nimport QtQuick\nRootView {}", QUrl(QStringLiteral("qrc:/bench_title.qml")));
    if (!c.isReady()) {
        std::printf("root view: %s\n", qPrintable(c.errorString()));
        return 1;
    }
    auto *root = qobject_cast<QQuickItem *>(c.createWithInitialProperties({{"app", QVariant::fromValue(&tessaron)}}));
    if (!root) {
        std::printf("no root view: %s\n", qPrintable(c.errorString()));
        return 1;
    }
    root->setParentItem(window.contentItem());
    root->setSize(QSizeF(1360, 860));
    window.show();
    int frames = 0;
    QObject::connect(&window, &QQuickWindow::frameSwapped, [&frames] { ++frames; });
    waitFor([&] { return frames > 2; }, 10000);

    // Previews as cards hold them: the movies of the catalogue.
    QList<Item> cards;
    for (qint64 id = 1; cards.size() < 21 && id < 200; ++id) {
        try {
            const Item i = Item::from(QCoro::waitFor(api.get(QStringLiteral("title"), {{QStringLiteral("id"), QString::number(id)}})));
            if (!i.isSeries() && i.id > 0)
                cards.append(i);
        } catch (...) {
        }
    }
    QDir(home.path() + QStringLiteral("/cache")).removeRecursively();  // pages read afresh

    // Click to first frame, and to the full title.
    std::printf("Opening a title page from a card (target: the preview in the first frame after the click)\n");
    QList<double> first, full;
    int previewFirst = 0;
    // A short run (BRINVALE_BENCH_SHORT) only proves the benchmark still works.
    const bool shortRun = qEnvironmentVariableIsSet("BRINVALE_BENCH_SHORT");
    const int opened = shortRun ? 2 : 10;
    for (int n = 0; n < opened; ++n) {
        const Item card = cards[n];
        QElapsedTimer t;
        const int before = frames;
        t.start();
        tessaron.model()->openTitle(card);
        waitFor([&] { return frames > before; }, 5000);
        first.append(t.nsecsElapsed() / 1e6);
        QQuickItem *name = visibleNamed(root, "placeholderName");
        QQuickItem *title = visibleNamed(root, "titleName");
        if ((name && name->property("text").toString() == card.name.toUpper()) || title)
            ++previewFirst;
        TitleModel *m = nullptr;
        waitFor([&] { return (m = topModel(root)) && m->hasItem(); }, 10000);
        const int loaded = frames;
        waitFor([&] { return frames > loaded; }, 5000);
        full.append(t.nsecsElapsed() / 1e6);
        tessaron.model()->goBack();
        waitFor([&] { return frames > loaded + 1; }, 5000);
    }
    auto median = [](QList<double> v) { std::sort(v.begin(), v.end()); return v[v.size() / 2]; };
    std::printf("  click to first frame: median %.1f ms, worst %.1f ms; preview shown in that frame: %d of %d\n",
                median(first), *std::max_element(first.begin(), first.end()), previewFirst, opened);
    std::printf("  click to full title drawn: median %.1f ms, worst %.1f ms\n", median(full),
                *std::max_element(full.begin(), full.end()));

    // Memory with one page and its inline trailer playing.
    auto openWithTrailer = [&](const Item &card) {
        tessaron.model()->openTitle(card);
        TitleModel *m = nullptr;
        waitFor([&] { return (m = topModel(root)) && m->hasItem(); }, 10000);
        return m && (m->trailerKey().isEmpty() || waitFor([&] { return m->trailer()->playing(); }, 30000));
    };
    std::printf("Memory of the application and its web-engine processes (target: back within 30 MB; "
                "no web-engine process left per closed page)\n");
    const auto [idleMB, idleWeb] = memory();
    std::printf("  before any trailer: %.0f MB, %d web-engine processes\n", idleMB, idleWeb);
    openWithTrailer(cards[0]);
    waitFor([] { return false; }, 1000);
    const auto [oneMB, oneWeb] = memory();
    std::printf("  one title page with its inline trailer: %.0f MB, %d web-engine processes\n", oneMB, oneWeb);
    tessaron.model()->goBack();
    const int rounds = shortRun ? 2 : 20;
    for (int n = 1; n <= rounds; ++n) {
        openWithTrailer(cards[n % cards.size()]);
        tessaron.model()->goBack();
    }
    waitFor([] { return false; }, 2000);
    const auto [closedMB, closedWeb] = memory();
    std::printf("  after opening and closing %d pages (none open): %.0f MB, %d web-engine processes\n", rounds, closedMB, closedWeb);
    openWithTrailer(cards[0]);
    waitFor([] { return false; }, 1000);
    const auto [againMB, againWeb] = memory();
    std::printf("  one title page with its inline trailer again: %.0f MB (%+.0f MB against the first), %d web-engine processes\n",
                againMB, againMB - oneMB, againWeb);
    delete root;
    return 0;
}
