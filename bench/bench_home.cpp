// Home start-up from a warm disk cache, in a separate process next to a bare Qt Quick window,
// and the GUI thread's longest busy stretch while the carousel cross-fades and a row pages.
// Run it under a display (xvfb-run -a build/bench/bench_home). Prints figures; asserts nothing.
//
// The benchmark starts the stand-in, then launches itself with "--child <host>": a process that
// starts the application exactly as main() does (against the stand-in) and reports on stdout
// when each stage was reached. A first child fills the disk caches; the later ones are the
// measured second launches. The yardstick is bench_startup_bare, launched the same way.
#include "ApiTestSupport.h"
#include "BuildConfig.h"
#include "BrowseModel.h"
#include "HeapSettings.h"
#include "HomeModel.h"
#include "HomeRowModel.h"
#include "ImageStore.h"
#include "ImageLoader.h"
#include "ItemListModel.h"
#include "MemoryDump.h"
#include "Processes.h"
#include "StandinFixture.h"
#include "TessaronApp.h"
#include "Trust.h"
#include "Updater.h"
#include "WebModule.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMap>
#include <QMutex>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickPaintedItem>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <vector>

Q_IMPORT_QML_PLUGIN(BrinvalePlugin)

namespace {

// One clock for every process of the run (CLOCK_MONOTONIC).
qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch()).count();
}

void mark(const char *name, qint64 ns)
{
    std::printf("M %s %lld\n", name, static_cast<long long>(ns));
    std::fflush(stdout);
}

void value(const char *name, double v)
{
    std::printf("V %s %.3f\n", name, v);
    std::fflush(stdout);
}

QQuickItem *findItem(QQuickItem *root, const QString &name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = findItem(child, name))
            return found;
    return nullptr;
}

// Processes of the web engine started by this process, and the engine's threads in it.
int webEngineChildren()
{
    return int(procfs::webEngineProcesses(QCoreApplication::applicationPid()).size());
}

int webEngineThreads()
{
    int n = 0;
    for (const QString &tid : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(tid));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().startsWith("Chrome_"))
            ++n;
    }
    return n;
}

// Files of the web engine (or of the client's web module) mapped into this process.
int webLibrariesMapped()
{
    QSet<QByteArray> files;
    for (const QByteArray &line : procfs::read(QStringLiteral("/proc/self/maps")).split('\n')) {
        const qsizetype slash = line.indexOf('/');
        if (slash >= 0 && (line.contains("WebEngine") || line.contains("brinvale_web")))
            files.insert(line.mid(slash));
    }
    return int(files.size());
}

// Shared libraries mapped into this process; with `only`, those whose path contains it.
int librariesMapped(const char *only = nullptr)
{
    QSet<QByteArray> files;
    for (const QByteArray &line : procfs::read(QStringLiteral("/proc/self/maps")).split('\n')) {
        const qsizetype slash = line.indexOf('/');
        if (slash >= 0 && line.contains(".so") && (!only || line.contains(only)))
            files.insert(line.mid(slash));
    }
    return int(files.size());
}

// What the drawn page holds in pictures: decoded images (each counted once), the painted
// surfaces' own copies at item size, and the hero artwork decoded but not shown.
void imageCensus(QQuickItem *root, const char *when)
{
    QSet<qint64> seen;
    double decoded = 0, painted = 0, heroHidden = 0;
    int loaders = 0, withImage = 0, surfaces = 0;
    std::function<void(QQuickItem *, bool)> walk = [&](QQuickItem *item, bool inHero) {
        inHero = inHero || item->objectName().startsWith(QStringLiteral("heroArt"));
        for (ImageLoader *l : item->findChildren<ImageLoader *>(Qt::FindDirectChildrenOnly)) {
            ++loaders;
            const QImage img = l->image();
            if (img.isNull())
                continue;
            ++withImage;
            if (!seen.contains(img.cacheKey())) {
                seen.insert(img.cacheKey());
                decoded += img.sizeInBytes();
            }
            if (inHero && !item->isVisible())
                heroHidden += img.sizeInBytes();
        }
        if (item->inherits("ImageSurface") && item->isVisible() && item->property("image").value<QImage>().width() > 0) {
            ++surfaces;
            painted += item->width() * item->height() * 4;
        }
        for (QQuickItem *child : item->childItems())
            walk(child, inHero);
    };
    walk(root, false);
    std::printf("T images at %s: %d loaders, %d with an image, %.1f MB decoded (%.1f MB of them hero artwork "
                "not shown), %d visible painted surfaces holding %.1f MB at item size\n", when, loaders,
                withImage, decoded / 1048576, heroHidden / 1048576, surfaces, painted / 1048576);
    value((QByteArray("img.") + when).constData(), decoded / 1048576);
    std::fflush(stdout);
}


