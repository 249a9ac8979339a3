// A title page fed huge answers by a scripted service: a season of 10,000 episodes beside one
// of 10, 50,000 seasons, and 200 KB in every text the page shows. For each: the longest
// stretch the GUI thread was busy from the page's creation until its lists show and a few
// frames were drawn, the time that took, the rows made, and resident memory with the page open
// (beside the same page with a 10-episode season). Then a scroll through the long season.
// Run under a display or offscreen. Prints figures next to their targets; asserts nothing.
#include "ApiTestSupport.h"
#include "AppOnStandin.h"
#include "BenchSupport.h"
#include "CachePaths.h"
#include "StandinFixture.h"
#include "TitleModel.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <cstdio>
#include <functional>

Q_IMPORT_QML_PLUGIN(BrinvalePlugin)

namespace {

QString okBody(const QJsonObject &data)
{
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"ok", true}, {"data", data}}).toJson(QJsonDocument::Compact));
}

QJsonObject series(qint64 id, int seasons, const QString &text = QStringLiteral("Long Run"))
{
    QJsonArray list;
    for (int s = 1; s <= seasons; ++s)
        list.append(s);
    return {{"id", id}, {"title", text}, {"type", "series"}, {"description", text}, {"seasons", list},
            {"episode_count", seasons}};
}

QJsonObject episodes(int count, const QString &name = {})
{
    QJsonArray items;
    for (int i = 1; i <= count; ++i)
        items.append(QJsonObject{{"id", 100000 + i}, {"season", 1}, {"episode", i},
                                 {"name", name.isEmpty() ? QStringLiteral("Episode name %1").arg(i) : name},
                                 {"position_seconds", i % 7 == 0 ? 300 : 0}, {"duration_seconds", 1200}});
    return {{"items", items}};
}

int rowsMade(QQuickItem *page)
{
    int n = 0;
    std::function<void(QQuickItem *)> walk = [&](QQuickItem *i) {
        if (QByteArray(i->metaObject()->className()).startsWith("EpisodeRow"))
            ++n;
        for (QQuickItem *c : i->childItems())
            walk(c);
    };
    walk(page);
    return n;
}

