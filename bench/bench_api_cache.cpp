// The cache-first read of a ~300 KB "home" answer through Api::get, next to reading and
// parsing the same file by hand. Prints the median time per read of each and their ratio.
#include "Api.h"
#include "CachePaths.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Every field follows from the id, so each run measures the same bytes. Id 3, for example, gives a
// series from 1983 rated 5.3, with progress 11 (3 * 37 = 111, modulo 100) and in_list false.
QJsonObject item(int id, int row)
{
    const QString base = QStringLiteral("https://localhost:47443/img/");
    return QJsonObject{
        {"id", id},
        {"type", id % 3 == 0 ? "series" : "movie"},
        {"title", QStringLiteral("The Long Title Number %1: A Story of Row %2").arg(id).arg(row)},
        {"year", 1980 + id % 45},
        {"rating", 5.0 + (id % 50) / 10.0},
        {"runtime", 80 + id % 70},
        {"poster", base + QStringLiteral("poster/%1.jpg").arg(id)},
        {"backdrop", base + QStringLiteral("backdrop/%1.jpg").arg(id)},
        {"genres", QJsonArray{"Drama", "Thriller", "Science Fiction"}},
        {"overview", QStringLiteral("A quiet engineer in a coastal town finds an old radio that picks up "
                                    "voices from a week ahead; what she hears sets her against the people "
                                    "she trusts most, and the clock is running. Episode %1.").arg(id)},
        {"in_list", id % 4 == 0},
        {"progress", (id * 37) % 100},
    };
}

// Builds 609 items: 20 rows of 30 with ids running on from 1 to 600, eight hero items from id
// 5000, and one film with id 9000. Items outside the rows carry row number -1 in their titles.
QByteArray homeAnswer()
{
    QJsonArray rows;
    int id = 1;
    for (int r = 0; r < 20; ++r) {
        QJsonArray items;
        for (int i = 0; i < 30; ++i)
            items.append(item(id++, r));
        rows.append(QJsonObject{{"key", QStringLiteral("row%1").arg(r)},
                                {"title", QStringLiteral("Row %1").arg(r)},
                                {"items", items}});
    }
    QJsonArray hero;
    for (int i = 0; i < 8; ++i)
        hero.append(item(5000 + i, -1));
    const QJsonObject data{{"hero", hero}, {"film_of_the_day", item(9000, -1)}, {"rows", rows}};
    return QJsonDocument(data).toJson(QJsonDocument::Compact);
}

// Takes its own copy, so sorting leaves the caller's samples in order. Needs at least one value;
// with an even count it returns the upper of the two middle ones, so 500 samples give index 250.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Appends n timings in microseconds to times. The coroutine holds only a reference and pointers,
// so the caller must keep their targets alive until it finishes, which waitFor in main ensures.
QCoro::Task<void> cachedReads(Api &api, int n, std::vector<double> *times, qint64 *sink)
{
    for (int i = 0; i < n; ++i) {
        QElapsedTimer t;
        t.start();
        const J data = co_await api.get(QStringLiteral("home"));
        // The time is taken before the rows are counted, so that conversion stays out of the
        // figure.
        times->push_back(t.nsecsElapsed() / 1000.0);
        *sink += data["rows"].raw().toArray().size();
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("BrinvaleBench"));
    QTemporaryDir home;
    // Set before the Api is made, so paths Qt derives from these variables fall inside the
    // temporary folder, which is removed when main returns.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home.path() + QStringLiteral("/cache")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + QStringLiteral("/config")));

    // Nothing listens there: the one background refresh the first read starts fails quietly,
    // and the fixed clock keeps the throttle from starting another.
    Api api(QStringLiteral("localhost:1"));
    const QDateTime fixed = QDateTime::currentDateTimeUtc();
    api.setClock([fixed] { return fixed; });

    const QByteArray body = homeAnswer();
    const QString file = api.cacheURL(QStringLiteral("home"), {});
    Api::writeCache(file, *J::parse(body));
    std::printf("home answer: %.1f KB at %s\n", QFile(file).size() / 1024.0, qPrintable(file));

    // The two kinds of read alternate in blocks of 25, so a slow spell of the machine touches
    // both. Each ends with 20 * 25 = 500 samples.
    const int rounds = 20;
    const int perRound = 25;
    std::vector<double> cached;
    std::vector<double> bare;
    qint64 sink = 0;
    QCoro::waitFor(cachedReads(api, 5, &cached, &sink));  // warm-up
    // Drops the warm-up timings, though their rows stay counted in sink.
    cached.clear();
    for (int r = 0; r < rounds; ++r) {
        QCoro::waitFor(cachedReads(api, perRound, &cached, &sink));
        for (int i = 0; i < perRound; ++i) {
            QElapsedTimer t;
            t.start();
            QFile f(file);
            f.open(QIODevice::ReadOnly);
            const QJsonDocument doc = QJsonDocument::fromJson(f.readAll());
            bare.push_back(t.nsecsElapsed() / 1000.0);
            // Using each parsed result keeps the work from being optimised away. With 20 rows per
            // read, 5 + 500 + 500 reads bring sink to 20100.
            sink += doc.object().value(QStringLiteral("rows")).toArray().size();
        }
    }
    const double c = median(cached);
    const double b = median(bare);
    std::printf("cache-first Api::get(\"home\"): %.1f us per read (median of %zu)\n", c, cached.size());
    std::printf("bare file read + QJsonDocument::fromJson: %.1f us per read (median of %zu)\n", b, bare.size());
    std::printf("ratio: %.2fx (sink %lld)\n", c / b, static_cast<long long>(sink));
    return 0;
}