// What the drawn page is made of: items by type and by the QML file that declares them,
// how many are hidden, and Loaders (an inactive one still costs an object).
void itemCensus(QQuickItem *root, const char *when)
{
    struct Count { int all = 0, hidden = 0; };
    QMap<QString, Count> byType, byFile;
    int all = 0, hidden = 0, loaders = 0, idle = 0;
    std::function<void(QQuickItem *, bool)> walk = [&](QQuickItem *item, bool parentHidden) {
        const bool off = parentHidden || !item->isVisible();
        ++all;
        hidden += off;
        QString type = QString::fromLatin1(item->metaObject()->className());
        type = type.section(QLatin1String("_QML"), 0, 0).section(QLatin1String("_QMLTYPE"), 0, 0);
        Count &t = byType[type];
        ++t.all;
        t.hidden += off;
        const QQmlContext *context = qmlContext(item);
        const QString file = context ? context->baseUrl().fileName() : QStringLiteral("(none)");
        Count &f = byFile[file];
        ++f.all;
        f.hidden += off;
        if (item->inherits("QQuickLoader")) {
            ++loaders;
            idle += !item->property("active").toBool();
        }
        for (QQuickItem *child : item->childItems())
            walk(child, off);
    };
    walk(root, false);
    std::printf("T items at %s: %d items, %d hidden, %d Loaders (%d inactive)\n", when, all, hidden,
                loaders, idle);
    auto top = [](const QMap<QString, Count> &map, const char *what) {
        QList<std::pair<QString, Count>> list;
        for (auto it = map.begin(); it != map.end(); ++it)
            list.append({it.key(), it.value()});
        std::sort(list.begin(), list.end(), [](const auto &a, const auto &b) { return a.second.all > b.second.all; });
        for (int i = 0; i < std::min<qsizetype>(list.size(), 16); ++i)
            std::printf("T   %s %-28s %5d (%d hidden)\n", what, qPrintable(list[i].first), list[i].second.all,
                        list[i].second.hidden);
    };
    if (!qEnvironmentVariableIsEmpty("BRINVALE_BENCH_CENSUS")) {
        top(byType, "type");
        top(byFile, "file");
    }
    value((QByteArray("items.") + when).constData(), all);
    value((QByteArray("hiddenitems.") + when).constData(), hidden);
    value((QByteArray("loaders.") + when).constData(), loaders);
    std::fflush(stdout);
}

// The image store's share, then the mappings and heap state (MemoryDump.h).
void dumpStoreAndMemory(const char *stage)
{
    if (qEnvironmentVariableIsEmpty("BRINVALE_BENCH_DUMP"))
        return;
    std::fprintf(stderr, "image store memory at %s: %d pictures, %.1f MB\n", stage,
                 ImageStore::shared()->memoryCount(), ImageStore::shared()->memoryBytes() / 1048576.0);
    dumpMemory(stage);
}

// ---- the child: the application, started as main() starts it ---------------------------------

// Render-loop timing lines, kept with the time they were written.
struct FrameLog
{
    QMutex mutex;
    std::vector<std::pair<qint64, QString>> lines;
    bool on = false;
    // The scene graph's texture, glyph and shader timings until Home is drawn.
    std::vector<std::pair<qint64, QString>> startupLines;
    bool startup = true;
};
FrameLog *frameLog = nullptr;
QtMessageHandler previousHandler = nullptr;

void logHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (frameLog && context.category && qstrncmp(context.category, "qt.scenegraph.time.", 19) == 0
        && qstrcmp(context.category, "qt.scenegraph.time.renderloop") != 0) {
        QMutexLocker lock(&frameLog->mutex);
        if (frameLog->startup)
            frameLog->startupLines.emplace_back(nowNs(), QString::fromLatin1(context.category) + QLatin1Char(' ') + message);
        else if (frameLog->on)
            frameLog->lines.emplace_back(nowNs(), QString::fromLatin1(context.category + 19) + QLatin1Char(' ') + message);
        return;
    }
    if (frameLog && context.category && qstrcmp(context.category, "qt.scenegraph.time.renderloop") == 0) {
        QMutexLocker lock(&frameLog->mutex);
        if (frameLog->on)
            frameLog->lines.emplace_back(nowNs(), message);
        return;
    }
    if (previousHandler)
        previousHandler(type, context, message);
}

// Watches the GUI thread: a 1 ms timer's lateness is how long the thread was busy elsewhere.
struct Watch
{
    QTimer timer;
    qint64 last = 0;
    struct Gap { qint64 start, end; };
    std::vector<Gap> gaps;
    std::vector<qint64> frames;
    std::atomic<bool> framesOn{false};
    QMutex frameMutex;

    void start()
    {
        gaps.clear();
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(1);
        last = nowNs();
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const qint64 now = nowNs();
            if (now - last > 2000000)
                gaps.push_back({last, now});
            last = now;
        });
        timer.start();
    }
    void stop()
    {
        timer.stop();
        QObject::disconnect(&timer, nullptr, nullptr, nullptr);
    }
};

// Runs the event loop (sleeping while there is nothing to do) for `ms`.
void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until `done` holds (looked at every millisecond) or `ms` have passed.
bool spinUntil(const std::function<bool()> &done, int ms)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer check;
    check.setInterval(1);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    check.start();
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

