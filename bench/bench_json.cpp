// Reads a realistic ~300 KB catalogue answer into J and then into Items, next to the
// bare parse of the same bytes. Prints figures; asserts nothing.
#include "Item.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cstdio>

// Grows the item array until its compact JSON passes 300 KB, then wraps it in the ok/data envelope
// that main's second measurement walks through.
static QByteArray catalogueAnswer()
{
    QJsonArray items;
    int id = 1;
    while (true) {
        // Fields vary with id so that the parsers meet mixed values: id 6 is a series, id 7 has a
        // null rating, and id 29 is rated 6.5 + 2.9 = 9.4.
        QJsonObject e{{"id", id}, {"title", QStringLiteral("Title number %1").arg(id)},
                      {"type", id % 3 ? "movie" : "series"},
                      {"description", QStringLiteral("A long synopsis of the title, about a family, a city and a secret that "
                                                     "nobody wanted to keep. Number %1.").arg(id)},
                      {"poster", QStringLiteral("https://localhost:47443/img/poster/%1.png").arg(id)},
                      {"backdrop", QStringLiteral("https://localhost:47443/img/backdrop/%1.png").arg(id)},
                      {"genres", "Drama, Crime, Thriller"}, {"year", 1990 + id % 35},
                      {"runtime", "2h 10m"}, {"rating", id % 7 ? QJsonValue(6.5 + (id % 30) / 10.0) : QJsonValue()},
                      {"rating_count", id * 13}, {"is_new", id % 5 == 0}, {"in_list", id % 4 == 0},
                      {"liked", false}};
        items.append(e);
        ++id;
        // Measuring the size serialises the whole array, so it is done only when id reaches a
        // multiple of 50; the first check sees 49 items.
        if (id % 50 == 0
            && QJsonDocument(QJsonObject{{"items", items}}).toJson(QJsonDocument::Compact).size() > 300 * 1024)
            break;
    }
    return QJsonDocument(QJsonObject{{"ok", true}, {"data", QJsonObject{{"items", items}, {"total", id}}}})
        .toJson(QJsonDocument::Compact);
}

// Times each call of f separately; runs must be at least 1, since the median is read without an
// empty check.
template<typename F>
static double medianMicros(F f, int runs = 60)
{
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        f();
        t.push_back(timer.nsecsElapsed() / 1000.0);
    }
    std::sort(t.begin(), t.end());
    // With 60 runs this is index 30, the upper of the two middle values; a few slow runs barely
    // move it.
    return t[t.size() / 2];
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QByteArray body = catalogueAnswer();
    // Both lambdas add to this and the exit status reads it, so the parsing results stay in use.
    size_t sink = 0;
    const double bare = medianMicros([&] {
        sink += QJsonDocument::fromJson(body).object().size();
    });
    // The parsed tree and the item list are destroyed inside the lambda, so freeing them is timed
    // too.
    const double ours = medianMicros([&] {
        const auto root = J::parse(body);
        sink += Item::list((*root)["data"]["items"]).size();
    });
    std::printf("catalogue answer: %lld bytes\n", static_cast<long long>(body.size()));
    std::printf("bare QJsonDocument::fromJson: %.0f us\n", bare);
    std::printf("J::parse + Item::list:        %.0f us (%.2fx, +%.0f%%)\n", ours, ours / bare,
                (ours / bare - 1.0) * 100.0);
    return sink == 0;
}
