// Title pages, as a person opens them from a card on Home, against the stand-in: time from the
// click to the first frame drawn after it (and whether that frame already shows the page with
// its preview) and to the first frame of the full title; memory of the application and its
// web-engine processes with one page and its inline trailer, and after opening and closing 20
// pages in a row, each with its trailer started. Run under a display (xvfb-run). Prints
// figures; asserts nothing. BRINVALE_BENCH_SHORT=1: two pages each, only to prove it runs.
#include "AppOnStandin.h"
#include "ImageStore.h"
#include "Processes.h"
#include "StandinFixture.h"
#include "TitleModel.h"
#include "WebModule.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QMap>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <QCoro/QCoroTask>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <set>

Q_IMPORT_QML_PLUGIN(BrinvalePlugin)

namespace {

// ---- processes and memory -----------------------------------------------------------------

// The kind of a web-engine process: "renderer", "zygote", "gpu-process", or
// "utility:<service>".
QByteArray kindOf(qint64 pid)
{
    QByteArray sub;
    QByteArray type = procfs::webEngineKind(pid, &sub);
    if (type == "utility" && !sub.isEmpty()) {
        // "network.mojom.NetworkService" → "network"
        type += ':' + sub.left(sub.indexOf('.'));
    }
    return type;
}

struct Memory
{
    double rss = 0;  // MB, summed over the application and its web-engine processes
    double pss = 0;  // MB, the same with shared pages split among their sharers
    double appPss = 0;  // MB, the application's own process
    QMap<QByteArray, int> kinds;
    int web() const
    {
        int n = 0;
        for (int c : kinds)
            n += c;
        return n;
    }
    QString text() const
    {
        QStringList parts;
        for (auto it = kinds.cbegin(); it != kinds.cend(); ++it)
            parts << QStringLiteral("%1 %2").arg(QString::fromLatin1(it.key())).arg(it.value());
        return QStringLiteral("%1 MB PSS (application %5 MB; %2 MB RSS summed), %3 web-engine processes%4")
            .arg(pss, 0, 'f', 0)
            .arg(rss, 0, 'f', 0)
            .arg(web())
            .arg(parts.isEmpty() ? QString() : QStringLiteral(" [") + parts.join(QStringLiteral(", ")) + ']')
            .arg(appPss, 0, 'f', 0);
    }
};

// This process and every web-engine process below it.
Memory memory()
{
    const qint64 self = QCoreApplication::applicationPid();
    auto add = [](Memory &m, qint64 pid) {
        m.rss += procfs::residentMB(pid);
        m.pss += procfs::proportionalMB(pid);
    };
    Memory m;
    add(m, self);
    m.appPss = m.pss;
    for (qint64 pid : procfs::webEngineProcesses(self)) {
        add(m, pid);
        ++m.kinds[kindOf(pid)];
    }
    return m;
}

// ---- the window ---------------------------------------------------------------------------

// Runs the event loop as the application's would, deferred deletions included (a bare
// processEvents() outside a running loop never performs them, so closed pages would pile up).
bool waitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return done();
}

void settle(int ms)
{
    waitFor([] { return false; }, ms);
}

void eachItem(QQuickItem *item, const std::function<void(QQuickItem *)> &f)
{
    f(item);
    for (QQuickItem *child : item->childItems())
        eachItem(child, f);
}

// The title page on screen: found through the drawn item tree, where the navigation stack
// puts it (its model is no QObject child of the root view).
QQuickItem *shownTitlePage(QQuickWindow &window)
{
    QQuickItem *found = nullptr;
    eachItem(window.contentItem(), [&](QQuickItem *i) {
        if (!found && i->objectName() == QLatin1String("titlePage") && i->isVisible())
            found = i;
    });
    return found;
}

TitleModel *modelOf(QQuickItem *page)
{
    return page ? page->property("model").value<TitleModel *>() : nullptr;
}

int titlePages(QQuickWindow &window)
{
    int n = 0;
    eachItem(window.contentItem(), [&](QQuickItem *i) { n += i->objectName() == QLatin1String("titlePage"); });
    return n;
}