// One animation phase: the longest GUI-thread busy stretch and frame interval while `act` plays
// out, and the render loop's timing lines around the longest stretch.
void measurePhase(const char *name, Watch &watch, const std::function<void()> &act, int ms)
{
    spin(200);
    {
        QMutexLocker lock(&frameLog->mutex);
        frameLog->lines.clear();
        frameLog->on = true;
    }
    {
        QMutexLocker lock(&watch.frameMutex);
        watch.frames.clear();
    }
    watch.framesOn = true;
    watch.start();
    const qint64 from = nowNs();
    act();
    spin(ms);
    watch.stop();
    watch.framesOn = false;
    {
        QMutexLocker lock(&frameLog->mutex);
        frameLog->on = false;
    }
    Watch::Gap longest{0, 0};
    for (const Watch::Gap &g : watch.gaps)
        if (g.end - g.start > longest.end - longest.start)
            longest = g;
    qint64 longestFrame = 0;
    {
        QMutexLocker lock(&watch.frameMutex);
        for (size_t i = 1; i < watch.frames.size(); ++i)
            longestFrame = std::max(longestFrame, watch.frames[i] - watch.frames[i - 1]);
        value((QByteArray(name) + ".frames").constData(), double(watch.frames.size()));
    }
    // The busy stretch is the timer's lateness beyond its 1 ms.
    value((QByteArray(name) + ".busy").constData(), std::max<qint64>(0, longest.end - longest.start - 1000000) / 1e6);
    value((QByteArray(name) + ".frame").constData(), longestFrame / 1e6);
    std::vector<qint64> sorted;
    for (const Watch::Gap &g : watch.gaps)
        sorted.push_back(g.end - g.start);
    std::sort(sorted.rbegin(), sorted.rend());
    QByteArray top;
    for (size_t i = 0; i < std::min<size_t>(5, sorted.size()); ++i)
        top += QByteArray::number(sorted[i] / 1e6, 'f', 1) + ' ';
    std::printf("T %s stretches over 2 ms (ms, longest first): %s(%zu in all)\n", name, top.constData(),
                sorted.size());
    // Where the frames' time went, from the render loop's own timing lines (whole ms): the GUI
    // thread's own work (animations, polish, and the synchronisation it is blocked for), how
    // long it waited for the render thread to finish the frame before, and that thread's work.
    QMutexLocker lock(&frameLog->mutex);
    static const QRegularExpression gui(QStringLiteral(
        "polish=(\\d+) ms, lock=(\\d+) ms, blockedForSync=(\\d+) ms, animations=(\\d+) ms"));
    static const QRegularExpression render(QStringLiteral("sync=(\\d+), render=(\\d+), swap=(\\d+)"));
    int maxOwn = 0, maxWait = 0, maxSync = 0, maxRender = 0, lastSync = 0;
    std::vector<int> guiBlocked;
    for (const auto &[at, line] : frameLog->lines) {
        if (const QRegularExpressionMatch m = render.match(line); m.hasMatch()) {
            lastSync = m.captured(1).toInt();
            maxSync = std::max(maxSync, lastSync);
            maxRender = std::max(maxRender, m.captured(2).toInt() + m.captured(3).toInt());
        } else if (const QRegularExpressionMatch g = gui.match(line); g.hasMatch()) {
            const int polish = g.captured(1).toInt(), lk = g.captured(2).toInt(),
                      blocked = g.captured(3).toInt(), anim = g.captured(4).toInt();
            maxOwn = std::max(maxOwn, polish + lk + anim);
            maxWait = std::max(maxWait, blocked);
        }
    }
    value((QByteArray(name) + ".own").constData(), maxOwn + maxSync);
    value((QByteArray(name) + ".wait").constData(), maxWait);
    value((QByteArray(name) + ".render").constData(), maxRender);
    // Render-loop lines written during the longest stretch or just after it ended; every line of
    // the phase with BRINVALE_BENCH_FRAMES (which adds the renderer's and textures' timings).
    const bool everyLine = qEnvironmentVariableIsSet("BRINVALE_BENCH_FRAMES");
    for (const auto &[at, line] : frameLog->lines)
        if (everyLine || (at >= longest.start && at <= longest.end + 2000000))
            std::printf("T %s   at +%.1f ms (stretch %.1f..%.1f): %s\n", name, (at - from) / 1e6,
                        (longest.start - from) / 1e6, (longest.end - from) / 1e6, qPrintable(line));
    std::fflush(stdout);
}

// The files of the pictures Home shows (hero first, then the cards), for the plain yardstick.
// Home reads a row's pictures only once the row comes near the view: the page is stepped down
// a view at a time, so the yardstick still gets the pictures of every row.
void reportShownFiles(QQuickItem *root)
{
    QStringList files;
    QSet<QQuickItem *> taken;
    auto fileOf = [](QQuickItem *item) {
        ImageLoader *l = item ? item->findChild<ImageLoader *>() : nullptr;
        return l && l->hasImage() ? ImageStore::shared()->imageFile(l->url()) : QString();
    };
    const QString hero = fileOf(findItem(root, QStringLiteral("heroArt0")));
    // One entry per card, so a picture shown by two cards counts twice.
    std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
        if (files.size() >= 80)
            return;
        if (item->objectName() == QLatin1String("art") && item->isVisible() && !taken.contains(item)) {
            const QString f = fileOf(item);
            if (!f.isEmpty()) {
                files << f;
                taken.insert(item);
            }
        }
        for (QQuickItem *child : item->childItems())
            walk(child);
    };
    // Every picture asked for is in (or failed), for at most 5 s.
    std::function<bool(QQuickItem *)> pending = [&](QQuickItem *item) {
        if (item->objectName() == QLatin1String("art")) {
            ImageLoader *l = item->findChild<ImageLoader *>();
            if (l && l->needed() && !l->done())
                return true;
        }
        for (QQuickItem *child : item->childItems())
            if (pending(child))
                return true;
        return false;
    };
    auto settle = [&] {
        QElapsedTimer t;
        t.start();
        while (pending(root) && t.elapsed() < 5000)
            spin(20);
    };
    walk(root);
    if (auto *scroller = qobject_cast<QQuickItem *>(findItem(root, QStringLiteral("scroller")))) {
        const qreal end = scroller->property("contentHeight").toReal() - scroller->height();
        for (qreal y = 0; y < end && files.size() < 80;) {
            y = std::min(end, y + scroller->height());
            scroller->setProperty("contentY", y);
            settle();
            walk(root);
        }
        scroller->setProperty("contentY", 0);
    }
    if (hero.isEmpty() || files.isEmpty())
        return;
    std::printf("F %s\n", qPrintable(hero));
    for (const QString &f : files)
        std::printf("F %s\n", qPrintable(f));
    std::fflush(stdout);
}