struct Figures
{
    double longest = -1;  // ms
    double total = -1;    // ms until shown
    double rss = -1;      // MB with the page open
    int rows = 0;
    int chips = 0;
    bool shown = false;
    QString error;        // what the page shows instead, when it failed
};

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    setvbuf(stdout, nullptr, _IOLBF, 0);  // each figure as soon as it is known
    QTemporaryDir home;
    StandinFixture standin;
    if (!startIsolated(home, standin)) {
        std::printf("the stand-in did not start\n");
        return 1;
    }
    const bool shortRun = qEnvironmentVariableIsSet("BRINVALE_BENCH_SHORT");
    AppOnStandin client(standin.host());

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    component.setData("import Brinvale\nimport QtQuick\nTitleView {}\n",
                      QUrl(QStringLiteral("qrc:/bench/Title.qml")));
    QQuickWindow window;
    window.resize(1360, 860);
    window.show();
    QTest::qWait(300);

    qint64 nextId = 990001;
    QQuickItem *page = nullptr;
    // Opens a page on the scripted answers and waits until it shows them: `ready` on its model.
    auto open = [&](const QJsonObject &title, const std::optional<QJsonObject> &eps,
                    const std::function<bool(TitleModel *)> &ready) {
        Figures f;
        delete page;
        page = nullptr;
        QDir(CachePaths::apiDirectory()).removeRecursively();
        QTest::qWait(200);
        const qint64 id = nextId++;
        QJsonObject t = title;
        t["id"] = id;
        standin.script(QStringLiteral("title"), {{"body", okBody(t)}});
        if (eps)
            standin.script(QStringLiteral("episodes"), {{"body", okBody(*eps)}});
        LagProbe probe;
        QElapsedTimer clock;
        probe.start();
        clock.start();
        page = qobject_cast<QQuickItem *>(component.createWithInitialProperties(
            {{QStringLiteral("app"), QVariant::fromValue(&client.app)}, {QStringLiteral("titleId"), id}}));
        if (!page) {
            std::printf("the page did not build: %s\n", qPrintable(component.errorString()));
            std::exit(1);
        }
        page->setParentItem(window.contentItem());
        page->setSize(window.size());
        auto *m = page->property("model").value<TitleModel *>();
        // A failed load ends the wait too: the page then shows its error.
        QTest::qWaitFor([&] { return m->hasError() || (m->hasItem() && ready(m)); }, 120000);
        f.total = clock.nsecsElapsed() / 1e6;
        f.shown = m->hasItem() && ready(m);
        f.error = m->error();
        QTest::qWait(300);  // the frames that show it
        f.longest = probe.stopMs();
        f.rows = rowsMade(page);
        f.chips = 0;
        std::function<void(QQuickItem *)> walk = [&](QQuickItem *i) {
            if (QByteArray(i->metaObject()->className()).startsWith("ChipButton"))
                ++f.chips;
            for (QQuickItem *c : i->childItems())
                walk(c);
        };
        walk(page);
        f.rss = rssWithoutImagesMB();
        return f;
    };
    auto episodesShown = [](int n) {
        return [n](TitleModel *m) { return !m->episodesLoading() && m->episodes()->count() == n; };
    };
    auto print = [](const char *what, const Figures &f) {
        std::printf("  %-34s %s  longest GUI-thread stretch %7.1f ms (target <= 50 ms), shown after %7.1f ms, "
                    "%d episode rows and %d chips made, resident %.0f MB\n",
                    what, f.shown ? "  " : "!!", f.longest, f.total, f.rows, f.chips, f.rss);
        if (!f.error.isEmpty())
            std::printf("  %-34s     the page shows the error \"%s\"\n", "", qPrintable(f.error));
    };

    const int longSeason = shortRun ? 1000 : 10000;
    const int manySeasons = shortRun ? 5000 : 50000;
    const int hugeChars = shortRun ? 20000 : 200000;

    std::printf("A title page fed huge answers (window 1360 x 860)\n");
    // The first page also compiles and loads the page's types: not counted.
    open(series(0, 1), episodes(10), episodesShown(10));
    const Figures small = open(series(0, 1), episodes(10), episodesShown(10));
    print("season of 10 episodes (reference)", small);
    const Figures big = open(series(0, 1), episodes(longSeason), episodesShown(longSeason));
    print(qPrintable(QStringLiteral("season of %1 episodes").arg(longSeason)), big);
    std::printf("  resident memory over the 10-episode season: %+.0f MB (target within 50 MB)\n", big.rss - small.rss);

    // Scrolling the long season from top to bottom in 40 jumps.
    if (auto *scroller = page->property("scroller").value<QQuickItem *>()) {
        LagProbe probe;
        double longest = 0;
        int steps = 0;
        const double end = scroller->property("contentHeight").toDouble() - scroller->height();
        QElapsedTimer spent;
        spent.start();
        // At most a minute: a page that made every row takes seconds per jump.
        for (double y = 0; y < end && steps < (shortRun ? 10 : 40) && spent.elapsed() < 60000;
             y += std::max(860.0, end / 40), ++steps) {
            probe.start();
            scroller->setProperty("contentY", y);
            QTest::qWait(20);
            longest = std::max(longest, probe.stopMs());
        }
        std::printf("  scrolling that season from top to bottom (%d jumps): longest GUI-thread stretch %.1f ms, "
                    "%d rows made at the end\n", steps, longest, rowsMade(page));
    }

    const Figures seasons = open(series(0, manySeasons), episodes(10), episodesShown(10));
    print(qPrintable(QStringLiteral("%1 seasons").arg(manySeasons)), seasons);

    const QString huge(hugeChars, QLatin1Char('w'));
    QString words;
    while (words.size() < hugeChars)
        words += QStringLiteral("lorem ipsum dolor ");
    // `people` reviews and as many cast members, each text of the answer `hugeChars` long.
    auto hugeTitle = [&](int people) {
        QJsonObject texts = series(0, 2, words);
        texts["title"] = huge;
        texts["language"] = huge;
        texts["genres"] = QString(words).replace(QLatin1Char(' '), QLatin1Char(','));
        QJsonArray reviews, cast;
        for (int i = 0; i < people; ++i) {
            reviews.append(QJsonObject{{"name", huge}, {"rating", huge}, {"body", words}});
            cast.append(QJsonObject{{"name", words}, {"role", huge}});
        }
        texts["reviews"] = reviews;
        texts["cast"] = cast;
        return texts;
    };
    auto answerMB = [](const QJsonObject &data) { return okBody(data).toUtf8().size() / double(1 << 20); };
    // As many people as keep the answer within what the client takes from the service.
    int people = 10;
    while (people > 1 && answerMB(hugeTitle(people)) > Api::defaultMaxAnswerBytes / double(1 << 20))
        --people;
    const QJsonObject texts = hugeTitle(people);
    const Figures hugeTexts = open(texts, episodes(10, huge), episodesShown(10));
    print(qPrintable(QStringLiteral("texts of %1 KB (%2 MB answer)").arg(hugeChars / 1000).arg(answerMB(texts), 0, 'f', 1)),
          hugeTexts);
    // Past that limit the answer is refused whole and the page shows its error instead.
    if (people < 10) {
        const QJsonObject over = hugeTitle(10);
        const Figures refused = open(over, episodes(10, huge), episodesShown(10));
        print(qPrintable(QStringLiteral("texts of %1 KB (%2 MB answer)").arg(hugeChars / 1000).arg(answerMB(over), 0, 'f', 1)),
              refused);
    }

    delete page;
    return 0;
}
