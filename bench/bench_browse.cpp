// The catalogue grid against the stand-in: scrolling through 1,000 titles page by page
// (longest GUI-thread stretch per appended page, card delegates alive, resident memory), and
// typing a ten-letter search at 100 ms per key (catalogue reads that leave the client).
// Run under a display or offscreen. Prints figures next to their targets; asserts nothing.
#include "ApiTestSupport.h"
#include "AppOnStandin.h"
#include "BenchSupport.h"
#include "BrowseModel.h"
#include "ImageLoader.h"
#include "StandinFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QFile>
#include <QSet>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <atomic>
#include <cstdio>

Q_IMPORT_QML_PLUGIN(BrinvalePlugin)

namespace {

int cardsAlive(QQuickItem *grid)
{
    auto *content = grid->property("contentItem").value<QQuickItem *>();
    int n = 0;
    for (QQuickItem *c : content->childItems())
        if (c->property("item").isValid() && c->metaObject()->indexOfProperty("index") >= 0)
            ++n;
    return n;
}

// The picture addresses of the cards the grid shows, for the plain yardstick.
QStringList shownUrls(QQuickItem *item)
{
    QStringList urls;
    if (item->objectName() == QLatin1String("art") && item->isVisible())
        if (auto *l = item->findChild<ImageLoader *>(); l && !l->url().isEmpty())
            urls << l->url();
    for (QQuickItem *child : item->childItems())
        urls << shownUrls(child);
    return urls;
}

// The plain grid appending the same pages with the same pictures; its values by name.
QMap<QString, double> runPlainGrid(const QStringList &args)
{
    QMap<QString, double> values;
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/bench_browseplain_bare"), args);
    if (!p.waitForStarted(10000))
        return values;
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished(5000);
    }
    for (const QByteArray &line : p.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        if (line.startsWith("V ") && f.size() >= 3)
            values[QString::fromLatin1(f[1])] = f[2].toDouble();
    }
    return values;
}

}

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QTemporaryDir home;
    StandinFixture standin;
    if (!startIsolated(home, standin)) {
        std::printf("the stand-in did not start\n");
        return 1;
    }
    AppOnStandin client(standin.host());

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    component.setData("import Brinvale\nimport QtQuick\nBrowseView {}\n", QUrl(QStringLiteral("qrc:/bench/Grid.qml")));
    QQuickWindow window;
    window.resize(1128, 860);
    auto *page = qobject_cast<QQuickItem *>(component.createWithInitialProperties(
        {{QStringLiteral("app"), QVariant::fromValue(&client.app)}, {QStringLiteral("tab"), int(Tab::Search)}}));
    if (!page) {
        std::printf("the grid did not build: %s\n", qPrintable(component.errorString()));
        return 1;
    }
    page->setParentItem(window.contentItem());
    page->setSize(window.size());
    window.show();

    auto *browse = page->property("browseModel").value<BrowseModel *>();
    auto *grid = page->property("grid").value<QQuickItem *>();
    browse->setDebounceInterval(350);
    auto idle = [&] { return QTest::qWaitFor([&] { return !browse->loading(); }, 10000); };
    // The showing's debounced first-page read (after the cookie restore on a busy machine).
    // It clears the cards of the start's own first-page read, so the paging waits for it.
    (void)QTest::qWaitFor([&] {
        return browse->items()->count() > 0 && !browse->loading() && !browse->debounceTimer()->isActive();
    }, 15000);

    // 1. Scrolling through the whole catalogue.
    const int pageSize = browse->items()->count();
    QSet<QString> shownSet;  // the addresses of pictures shown on the way, for the yardstick
    LagProbe probe;
    double longest = 0;
    double longestJump = 0;
    double rssAt50 = -1;
    int pages = 1;
    QElapsedTimer total;
    total.start();
    // Frames drawn while paging: a frame in flight is what a sync waits for.
    std::atomic<int> frames{0};
    QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&frames] { ++frames; }, Qt::DirectConnection);
    // A short run (BRINVALE_BENCH_SHORT) only proves the benchmark still works.
    const int wanted = qEnvironmentVariableIsSet("BRINVALE_BENCH_SHORT") ? 100 : 1000;
    while (browse->hasMore() && browse->items()->count() < wanted) {
        const int before = browse->items()->count();
        // The jump to the end builds a screen of cards; the prefetch starts from them.
        QElapsedTimer jump;
        jump.start();
        QMetaObject::invokeMethod(grid, "positionViewAtEnd");
        longestJump = std::max(longestJump, jump.nsecsElapsed() / 1e6);
        (void)QTest::qWaitFor([&] { return browse->loading(); }, 10000);
        QTest::qWait(50);  // the jump's frame
        // From here the GUI thread waits for the answer, appends it and draws.
        probe.start();
        (void)QTest::qWaitFor([&] { return !browse->loading() && browse->items()->count() > before; }, 10000);
        QTest::qWait(50);  // the frame after the append
        longest = std::max(longest, probe.stopMs());
        for (const QString &u : shownUrls(grid))
            if (shownSet.size() < 80)
                shownSet.insert(u);
        ++pages;
        if (rssAt50 < 0 && browse->items()->count() >= 50)
            rssAt50 = rssWithoutImagesMB();
    }
    // Copies of those the store has on disk by now: measuring memory below empties its folder.
    QTemporaryDir plainPictures;
    QStringList files;
    for (const QString &u : std::as_const(shownSet)) {
        const QString copy = plainPictures.filePath(QString::number(files.size()) + QStringLiteral(".img"));
        if (QFile::copy(ImageStore::shared()->imageFile(u), copy))
            files << copy;
    }
    QTest::qWait(200);
    const double rssAtEnd = rssWithoutImagesMB();
    const double scrollSeconds = total.elapsed() / 1000.0;
    const int framesWhilePaging = frames;
    std::printf("scroll: %d titles in %d pages, %.1f s, %d frames drawn\n", browse->items()->count(), pages,
                scrollSeconds, framesWhilePaging);
    std::printf("  longest GUI-thread stretch while a page is appended: %.1f ms (target <= 8 ms)\n", longest);
    std::printf("  (for comparison, the longest jump to the end, which builds a screen of cards: %.1f ms)\n",
                longestJump);
    std::printf("  card delegates alive at the end: %d (about one screen: %d columns x %d rows)\n",
                cardsAlive(grid), page->property("columns").toInt(),
                int(window.height() / grid->property("cellHeight").toDouble()) + 1);
    std::printf("  resident memory: %.1f MB after ~50 titles, %.1f MB after %d titles: %.2fx (target < 1.3x; "
                "decoded artwork emptied before each sample)\n",
                rssAt50, rssAtEnd, browse->items()->count(), rssAtEnd / rssAt50);

    // The plain Qt Quick grid beside it, in the same run.
    if (!files.isEmpty()) {
        QStringList args{QString::number(browse->items()->count()), QString::number(pageSize),
                         QString::number(grid->property("cellWidth").toDouble()),
                         QString::number(grid->property("cellHeight").toDouble())};
        const QMap<QString, double> plain = runPlainGrid(args + files);
        if (plain.contains(QStringLiteral("append.longest")))
            std::printf("  yardstick, a plain Qt Quick grid of the same size (Image asynchronous with sourceSize, "
                        "two caption Texts, %d pictures), %d titles in pages of %d: longest stretch while a page "
                        "is appended %.1f ms, longest jump to the end %.1f ms, delegates alive %d, %d frames drawn "
                        "in %.1f s\n",
                        int(files.size()), int(plain.value(QStringLiteral("titles"))), pageSize,
                        plain.value(QStringLiteral("append.longest")), plain.value(QStringLiteral("jump.longest")),
                        int(plain.value(QStringLiteral("cards.alive"))), int(plain.value(QStringLiteral("frames"))),
                        plain.value(QStringLiteral("seconds")));
        else
            std::printf("  yardstick: the plain Qt Quick grid did not finish\n");
    } else {
        std::printf("  yardstick: no picture was shown to give the plain Qt Quick grid\n");
    }

    // 2. Typing a ten-letter query at 100 ms per key.
    const int readsBefore = standin.count(QStringLiteral("catalog"));
    int sent = 0;
    QObject::connect(browse, &BrowseModel::catalogRequested, [&] { ++sent; });
    const QString word = QStringLiteral("midnightxy");
    for (int i = 0; i < word.size(); ++i) {
        browse->setQuery(word.left(i + 1));
        QTest::qWait(100);
    }
    QTest::qWait(600);
    idle();
    std::printf("typing \"%s\" at 100 ms per key: %d catalogue read(s) started, %d reached the service "
                "(target exactly 1)\n",
                qPrintable(word), sent, standin.count(QStringLiteral("catalog")) - readsBefore);
    return 0;
}