// Browses the search grid through `wanted` titles a page at a time, returns to Home, and
// reports the resident memory once Home is drawn again.
void browseAndReturn(TessaronApp &tessaron, QQuickWindow *window, int wanted)
{
    tessaron.goTo(Tab::Search);
    BrowseModel *browse = nullptr;
    QObject *grid = nullptr;
    spinUntil([&] {
        QObject *screen = window->findChild<QObject *>(QStringLiteral("screen"));
        QObject *page = screen ? screen->property("item").value<QObject *>() : nullptr;
        browse = page ? page->property("browseModel").value<BrowseModel *>() : nullptr;
        grid = page ? page->property("grid").value<QObject *>() : nullptr;
        // Search reads its first page again when its debounce ends (350 ms after showing),
        // which clears the cards read before: page on only after that read.
        return browse && grid && browse->items()->count() > 0 && !browse->loading()
            && !browse->debounceTimer()->isActive();
    }, 15000);
    if (!browse || !grid)
        return;
    const char *stop = nullptr;
    while (browse->hasMore() && browse->items()->count() < wanted) {
        const int before = browse->items()->count();
        QMetaObject::invokeMethod(grid, "positionViewAtEnd");
        // An answer from the disk cache can come and go between two looks at `loading`, so only
        // the cards count.
        if (!spinUntil([&] { return !browse->loading() && browse->items()->count() > before; }, 10000)) {
            stop = browse->loading() ? "a page not answered within 10 s"
                 : browse->items()->count() < before ? "the cards were read again from the first page"
                                                      : "no page asked for at the end of the grid";
            break;
        }
        spin(30);
    }
    value("browsed", browse->items()->count());
    if (stop)
        std::printf("T browse stopped at %d titles: %s\n", int(browse->items()->count()), stop);
    spin(500);
    tessaron.goTo(Tab::Home);
    spin(2000);
    value("rss.back", procfs::residentMB());
    dumpStoreAndMemory("back");
}

