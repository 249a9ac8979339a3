/*
 * Checks how JSON entries turn into Items and Episodes, and how those produce the short texts
 * shown to a user: meta line, subtitle, genres and progress labels. Parsing tests feed raw JSON
 * through J::parse into the from and list functions, while most label tests fill fields directly
 * so that only the formatting is under test. The label and genre cases are tables: a slot ending
 * in _data supplies rows, and the slot of the same name runs once per row. No state is shared
 * between slots, so each can run alone.
 */
#include "Item.h"

#include <QtTest>

#include <limits>

// The parse result is dereferenced without a check, so pass only text that is valid JSON.
static Item itemFrom(const QByteArray &json) { return Item::from(*J::parse(json)); }

// Qt Test finds the private slots through the meta-object, so a new test only has to be declared
// here. A _data slot is not run as a test itself.
class TestItem : public QObject
{
    Q_OBJECT
private slots:
    // Values arrive in loose types and must still convert: the id as a string, the year as a
    // number, the flags as 1 or "true". The missing type falls back to "movie", and a null rating
    // stays unset rather than becoming 0.
    void readsEntryWithDefaults()
    {
        const Item i = itemFrom(R"({"id":"7","title":"Dune","year":2021,"rating":null,
                                    "position_seconds":0,"in_list":1,"liked":"true"})");
        QCOMPARE(i.id, 7);
        QCOMPARE(i.name, QStringLiteral("Dune"));
        QCOMPARE(i.type, QStringLiteral("movie"));
        QCOMPARE(i.kindWord(), QStringLiteral("Movie"));
        QCOMPARE(i.year, QStringLiteral("2021"));
        QVERIFY(!i.rating.has_value());
        // Progress depends on position_seconds being present and not null, not on its value: 0
        // counts as progress, while null or a missing key does not.
        QVERIFY(i.hasProgress);
        QVERIFY(i.saved);
        QVERIFY(i.liked);
        QVERIFY(!itemFrom(R"({"id":1,"position_seconds":null})").hasProgress);
        QVERIFY(!itemFrom(R"({"id":1})").hasProgress);
    }

    void listDropsNonPositiveIds()
    {
        // Ids must be above zero, so 0 and -1 are dropped while 5 and 9 keep their order.
        const QList<Item> l = Item::list((*J::parse(R"({"a":[{"id":5},{"id":0},{"id":-1},{"id":9}]})"))["a"]);
        QCOMPARE(l.size(), 2);
        QCOMPARE(l[0].id, 5);
        QCOMPARE(l[1].id, 9);
        // A bare object is not treated as a list of one; it gives an empty list.
        QVERIFY(Item::list(*J::parse(R"({"id":5})")).isEmpty());
    }

    void identity()
    {
        // Equality ignores the name but includes episodeId: a and b match despite different names,
        // c differs by its episode alone. Equal items must also hash equally, or QHash and QSet
        // lookups would miss them.
        Item a, b, c;
        a.id = b.id = c.id = 5;
        a.name = QStringLiteral("A");
        b.name = QStringLiteral("B");
        c.episodeId = 3;
        QCOMPARE(a, b);
        QCOMPARE(qHash(a), qHash(b));
        QVERIFY(!(a == c));
        QVERIFY(Route::title(5) == Route::title(5));
        QVERIFY(!(Route::title(5) == Route::play({5, 0})));
        QVERIFY(Route::play({5, 2}) == Route::play({5, 2}));
        QVERIFY(qHash(Route::play({5, 2})) == qHash(Route::play({5, 2})));
        // Two default-constructed Persons must not end up with the same id.
        QVERIFY(Person().id != Person().id);
    }

    void metaLine_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("expected");
        // The meta line puts three spaces on each side of the dot; subtitle() uses one.
        const QString sep = QStringLiteral("   ·   ");
        QTest::newRow("full") << QByteArray(R"({"id":1,"rating":8.0,"year":"2021","type":"movie","genres":"Drama, Crime","runtime":"2h 10m"})")
                              << QStringList{"★ 8", "2021", "Movie", "Drama", "2h 10m"}.join(sep);
        // Absent parts vanish together with their separator, so no stray dots remain.
        QTest::newRow("no rating, year, runtime") << QByteArray(R"({"id":1,"genres":"Drama"})")
                                                  << QStringLiteral("Movie") + sep + QStringLiteral("Drama");
        // A rating of 0 is still shown; only an absent one is left out.
        QTest::newRow("rating 0") << QByteArray(R"({"id":1,"rating":0.0})") << QStringLiteral("★ 0") + sep + QStringLiteral("Movie");
        QTest::newRow("rating 10") << QByteArray(R"({"id":1,"rating":10})") << QStringLiteral("★ 10") + sep + QStringLiteral("Movie");
        QTest::newRow("rating 7.5") << QByteArray(R"({"id":1,"rating":"7.5"})") << QStringLiteral("★ 7.5") + sep + QStringLiteral("Movie");
        // Ratings are rounded to one decimal and a trailing zero is dropped: 7.96 becomes 8.0,
        // then "8".
        QTest::newRow("rating 7.96 rounds") << QByteArray(R"({"id":1,"rating":7.96})") << QStringLiteral("★ 8") + sep + QStringLiteral("Movie");
        QTest::newRow("series") << QByteArray(R"({"id":1,"type":"series","year":1999})")
                                << QStringLiteral("1999") + sep + QStringLiteral("Series");
    }
    void metaLine()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, expected);
        QCOMPARE(itemFrom(json).metaLine(), expected);
    }

    void genres_data()
    {
        QTest::addColumn<QString>("genres");
        QTest::addColumn<QString>("primary");
        QTest::addColumn<QStringList>("list");
        // The empty piece before the comma is skipped, so the primary genre is the next one,
        // trimmed.
        QTest::newRow("comma space crime") << QStringLiteral(", Crime") << QStringLiteral("Crime") << QStringList{"Crime"};
        QTest::newRow("empty") << QString() << QString() << QStringList{};
        QTest::newRow("two") << QStringLiteral("Drama,\tCrime ") << QStringLiteral("Drama") << QStringList{"Drama", "Crime"};
        // Here the first piece is a space, not empty, so it counts as the first and trims to
        // nothing. The primary genre is therefore empty, while the list drops the blank and keeps
        // Drama.
        QTest::newRow("blank first piece") << QStringLiteral(" ,Drama") << QString() << QStringList{"Drama"};
    }
    void genres()
    {
        QFETCH(QString, genres);
        QFETCH(QString, primary);
        QFETCH(QStringList, list);
        Item i;
        i.genres = genres;
        QCOMPARE(i.primaryGenre(), primary);
        QCOMPARE(i.genreList(), list);
    }

    void subtitleAndEpisodeLabel()
    {
        Item i;
        i.year = QStringLiteral("2020");
        i.type = QStringLiteral("series");
        QCOMPARE(i.subtitle(), QStringLiteral("2020 · Series"));
        i.year.clear();
        QCOMPARE(i.subtitle(), QStringLiteral("Series"));
        // With season and episode number left at their defaults there is no label.
        QCOMPARE(i.episodeLabel(), QString());
        i.season = 2;
        i.episodeNumber = 5;
        QCOMPARE(i.episodeLabel(), QStringLiteral("S2 · E5"));
    }

    void progressLabel_data()
    {
        QTest::addColumn<bool>("hasProgress");
        QTest::addColumn<qint64>("p");
        QTest::addColumn<qint64>("d");
        QTest::addColumn<QString>("expected");
        // Without progress the position is ignored and the label falls back to year and kind.
        QTest::newRow("no progress") << false << qint64(100) << qint64(200) << QStringLiteral("2021 · Movie");
        // With a duration of 0 the time left is unknown, so the label counts time watched.
        // Positions up to 1 give "Started"; above that, whole minutes with a minimum of 1, so 30
        // seconds gives 1 and 130 gives 2.
        QTest::newRow("d0 p0") << true << qint64(0) << qint64(0) << QStringLiteral("Started");
        QTest::newRow("d0 p1") << true << qint64(1) << qint64(0) << QStringLiteral("Started");
        QTest::newRow("d0 p2") << true << qint64(2) << qint64(0) << QStringLiteral("1 min watched");
        QTest::newRow("d0 p30") << true << qint64(30) << qint64(0) << QStringLiteral("1 min watched");
        QTest::newRow("d0 p130") << true << qint64(130) << qint64(0) << QStringLiteral("2 min watched");
        QTest::newRow("d3000 p2975") << true << qint64(2975) << qint64(3000) << QStringLiteral("Watched");
        // The boundary is 30 seconds left: 3000 - 2970 = 30 is "Watched", 31 is "Almost done", and
        // from 60 on minutes are shown, rounded down.
        QTest::newRow("d3000 p2970") << true << qint64(2970) << qint64(3000) << QStringLiteral("Watched");
        QTest::newRow("d3000 p2969") << true << qint64(2969) << qint64(3000) << QStringLiteral("Almost done");
        QTest::newRow("d3000 p2950") << true << qint64(2950) << qint64(3000) << QStringLiteral("Almost done");
        QTest::newRow("d3000 p2940") << true << qint64(2940) << qint64(3000) << QStringLiteral("1m left");
        QTest::newRow("d3000 p1000") << true << qint64(1000) << qint64(3000) << QStringLiteral("33m left");
        QTest::newRow("left 3599") << true << qint64(1) << qint64(3600) << QStringLiteral("59m left");
        QTest::newRow("d7200 p0") << true << qint64(0) << qint64(7200) << QStringLiteral("2h 0m left");
        QTest::newRow("d7300 p0") << true << qint64(0) << qint64(7300) << QStringLiteral("2h 1m left");
        // Nonsense positions and lengths from an answer: whatever they give, no overflow.
        constexpr qint64 lo = std::numeric_limits<qint64>::min(), hi = std::numeric_limits<qint64>::max();
        QTest::newRow("negative p") << true << qint64(-1) << qint64(100) << QStringLiteral("1m left");
        // The difference is 2^64 - 1 seconds, which doesn't fit in qint64 but does in quint64.
        // Divided by 3600 it leaves 15 seconds, hence 0m.
        QTest::newRow("min p, max d") << true << lo << hi << QStringLiteral("5124095576030431h 0m left");
        QTest::newRow("min p, d1") << true << lo << qint64(1) << QStringLiteral("2562047788015215h 30m left");
        QTest::newRow("near-min p, d3600") << true << lo + 1 << qint64(3600) << QStringLiteral("2562047788015216h 30m left");
        QTest::newRow("p0, max d") << true << qint64(0) << hi << QStringLiteral("2562047788015215h 30m left");
        // Shows that the limit is absolute: as a share of the duration this position is
        // practically the end, yet 31 seconds left is not "Watched".
        QTest::newRow("max d, 31 left") << true << hi - 31 << hi << QStringLiteral("Almost done");
        QTest::newRow("max d, at the end") << true << hi << hi << QStringLiteral("Watched");
        // A negative duration is handled like 0, so this row and the next take the time-watched
        // path.
        QTest::newRow("min d, min p") << true << lo << lo << QStringLiteral("Started");
        QTest::newRow("min d, max p") << true << hi << lo << QStringLiteral("153722867280912930 min watched");
    }
    void progressLabel()
    {
        QFETCH(bool, hasProgress);
        QFETCH(qint64, p);
        QFETCH(qint64, d);
        QFETCH(QString, expected);
        Item i;
        // Needed by the "no progress" row, whose fallback text includes the year.
        i.year = QStringLiteral("2021");
        i.hasProgress = hasProgress;
        i.position = p;
        i.duration = d;
        QCOMPARE(i.progressLabel(), expected);
    }

    void episodeProgressLabel_data()
    {
        QTest::addColumn<bool>("watched");
        QTest::addColumn<qint64>("p");
        QTest::addColumn<qint64>("d");
        QTest::addColumn<QString>("expected");
        QTest::newRow("p10 d0") << false << qint64(10) << qint64(0) << QStringLiteral("Started");
        QTest::newRow("p300 d1500") << false << qint64(300) << qint64(1500) << QStringLiteral("20m left");
        // Unlike an Item, an Episode is "Watched" only by its flag: 10 seconds left still gives
        // "1m left", and a position past the end is held at that same minimum.
        QTest::newRow("p1490 d1500") << false << qint64(1490) << qint64(1500) << QStringLiteral("1m left");
        QTest::newRow("past the end") << false << qint64(1600) << qint64(1500) << QStringLiteral("1m left");
        QTest::newRow("p0") << false << qint64(0) << qint64(1500) << QString();
        QTest::newRow("p0 watched") << true << qint64(0) << qint64(1500) << QStringLiteral("Watched");
        // 7200 seconds left stays 120 minutes instead of becoming 2h 0m.
        QTest::newRow("no hours form") << false << qint64(100) << qint64(7300) << QStringLiteral("120m left");
    }
    void episodeProgressLabel()
    {
        QFETCH(bool, watched);
        QFETCH(qint64, p);
        QFETCH(qint64, d);
        QFETCH(QString, expected);
        Episode e;
        e.watched = watched;
        e.position = p;
        e.duration = d;
        QCOMPARE(e.progressLabel(), expected);
    }

    void episodeFromEntry()
    {
        // The episode number may be a string and the watched flag a number, as with Item entries.
        const Episode e = Episode::from(*J::parse(R"({"id":3,"season":1,"episode":"4","name":"Pilot","watched":1})"));
        QCOMPARE(e.id, 3);
        QCOMPARE(e.number, 4);
        QCOMPARE(e.name, QStringLiteral("Pilot"));
        QVERIFY(e.watched);
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc include after it is
// required because a Q_OBJECT class is defined in this .cpp rather than in a header.
QTEST_GUILESS_MAIN(TestItem)
#include "tst_item.moc"