// A point of the item that the pointer can reach: inside the window and every clipping parent.
bool reachable(QQuickItem *item, QPointF *scenePoint)
{
    const QPointF p = item->mapToScene(QPointF(item->width() / 2, std::min(item->height() / 2, 100.0)));
    const QQuickItem *top = item->window() ? item->window()->contentItem() : nullptr;
    if (!top || !QRectF(QPointF(), top->size()).contains(p))
        return false;
    for (QQuickItem *a = item->parentItem(); a; a = a->parentItem())
        if (a->clip() && !a->contains(a->mapFromScene(p)))
            return false;
    *scenePoint = p;
    return true;
}

// Home's first card not opened yet whose middle can be clicked. When every such card in sight
// was opened, Home scrolls down to the next one.
QQuickItem *nextCard(QQuickWindow &window, const std::set<qint64> &opened, QPointF *at)
{
    static const QRegularExpression cardName(QStringLiteral("^card\\d+$"));
    auto find = [&](bool inSight) {
        QQuickItem *found = nullptr;
        eachItem(window.contentItem(), [&](QQuickItem *i) {
            if (found || !i->isVisible() || !cardName.match(i->objectName()).hasMatch())
                return;
            const Item item = i->property("item").value<Item>();
            if (item.id <= 0 || opened.count(item.id))
                return;
            if (inSight ? reachable(i, at) : i->mapToScene(QPointF()).y() > window.height() / 2)
                found = i;
        });
        return found;
    };
    if (QQuickItem *card = find(true))
        return card;
    QQuickItem *below = find(false);
    QQuickItem *scroller = nullptr;
    for (QQuickItem *a = below ? below->parentItem() : nullptr; a && !scroller; a = a->parentItem())
        if (a->objectName() == QLatin1String("scroller"))
            scroller = a;
    if (!scroller)
        return nullptr;
    const double y = below->mapToScene(QPointF()).y();
    scroller->setProperty("contentY", scroller->property("contentY").toDouble() + y - window.height() / 3.0);
    waitFor([] { return false; }, 600);
    return find(true);
}

// Which frame first shows a state: the state is read while the scene graph takes its copy of
// the items (the GUI thread stands still then), and the time taken when that very frame has
// been swapped to the screen. Frames synchronised before arming do not count.
struct FrameProbe
{
    QElapsedTimer clock;
    std::function<bool()> condition;  // read at synchronisation
    std::function<void()> snapshot;   // likewise, once the condition holds
    std::atomic<bool> armed{false}, synced{false}, swapped{false};
    std::atomic<qint64> syncNs{0}, swapNs{0};

    void attach(QQuickWindow &window)
    {
        QObject::connect(&window, &QQuickWindow::afterSynchronizing, &window, [this] {
            if (armed && !synced && (!condition || condition())) {
                if (snapshot)
                    snapshot();
                syncNs = clock.nsecsElapsed();
                synced = true;
            }
        }, Qt::DirectConnection);
        QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [this] {
            if (synced && !swapped) {
                swapNs = clock.nsecsElapsed();
                swapped = true;
            }
        }, Qt::DirectConnection);
    }
    // Takes effect at once, or (now = false) when `armed` is set.
    void arm(std::function<bool()> c, std::function<void()> s = {}, bool now = true)
    {
        armed = false;
        condition = std::move(c);
        snapshot = std::move(s);
        synced = false;
        swapped = false;
        armed = now;
    }
    // Milliseconds from the clock's start to the swap, or -1 when it did not come.
    double wait(int ms)
    {
        const bool ok = waitFor([this] { return swapped.load(); }, ms);
        armed = false;
        return ok ? swapNs / 1e6 : -1;
    }
};