int child(int argc, char **argv)
{
    HeapSettings::apply();  // as main() does
    mark("main", nowNs());
    value("rss.main", procfs::residentMB());
    value("libs.main", librariesMapped());
    const QString host = QString::fromLocal8Bit(argv[2]);
    const bool animate = argc > 3 && qstrcmp(argv[3], "animate") == 0;
    // A launch of its own browses the grid after Home is drawn (it takes a while).
    const bool browse = argc > 3 && qstrcmp(argv[3], "browse") == 0;
    const int settleMs = argc > 4 ? QByteArray(argv[4]).toInt() : 1500;

    // As main() does.
    const qint64 web0 = nowNs();
    WebModule::prepare();
    const qint64 web1 = nowNs();
    value("webinit", (web1 - web0) / 1e6);
    previousHandler = qInstallMessageHandler(logHandler);
    FrameLog log;
    frameLog = &log;
    QLoggingCategory::setFilterRules(QStringLiteral(
        "qt.scenegraph.time.texture.debug=true\nqt.scenegraph.time.glyph.debug=true\n"
        "qt.scenegraph.time.compilation.debug=true"));
    QGuiApplication app(argc, argv);
    Trust::preload();
    mark("guiapp", nowNs());
    QGuiApplication::setOrganizationName(QStringLiteral("Brinvale"));
    QGuiApplication::setApplicationName(QStringLiteral("Brinvale"));
    std::setlocale(LC_NUMERIC, "C");
    TessaronApp::registerFonts();
    mark("app", nowNs());
    value("rss.app", procfs::residentMB());

    // The shared client and updater, pointed at the stand-in instead of the built-in host.
    Api api(host);
    mark("api", nowNs());
    Updater updater(&api, BuildConfig::buildNumber);
    TessaronApp tessaron(&api, &updater);
    mark("tessaron", nowNs());
    QQmlApplicationEngine engine;
    WebModule::addImportPath(&engine);
    engine.setInitialProperties({{QStringLiteral("app"), QVariant::fromValue(&tessaron)}});
    const qint64 load0 = nowNs();
    mark("objects", load0);
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Brinvale/app/Main.qml")));
    mark("qml", nowNs());
    value("qmlload", (nowNs() - load0) / 1e6);
    value("rss.qml", procfs::residentMB());
    auto *window = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    if (!window) {
        std::fprintf(stderr, "the window was not built\n");
        return 1;
    }

    // Stages, each reached on the GUI thread and counted as drawn by the first frame whose
    // synchronisation came after it: 1 the first frame, 2 Home data (hero and rows),
    // 3 the first hero's artwork.
    std::atomic<int> reached{1};
    std::atomic<int> synced{0};
    std::atomic<int> drawn{0};
    qint64 drawnAt[4] = {0, 0, 0, 0};
    qint64 reachedAt[4] = {0, 0, 0, 0};
    Watch watch;
    HomeModel *home = nullptr;
    QPointer<ImageLoader> heroLoader;
    auto findHome = [&]() -> HomeModel * {
        QObject *screen = window->findChild<QObject *>(QStringLiteral("screen"));
        QObject *page = screen ? screen->property("item").value<QObject *>() : nullptr;
        return page ? page->property("home").value<HomeModel *>() : nullptr;
    };
    auto check = [&] {
        if (!home)
            home = findHome();
        if (!home)
            return;
        if (reached < 2 && !home->loading() && home->hasHero() && home->rows()->rowCount() > 0) {
            reachedAt[2] = nowNs();
            reached = 2;
        }
        if (reached == 2 && !heroLoader) {
            QQuickItem *art = findItem(window->contentItem(), QStringLiteral("heroArt0"));
            heroLoader = art ? art->findChild<ImageLoader *>() : nullptr;
        }
        if (reached == 2 && heroLoader && heroLoader->done() && heroLoader->hasImage()) {
            reachedAt[3] = nowNs();
            reached = 3;
        }
    };
    // The first frame's steps: the scene graph's set-up, synchronising (the items' nodes and
    // painted items drawn), rendering and the swap.
    std::atomic<qint64> sgInit{0}, sync0{0}, sync1{0}, render1{0};
    QObject::connect(window, &QQuickWindow::sceneGraphInitialized, window,
                     [&] { sgInit = nowNs(); }, Qt::DirectConnection);
    // Home as the next frame takes it, looked at on the GUI thread just before it is handed to
    // the render thread: the first frame comes from the window's exposure, which can come
    // before the poll below has had a turn.
    QObject::connect(window, &QQuickWindow::afterAnimating, window, check);
    QObject::connect(window, &QQuickWindow::beforeSynchronizing, window, [&] {
        synced = reached.load();
        if (!sync0)
            sync0 = nowNs();
    }, Qt::DirectConnection);
    QObject::connect(window, &QQuickWindow::afterSynchronizing, window,
                     [&] { if (!sync1) sync1 = nowNs(); }, Qt::DirectConnection);
    QObject::connect(window, &QQuickWindow::afterRendering, window,
                     [&] { if (!render1) render1 = nowNs(); }, Qt::DirectConnection);
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
        const qint64 now = nowNs();
        const int s = synced.load();
        for (int stage = drawn.load() + 1; stage <= s; ++stage)
            drawnAt[stage] = now;
        if (s > drawn.load())
            drawn = s;
        if (watch.framesOn) {
            QMutexLocker lock(&watch.frameMutex);
            watch.frames.push_back(now);
        }
    }, Qt::DirectConnection);

    // Discovery by a short poll; the stages themselves follow their signals.
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, check);
    poll.start();
    spinUntil([&] {
        if (home && !poll.property("hooked").toBool()) {
            QObject::connect(home, &HomeModel::loadingChanged, &poll, check);
            QObject::connect(home->rows(), &QAbstractItemModel::modelReset, &poll, check);
            poll.setProperty("hooked", true);
        }
        if (heroLoader && !poll.property("hookedArt").toBool()) {
            QObject::connect(heroLoader, &ImageLoader::stateChanged, &poll, check);
            poll.setProperty("hookedArt", true);
        }
        return drawn.load() >= 3;
    }, 20000);
    poll.stop();
    if (drawn.load() < 3) {
        std::fprintf(stderr, "Home was not drawn with its hero artwork (stage %d)\n", drawn.load());
        return 1;
    }
    mark("sginit", sgInit);
    mark("sync0", sync0);
    mark("sync1", sync1);
    mark("render1", render1);
    mark("dataReady", reachedAt[2]);
    mark("artReady", reachedAt[3]);
    mark("frame", drawnAt[1]);
    mark("data", drawnAt[2]);
    mark("art", drawnAt[3]);
    {
        QMutexLocker lock(&log.mutex);
        log.startup = false;
        static const QRegularExpression prepared(QStringLiteral("(\\d+) glyphs prepared in (\\d+)ms"));
        int glyphs = 0, glyphMs = 0;
        for (const auto &[at, line] : log.startupLines)
            if (const QRegularExpressionMatch m = prepared.match(line); m.hasMatch()) {
                glyphs += m.captured(1).toInt();
                glyphMs += m.captured(2).toInt();
            }
        value("glyphs", glyphs);
        value("glyphms", glyphMs);
    }
    value("rss.home", procfs::residentMB());
    value("decodes.home", ImageStore::shared()->decodeCount());
    dumpStoreAndMemory("home");
    imageCensus(window->contentItem(), "home");
    itemCensus(window->contentItem(), "home");
    value("webproc", webEngineChildren());
    value("webthreads", webEngineThreads());
    value("weblibs", webLibrariesMapped());
    value("libs.home", librariesMapped());
    value("mpvlibs", librariesMapped("libmpv") + librariesMapped("brinvale_video"));
    // Row artwork coming in, the background refresh and the start-up task settle.
    spin(settleMs);
    value("rss.settled", procfs::residentMB());
    dumpStoreAndMemory("settled");
    imageCensus(window->contentItem(), "settled");

    // Painted items draw on the render thread while the GUI thread waits: the artwork surfaces
    // resample their image, the gradients, icons and numerals paint. Make every visible one do
    // that once more (artwork, then the others) and time that synchronisation.
    auto timeSync = [&](const char *key, const std::function<bool(QQuickItem *)> &poke) {
        int n = 0;
        std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
            if (item->isVisible() && poke(item))
                ++n;
            for (QQuickItem *child : item->childItems())
                walk(child);
        };
        spin(100);
        // The next synchronisation comes after this turn of the GUI thread.
        walk(window->contentItem());
        std::atomic<qint64> s0{0}, s1{0};
        auto c0 = QObject::connect(window, &QQuickWindow::beforeSynchronizing, window,
                                   [&] { if (!s0) s0 = nowNs(); }, Qt::DirectConnection);
        auto c1 = QObject::connect(window, &QQuickWindow::afterSynchronizing, window,
                                   [&] { if (s0 && !s1) s1 = nowNs(); }, Qt::DirectConnection);
        spinUntil([&] { return s1.load() != 0; }, 5000);
        QObject::disconnect(c0);
        QObject::disconnect(c1);
        value((QByteArray("repaint.") + key + ".n").constData(), n);
        value((QByteArray("repaint.") + key + ".ms").constData(), (s1 - s0) / 1e6);
    };
    timeSync("art", [](QQuickItem *item) {
        if (!item->inherits("ImageSurface"))
            return false;
        const int a = item->property("alignment").toInt();
        item->setProperty("alignment", a ^ Qt::AlignLeft);
        item->setProperty("alignment", a);
        return true;
    });
    timeSync("other", [](QQuickItem *item) {
        auto *painted = qobject_cast<QQuickPaintedItem *>(item);
        if (!painted || item->inherits("ImageSurface"))
            return false;
        painted->update();
        return true;
    });

    if (!animate && !browse)
        reportShownFiles(window->contentItem());
    if (animate) {
        home->setShown(false); // the 8 s clock stays out of the measurement
        QLoggingCategory::setFilterRules(qEnvironmentVariableIsSet("BRINVALE_BENCH_FRAMES")
            ? QStringLiteral("qt.scenegraph.time.renderloop.debug=true\nqt.scenegraph.time.renderer.debug=true\n"
                             "qt.scenegraph.time.texture.debug=true\nqt.scenegraph.time.glyph.debug=true")
            : QStringLiteral("qt.scenegraph.time.renderloop.debug=true"));
        QObject *row0 = findItem(window->contentItem(), QStringLiteral("row0"));
        QObject *pager = row0 ? row0->property("pager").value<QObject *>() : nullptr;
        auto page = [&] {
            if (pager)
                QMetaObject::invokeMethod(pager, "pageForward");
        };
        measurePhase("idle", watch, [] {}, 600);
        measurePhase("fade", watch, [&] { home->advanceHero(); }, 1000);
        // Rows out of view are not drawn, and at the top the first row is below the window: page
        // it where it shows as the yardstick's first row does (its top 240 points).
        auto *scroller = qobject_cast<QQuickItem *>(findItem(window->contentItem(), QStringLiteral("scroller")));
        if (auto *row = qobject_cast<QQuickItem *>(row0); row && scroller) {
            const qreal top = row->mapToItem(scroller, QPointF()).y() + scroller->property("contentY").toReal();
            scroller->setProperty("contentY", std::max<qreal>(0, top - (scroller->height() - 240)));
        }
        measurePhase("page", watch, page, 700);
        measurePhase("both", watch, [&] { home->advanceHero(); page(); }, 1000);
        QLoggingCategory::setFilterRules(QString());
    }
    if (browse)
        browseAndReturn(tessaron, window, qEnvironmentVariableIsSet("BRINVALE_BENCH_SHORT") ? 100 : 1000);
    std::printf("E\n");
    std::fflush(stdout);
    frameLog = nullptr;
    return 0;
}

// ---- the parent: launches, collects, reports --------------------------------------------------

struct Run
{
    bool ok = false;
    qint64 started = 0;
    QMap<QString, qint64> marks;
    QMap<QString, double> values;
    QStringList notes;
    QStringList files;
    double ms(const QString &name) const { return marks.contains(name) ? (marks[name] - started) / 1e6 : -1; }
};

Run launch(const QString &program, const QStringList &args, int timeoutMs)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    Run r;
    r.started = nowNs();
    // BRINVALE_BENCH_WRAP=<command>: each launch runs under it (a profiler), the program first.
    if (const QString wrap = qEnvironmentVariable("BRINVALE_BENCH_WRAP"); !wrap.isEmpty())
        p.start(wrap, QStringList{program} + args);
    else
        p.start(program, args);
    if (!p.waitForStarted(10000))
        return r;
    QByteArray out;
    QElapsedTimer t;
    t.start();
    bool done = false;
    while (!done && t.elapsed() < timeoutMs && p.state() != QProcess::NotRunning) {
        p.waitForReadyRead(5);
        out += p.readAllStandardOutput();
        done = out.contains("\nE\n");
        // The bare window reports one line and keeps running.
        if (program.endsWith(QStringLiteral("startup_bare")) && out.contains("M frame "))
            done = out.endsWith('\n');
    }
    out += p.readAllStandardOutput();
    p.kill();
    p.waitForFinished(5000);
    for (const QByteArray &line : out.split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        if (line.startsWith("M ") && f.size() >= 3)
            r.marks[QString::fromLatin1(f[1])] = f[2].toLongLong();
        else if (line.startsWith("V ") && f.size() >= 3)
            r.values[QString::fromLatin1(f[1])] = f[2].toDouble();
        else if (line.startsWith("R ") && f.size() >= 2)
            r.values[QStringLiteral("rss")] = f[1].toDouble();
        else if (line.startsWith("T "))
            r.notes << QString::fromUtf8(line.mid(2));
        else if (line.startsWith("F "))
            r.files << QString::fromLocal8Bit(line.mid(2));
    }
    r.ok = done;
    if (!done)
        std::fprintf(stderr, "%s ended after %lld ms (exit %d) with:\n%s\n", qPrintable(program),
                     qint64(t.elapsed()), p.exitCode(), out.right(2000).constData());
    return r;
}

double median(std::vector<double> v)
{
    v.erase(std::remove_if(v.begin(), v.end(), [](double x) { return x < 0; }), v.end());
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

template<typename F>
double medianOf(const std::vector<Run> &runs, F f)
{
    std::vector<double> v;
    for (const Run &r : runs)
        v.push_back(f(r));
    return median(v);
}

QString list(const std::vector<Run> &runs, const std::function<double(const Run &)> &f)
{
    QStringList parts;
    for (const Run &r : runs)
        parts << QString::number(f(r), 'f', 1);
    return parts.join(QStringLiteral(", "));
}

// ---- a neighbour: Haruna, the Qt Quick media player installed here ---------------------------

struct Neighbour
{
    double frameMs = -1;
    double rssMB = -1;
};

// Haruna from its process start to its first frame (its render loop's own line), and its
// resident memory at that moment. Nothing when it is not installed or draws nothing in 30 s.
Neighbour launchHaruna(const QString &program)
{
    Neighbour n;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.scenegraph.time.renderloop=true"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    const qint64 started = nowNs();
    p.start(program, {});
    if (!p.waitForStarted(10000))
        return n;
    QByteArray out;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 30000 && p.state() != QProcess::NotRunning) {
        p.waitForReadyRead(5);
        out += p.readAll();
        if (out.contains("Frame rendered")) {
            n.frameMs = (nowNs() - started) / 1e6;
            n.rssMB = procfs::residentMB(p.processId());
            break;
        }
    }
    p.kill();
    p.waitForFinished(5000);
    return n;
}

// Haruna's figures beside the bare window's of this run: a first launch fills its own caches,
// the next `rounds` are measured.
void reportHaruna(int rounds, double bareFrame, double bareRss)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("haruna"));
    if (program.isEmpty()) {
        std::printf("  Haruna (Qt Quick media player): not installed (apt-get install haruna)\n");
        return;
    }
    launchHaruna(program);
    std::vector<double> frames, rss;
    for (int i = 0; i < rounds; ++i) {
        const Neighbour n = launchHaruna(program);
        frames.push_back(n.frameMs);
        rss.push_back(n.rssMB);
    }
    const double frame = median(frames), mem = median(rss);
    if (frame < 0) {
        std::printf("  Haruna (Qt Quick media player): drew no frame within 30 s\n");
        return;
    }
    std::printf("  Haruna (Qt Quick media player, Qt 5): first frame %7.1f ms (%+.1f ms over the bare window),"
                " resident %.1f MB (%+.1f MB)\n", frame, frame - bareFrame, mem, mem - bareRss);
}