double median(QList<double> v)
{
    if (v.isEmpty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double worst(const QList<double> &v)
{
    return v.isEmpty() ? -1 : *std::max_element(v.begin(), v.end());
}

} // namespace

int main(int argc, char **argv)
{
    WebModule::prepare();
    QGuiApplication app(argc, argv);
    QTemporaryDir home;
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home.path() + QStringLiteral("/cache")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + QStringLiteral("/config")));
    const bool shortRun = qEnvironmentVariableIsSet("BRINVALE_BENCH_SHORT");

    StandinFixture standin;
    if (!standin.start()) {
        std::printf("the stand-in did not start\n");
        return 1;
    }
    AppOnStandin client(standin.host());

    QQmlEngine engine;
    WebModule::addImportPath(&engine);
    QQuickWindow window;
    window.resize(1360, 860);
    QQmlComponent c(&engine);
    c.setData("import Brinvale\nimport QtQuick\nRootView {}", QUrl(QStringLiteral("qrc:/bench_title.qml")));
    if (!c.isReady()) {
        std::printf("root view: %s\n", qPrintable(c.errorString()));
        return 1;
    }
    auto *root = qobject_cast<QQuickItem *>(c.createWithInitialProperties({{"app", QVariant::fromValue(&client.app)}}));
    if (!root) {
        std::printf("no root view: %s\n", qPrintable(c.errorString()));
        return 1;
    }
    root->setParentItem(window.contentItem());
    root->setSize(QSizeF(1360, 860));
    window.show();
    FrameProbe probe;
    probe.attach(window);
    QPointF at;
    std::set<qint64> opened;
    // Home is up with cards to click, and its pictures have had time to come.
    if (!waitFor([&] { return nextCard(window, opened, &at); }, 20000)) {
        std::printf("Home shows no card\n");
        return 1;
    }
    settle(1500);

    // ---- click to first frame, and to the full title --------------------------------------
    std::printf("Opening a title page by clicking a card on Home (target: the page with its preview in the first frame after the click)\n");
    const int clicks = shortRun ? 2 : 12;
    QList<double> first, full;
    int shownFirst = 0, posterFirst = 0, backdropFirst = 0, tried = 0;
    for (int n = 0; n < clicks; ++n) {
        QQuickItem *card = nextCard(window, opened, &at);
        if (!card)
            break;
        ++tried;
        const Item item = card->property("item").value<Item>();
        opened.insert(item.id);

        // What the first frame after the click holds, read while it is taken.
        QPointer<QQuickItem> page;
        bool pageShown = false, nameShown = false, posterShown = false, backdropShown = false, hadItem = false;
        probe.arm({}, [&] {
            if (!page || !page->isVisible())
                return;
            pageShown = true;
            auto named = [&](const char *objectName) {
                auto *text = page->findChild<QQuickItem *>(QLatin1String(objectName));
                return text && text->isVisible() && text->property("text").toString() == item.name.toUpper();
            };
            nameShown = named("placeholderName") || named("titleName");
            auto shows = [&](const char *objectName) {
                auto *art = page->findChild<QQuickItem *>(QLatin1String(objectName));
                auto *image = art ? art->property("image").value<QQuickItem *>() : nullptr;
                return art && art->isVisible() && image && image->property("hasImage").toBool();
            };
            // The preview's pictures, or the same ones in the full title's hero.
            posterShown = shows("placeholderPoster") || shows("poster");
            backdropShown = shows("placeholderBackdrop") || shows("backdrop");
            hadItem = modelOf(page) && modelOf(page)->hasItem();
        }, false);  // armed once the click has made the page
        probe.clock.start();
        QTest::mouseClick(&window, Qt::LeftButton, {}, at.toPoint());
        const double handledMs = probe.clock.nsecsElapsed() / 1e6;
        page = shownTitlePage(window);
        TitleModel *model = modelOf(page);
        probe.armed = true;
        const double firstMs = probe.wait(5000);
        const double syncMs = probe.syncNs / 1e6;
        if (!page || !model || firstMs < 0) {
            std::printf("  the click on \"%s\" opened no page\n", qPrintable(item.name));
            continue;
        }
        first.append(firstMs);
        shownFirst += pageShown && nameShown;
        posterFirst += posterShown;
        backdropFirst += backdropShown;

        double fullMs = firstMs;
        if (!hadItem) {
            probe.arm([model] { return model->hasItem(); });
            fullMs = probe.wait(10000);
        }
        if (fullMs >= 0)
            full.append(fullMs);
        std::printf("    \"%s\": click handled in %.1f ms, first frame taken at %.1f ms and shown at %.1f ms (%s), "
                    "full title %.1f ms\n",
                    qPrintable(item.name), handledMs, syncMs, firstMs,
                    hadItem ? "already the full title" : nameShown ? "the preview" : "no preview", fullMs);
        client.app.model()->goBack();
        waitFor([&] { return !page; }, 5000);
        settle(800);
    }
    std::printf("  click to the first frame after it: median %.1f ms, worst %.1f ms (%d pages)\n",
                median(first), worst(first), int(first.size()));
    std::printf("  that frame shows the page with the title's name: %d of %d; with its poster: %d of %d; "
                "with its backdrop: %d of %d\n",
                shownFirst, tried, posterFirst, tried, backdropFirst, tried);
    std::printf("  click to the first frame of the full title: median %.1f ms, worst %.1f ms\n", median(full), worst(full));

    // ---- memory ---------------------------------------------------------------------------
    // Titles with a trailer, read now (after the timing, so the pages above came from the
    // network, not the disk cache).
    QList<Item> withTrailer;
    const int rounds = shortRun ? 2 : 20;
    for (qint64 id = 1; withTrailer.size() <= rounds && id < 300; ++id) {
        try {
            const J a = QCoro::waitFor(client.api.get(QStringLiteral("title"), {{QStringLiteral("id"), QString::number(id)}}));
            const Item i = Item::from(a);
            if (i.id > 0 && TitleModel::graphemeCount(a["trailer"].string()) == 11)
                withTrailer.append(i);
        } catch (...) {
        }
    }
    if (withTrailer.size() < 2) {
        std::printf("the catalogue has too few titles with a trailer\n");
        return 1;
    }
    // Opens a page and waits for its inline trailer to play; false when it did not.
    auto openWithTrailer = [&](const Item &item) {
        client.app.model()->openTitle(item);
        TitleModel *m = nullptr;
        return waitFor([&] { return (m = modelOf(shownTitlePage(window))) && m->trailer()->playing(); }, 30000);
    };
    // Trailer views of closed pages still alive (each would keep its renderer process).
    static int viewsAlive = 0;
    auto close = [&] {
        if (QQuickItem *page = shownTitlePage(window))
            eachItem(page, [&](QQuickItem *i) {
                if (i->objectName() == QLatin1String("trailerWebView")) {
                    ++viewsAlive;
                    QObject::connect(i, &QObject::destroyed, [] { --viewsAlive; });
                }
            });
        client.app.model()->goBack();
        waitFor([&] { return titlePages(window) == 0; }, 5000);
    };
    // The web engine's processes end a little after their page: wait until the count is still.
    auto settled = [&] {
        Memory m = memory();
        for (int i = 0; i < 20; ++i) {
            settle(500);
            const Memory next = memory();
            const bool still = next.web() == m.web();
            m = next;
            if (still && i >= 3)
                break;
        }
        return m;
    };

    std::printf("Memory of the application and its web-engine processes (targets: back within 30 MB of the first "
                "figure after the pages; no web-engine process left per closed page). PSS splits pages shared "
                "between the processes; the RSS sum counts them in each.\n");
    const Memory idle = settled();
    std::printf("  Home, no trailer made yet: %s\n", qPrintable(idle.text()));
    if (!openWithTrailer(withTrailer[0]))
        std::printf("  the first trailer did not play in 30 s\n");
    settle(1000);
    const Memory one = memory();
    std::printf("  one title page with its inline trailer playing (the first figure): %s\n", qPrintable(one.text()));
    close();
    const Memory afterOne = settled();
    std::printf("  back on Home: %s\n", qPrintable(afterOne.text()));

    int played = 0;
    for (int n = 1; n <= rounds; ++n) {
        played += openWithTrailer(withTrailer[n % withTrailer.size()]);
        close();
    }
    const Memory closed = settled();
    std::printf("  after opening and closing %d pages (%d trailers played), back on Home: %s; %+.0f MB PSS against "
                "the first figure, %+.0f MB against Home before them; trailer views still alive: %d\n",
                rounds, played, qPrintable(closed.text()), closed.pss - one.pss, closed.pss - afterOne.pss, viewsAlive);
    // The pictures of the pages stay in the image store's memory (up to its limits) by design;
    // without them, what is left is what the pages themselves kept.
    const int images = ImageStore::shared()->memoryCount();
    ImageStore::shared()->clear();
    engine.collectGarbage();
    const Memory emptied = settled();
    std::printf("  the same with the image store's memory (%d pictures) emptied: %s; %+.0f MB PSS against the first "
                "figure, %+.0f MB against Home before them\n",
                images, qPrintable(emptied.text()), emptied.pss - one.pss, emptied.pss - afterOne.pss);
    openWithTrailer(withTrailer[0]);
    settle(1000);
    const Memory again = memory();
    std::printf("  one title page with its inline trailer again: %s; %+.0f MB PSS against the first figure\n",
                qPrintable(again.text()), again.pss - one.pss);
    close();
    delete root;
    return 0;
}