// The plain page with Home's structure and pictures, next to Brinvale's and the bare window's.
void reportYardstick(const std::vector<Run> &plain, qsizetype pictures, double bareFrame, double bareRss,
                     double artMs, double homeRss)
{
    std::vector<Run> ok;
    for (const Run &r : plain)
        if (r.ok)
            ok.push_back(r);
    if (ok.empty()) {
        std::printf("  plain Qt Quick page with Home's pictures: did not run\n");
        return;
    }
    auto ms = [](const char *name) { return [name](const Run &r) { return r.ms(QString::fromLatin1(name)); }; };
    const double hero = medianOf(ok, ms("hero")), all = medianOf(ok, ms("art"));
    const double rss = medianOf(ok, [](const Run &r) { return r.values.value(QStringLiteral("rss.art"), -1); });
    std::printf("  yardstick: plain Qt Quick page, Home's structure and its %lld pictures (Image, async, sourceSize):\n",
                qlonglong(pictures));
    std::printf("    first frame %.1f ms, hero drawn %.1f ms (%+.1f over the bare window), every picture drawn"
                " %.1f ms (%+.1f); resident then %.1f MB (%+.1f over the bare window)\n",
                medianOf(ok, ms("frame")), hero, hero - bareFrame, all, all - bareFrame, rss, rss - bareRss);
    std::printf("    Brinvale over the yardstick: hero drawn %+.1f ms, resident with Home drawn %+.1f MB\n",
                artMs - hero, homeRss - rss);
}

void reportBrowsing(const std::vector<Run> &warm, double bareRss)
{
    auto val = [](const char *name) { return [name](const Run &r) { return r.values.value(QString::fromLatin1(name), -1); }; };
    const double back = medianOf(warm, val("rss.back"));
    if (back < 0)
        return;
    std::printf("  resident after browsing %.0f grid titles and returning to Home %7.1f MB, %+.1f MB over the bare"
                " window\n", medianOf(warm, val("browsed")), back, back - bareRss);
    for (const Run &r : warm)
        for (const QString &note : r.notes)
            if (note.startsWith(QLatin1String("browse stopped")))
                std::printf("    (%s)\n", qPrintable(note));
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 2 && qstrcmp(argv[1], "--child") == 0)
        return child(argc, argv);

    QCoreApplication app(argc, argv);
    const bool shortRun = qEnvironmentVariableIsSet("BRINVALE_BENCH_SHORT");
    const int rounds = shortRun ? 1 : 5;
    QTemporaryDir home;
    StandinFixture standin;
    if (!startIsolated(home, standin)) {
        std::fprintf(stderr, "the stand-in did not start\n");
        return 1;
    }
    const QString self = QCoreApplication::applicationFilePath();
    const QString bareProgram = QCoreApplication::applicationDirPath() + QStringLiteral("/bench_startup_bare");

    // The first launch fills the answer and image caches on disk.
    const Run cold = launch(self, {QStringLiteral("--child"), standin.host(), QStringLiteral("no"),
                                   QStringLiteral("4000")}, 60000);
    if (!cold.ok) {
        std::fprintf(stderr, "the first launch did not draw Home\n");
        return 1;
    }

    const QString plainProgram = QCoreApplication::applicationDirPath() + QStringLiteral("/bench_homeplain_bare");
    std::vector<Run> bare, warm, plain;
    for (int i = 0; i < rounds; ++i) {
        if (!cold.files.isEmpty())
            plain.push_back(launch(plainProgram, cold.files, 30000));
        Run b = launch(bareProgram, {}, 30000);
        Run w = launch(self, {QStringLiteral("--child"), standin.host(), QStringLiteral("animate")}, 60000);
        if (!b.ok || !w.ok) {
            std::fprintf(stderr, "a launch did not finish (bare %d, Brinvale %d)\n", b.ok, w.ok);
            return 1;
        }
        bare.push_back(b);
        warm.push_back(w);
    }

    auto ms = [](const char *name) { return [name](const Run &r) { return r.ms(QString::fromLatin1(name)); }; };
    auto val = [](const char *name) { return [name](const Run &r) { return r.values.value(QString::fromLatin1(name), -1); }; };
    const double bareFrame = medianOf(bare, ms("frame"));
    const double bareRss = medianOf(bare, val("rss"));
    const double artMs = medianOf(warm, ms("art"));
    const double homeRss = medianOf(warm, val("rss.home"));
    const double settledRss = medianOf(warm, val("rss.settled"));
    const double webProc = medianOf(warm, val("webproc"));
    const double webThreads = medianOf(warm, val("webthreads"));

    std::printf("Start-up to Home from a warm disk cache, second launch, separate processes\n");
    std::printf("(median of %d; the machine is shared, so the figures are rough)\n", rounds);
    std::printf("  bare Qt Quick window: first frame        %7.1f ms   resident %6.1f MB\n", bareFrame, bareRss);
    std::printf("    (main() entered at %.1f ms, resident then %.1f MB)\n", medianOf(bare, ms("main")),
                medianOf(bare, val("rss.main")));
    std::printf("  Brinvale, from the process start:\n");
    std::printf("    main() entered                         %7.1f ms\n", medianOf(warm, ms("main")));
    std::printf("    scene graph set-up (in main)           %7.1f ms   %s\n", medianOf(warm, val("webinit")),
                webProc > 0 || webThreads > 0
                    ? "web engine RUNNING with Home drawn"
                    : "(no web engine process or thread with Home drawn)");
    std::printf("    web engine libraries mapped with Home drawn: %.0f\n", medianOf(warm, val("weblibs")));
    std::printf("    libraries mapped at main() %.0f, with Home drawn %.0f (libmpv or the video module among them: %.0f)\n",
                medianOf(warm, val("libs.main")), medianOf(warm, val("libs.home")), medianOf(warm, val("mpvlibs")));
    std::printf("    application object made                %7.1f ms\n", medianOf(warm, ms("guiapp")));
    std::printf("    application object and fonts           %7.1f ms\n", medianOf(warm, ms("app")));
    std::printf("    QML load (window and Home page built)  %7.1f ms   (load alone %.1f ms)\n",
                medianOf(warm, ms("qml")), medianOf(warm, val("qmlload")));
    std::printf("    service client made                    %7.1f ms\n", medianOf(warm, ms("api")));
    std::printf("    updater, application model made        %7.1f ms\n", medianOf(warm, ms("tessaron")));
    std::printf("    client, updater, QML engine made       %7.1f ms\n", medianOf(warm, ms("objects")));
    std::printf("    Home data in (GUI thread)              %7.1f ms\n", medianOf(warm, ms("dataReady")));
    std::printf("    hero artwork decoded (GUI thread)      %7.1f ms   (pictures decoded with Home drawn: %.0f)\n",
                medianOf(warm, ms("artReady")), medianOf(warm, val("decodes.home")));
    std::printf("    scene graph set up                     %7.1f ms\n", medianOf(warm, ms("sginit")));
    std::printf("    first sync start / end                 %7.1f / %.1f ms\n", medianOf(warm, ms("sync0")),
                medianOf(warm, ms("sync1")));
    std::printf("    first render done                      %7.1f ms\n", medianOf(warm, ms("render1")));
    std::printf("    first frame (swapped)                  %7.1f ms\n", medianOf(warm, ms("frame")));
    std::printf("    Home data drawn (hero and rows)        %7.1f ms\n", medianOf(warm, ms("data")));
    std::printf("    first hero artwork drawn               %7.1f ms\n", artMs);
    std::printf("  added over the bare window               %7.1f ms   (target <= 250 ms)   [runs: %s]\n",
                artMs - bareFrame, qPrintable(list(warm, ms("art"))));
    std::printf("  in the first frame's synchronisation: %.0f glyphs prepared in %.0f ms\n",
                medianOf(warm, val("glyphs")), medianOf(warm, val("glyphms")));
    std::printf("  once settled, a synchronisation repainting the %.0f visible artwork surfaces takes %.1f ms,"
                " the %.0f other painted items (gradients, icons, numerals) %.1f ms\n",
                medianOf(warm, val("repaint.art.n")), medianOf(warm, val("repaint.art.ms")),
                medianOf(warm, val("repaint.other.n")), medianOf(warm, val("repaint.other.ms")));
    std::printf("  resident with Home drawn                 %7.1f MB, %+.1f MB over the bare window"
                "   (target <= 90 MB)\n", homeRss, homeRss - bareRss);
    std::printf("  items with Home drawn: %.0f, %.0f of them hidden, %.0f Loaders\n",
                medianOf(warm, val("items.home")), medianOf(warm, val("hiddenitems.home")),
                medianOf(warm, val("loaders.home")));
    std::printf("  resident along the way: at main %.1f, application %.1f, QML loaded %.1f MB\n",
                medianOf(warm, val("rss.main")), medianOf(warm, val("rss.app")), medianOf(warm, val("rss.qml")));
    std::printf("  resident once row artwork is in (1.5 s)  %7.1f MB, %+.1f MB over the bare window\n",
                settledRss, settledRss - bareRss);

    reportHaruna(rounds, bareFrame, bareRss);
    reportYardstick(plain, cold.files.size(), bareFrame, bareRss, artMs, homeRss);
    const Run browsed = launch(self, {QStringLiteral("--child"), standin.host(), QStringLiteral("browse")}, 600000);
    reportBrowsing({browsed}, bareRss);

    std::printf("While the carousel cross-fades and a row pages (GUI thread: a 1 ms timer's lateness;"
                " median of %d;\n  the last two with Home scrolled so the first row's top 240 points show, as the"
                " yardstick's first row does):\n", rounds);
    const struct { const char *key, *label; } phases[] = {
        {"idle", "idle (only the hero's slow zoom)"},
        {"fade", "carousel cross-fade alone      "},
        {"page", "row paging alone               "},
        {"both", "cross-fade and paging together "},
    };
    for (const auto &p : phases) {
        const QByteArray busy = QByteArray(p.key) + ".busy", frame = QByteArray(p.key) + ".frame";
        std::printf("  %s longest busy stretch %6.1f ms, longest frame interval %6.1f ms%s\n", p.label,
                    medianOf(warm, val(busy.constData())), medianOf(warm, val(frame.constData())),
                    qstrcmp(p.key, "both") == 0 ? "   (target <= 8 ms busy)" : "");
    }
    if (!plain.empty())
        std::printf("  the yardstick page doing the same (its hero cross-fading and zooming while a row pages):\n"
                    "                                  longest busy stretch %6.1f ms, longest frame interval %6.1f ms\n",
                    medianOf(plain, val("both.busy")), medianOf(plain, val("both.frame")));
    std::printf("  where the frames' time went (render loop's own timings, whole ms, worst frame):\n");
    for (const auto &p : phases) {
        const QByteArray own = QByteArray(p.key) + ".own", wait = QByteArray(p.key) + ".wait",
                         render = QByteArray(p.key) + ".render";
        std::printf("  %s GUI's own work %3.0f ms (animations+polish+sync), blocked for sync %3.0f ms,"
                    " render thread render+swap %3.0f ms\n", p.label, medianOf(warm, val(own.constData())),
                    medianOf(warm, val(wait.constData())), medianOf(warm, val(render.constData())));
    }
    std::printf("  busy stretches of the runs (both): %s ms\n", qPrintable(list(warm, val("both.busy"))));
    if (qEnvironmentVariableIsSet("BRINVALE_BENCH_DETAIL")) {
        for (size_t i = 0; i < warm.size(); ++i)
            for (const QString &note : warm[i].notes)
                std::printf("  [run %zu] %s\n", i + 1, qPrintable(note));
    }
    return 0;
}
