#include "ApiTestSupport.h"
#include "BrowseModel.h"
#include "CachePaths.h"
#include "PickerState.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

// The grids' rules against the stand-in: generations, fields, prefetch, debounce, reset
// order, filters and the texts of the header and the picker.
class TestBrowseModel : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    StandinFixture m_standin;
    std::unique_ptr<Api> m_api;

    std::unique_ptr<BrowseModel> make(Tab tab)
    {
        auto m = std::make_unique<BrowseModel>();
        m->setApi(m_api.get());
        // The tab travels as a plain int and is cast back where a test needs the enum.
        m->setTab(int(tab));
        // Set before the model is first shown, so that no search starts from real time. Only
        // advance() makes the delay pass.
        m->debounceTimer()->setManual(true);
        return m;
    }

    // A catalogue answer of n entries with ids from `first`.
    static QJsonObject page(int n, bool hasMore, qint64 total, int first = 1)
    {
        // The total is independent of n, so a test can announce more titles than the page brings.
        // Callers add keys to the returned object: delay_ms holds the answer back, times serves it
        // to several requests.
        QJsonArray items;
        for (int i = 0; i < n; ++i)
            items.append(QJsonObject{{"id", first + i}, {"title", QStringLiteral("Title %1").arg(first + i)}});
        const QJsonObject body{{"ok", true},
                               {"data", QJsonObject{{"items", items}, {"total", total}, {"has_more", hasMore}}}};
        return {{"body", QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact))}};
    }

    // Until the loads started so far (the showing's first page included) have ended.
    static void settle(BrowseModel &m)
    {
        // Loads are started from the event loop, so right after show() or a filter change
        // loading() can still be false. Running the pending events first keeps the wait from
        // ending before the load has begun; the generation check does the same for the very first
        // load.
        QCoreApplication::processEvents();
        QTRY_VERIFY(m.generation() > 0 && !m.loading());
    }

    static QStringList ids(BrowseModel &m)
    {
        QStringList out;
        for (const Item &i : m.items()->items())
            out.append(QString::number(i.id));
        return out;
    }

private slots:
    void initTestCase() { QVERIFY(startIsolated(m_home, m_standin)); }

    void init()
    {
        // Both steps are needed for exact counts: the reset empties the log and drops leftover
        // scripts' effect on the next test, and removing the folder keeps a read from being
        // answered from disk without reaching the service.
        QVERIFY(m_standin.reset());
        QDir(CachePaths::apiDirectory()).removeRecursively();
        m_api = std::make_unique<Api>(m_standin.host());
    }

    // An answer of an older load changes nothing, its total included.
    void olderPageAfterFilterChangeIsIgnored()
    {
        auto m = make(Tab::Movies);
        m->show();
        settle(*m);
        QCOMPARE(m->page(), 1);
        const qint64 firstTotal = m->total();
        // A page holds 24 titles, so there must be more than that for a second page to exist.
        QVERIFY(firstTotal > 24);

        // The ids from 9001 and the total of 999 are markers: if either turns up later, it can
        // only have come from this late answer.
        QJsonObject slow = page(3, true, 999, 9001);
        slow.insert("delay_ms", 400);
        QVERIFY(m_standin.script("catalog", slow));
        QSignalSpy finished(m.get(), &BrowseModel::loadFinished);
        // What the grid holds right after each load ends.
        QList<QStringList> shownAfter;
        QList<qint64> totalAfter;
        // Takes a snapshot inside the signal, because by the time the test looks again the state
        // right after the first load could have been changed by the second.
        connect(m.get(), &BrowseModel::loadFinished, this, [&] {
            shownAfter.append(ids(*m));
            totalAfter.append(m->total());
        });
        m->loadMoreIfNeeded(m->items()->count() - 1);
        // The slow answer must be taken by page 2 before the genre changes. Otherwise the new
        // first page could pick it up and the order under test would be reversed.
        QTRY_COMPARE(m_standin.count("catalog"), 2);  // the slow page 2 is under way

        m->setGenre(QStringLiteral("Drama"));
        // Cleared at once; the page number stays until the new first page arrives.
        QCoreApplication::processEvents();
        QCOMPARE(m->items()->count(), 0);
        QCOMPARE(m->total(), 0);
        QCOMPARE(m->page(), 1);
        // No cards and an open load: this is when placeholders stand in for the grid.
        QVERIFY(m->showSkeletons());
        QTRY_COMPARE(finished.size(), 2);
        QCOMPARE(finished.at(0).at(1).toBool(), true);   // the new first page
        QCOMPARE(finished.at(1).at(1).toBool(), false);  // the old page 2, dropped
        QVERIFY(!shownAfter.at(0).isEmpty());
        QVERIFY(totalAfter.at(0) != 999);
        // The old page's arrival left the grid as the new first page made it.
        QCOMPARE(shownAfter.at(1), shownAfter.at(0));
        // Equal totals before and after the late answer show that dropping it covers the count in
        // the header and not only the cards.
        QCOMPARE(totalAfter.at(1), totalAfter.at(0));
        QVERIFY(!ids(*m).contains("9001"));
    }

    // Several cards coming into view together start several page-2 loads; page 2 lands once.
    void pageTwoLoadsTogetherAppendOnce()
    {
        QVERIFY(m_standin.script("catalog", page(4, true, 8)));
        auto m = make(Tab::Movies);
        m->show();
        settle(*m);
        QCOMPARE(m->items()->count(), 4);
        // Ids 5 to 8, served four times, because each of the four loads below sends its own
        // request.
        QVERIFY(m_standin.script("catalog", [] { auto p = page(4, false, 8, 5); p.insert("times", 4); return p; }()));
        QSignalSpy finished(m.get(), &BrowseModel::loadFinished);
        // All four cards are among the last six, and no events run between the calls. None of them
        // is therefore turned down for a load under way, as happens in the busy row of prefetch().
        for (int i = 0; i < 4; ++i)
            m->loadMoreIfNeeded(i);
        QTRY_COMPARE(finished.size(), 4);
        // One first page and four reads of page 2. All four end, but only one is appended;
        // otherwise the ids 5 to 8 would repeat.
        QCOMPARE(m_standin.count("catalog"), 5);
        QCOMPARE(ids(*m), (QStringList{"1", "2", "3", "4", "5", "6", "7", "8"}));
        QCOMPARE(m->page(), 2);
        QVERIFY(!m->hasMore());
    }

    // Cards of the old list that come into view as a filter changes ask for their next page;
    // that ask never reads a later page of the new list in place of its first.
    void prefetchAskedAsTheFilterChangesIsDropped()
    {
        auto m = make(Tab::Movies);
        m->show();
        settle(*m);
        QVERIFY(m->hasMore());
        m->setGenre(QStringLiteral("Drama"));
        // Called with no events in between, so the ask falls in the same turn as the genre change,
        // before the new first page has been read.
        m->loadMoreIfNeeded(m->items()->count() - 1);
        // Gives a wrongly started read time to reach the service, so that the count at the end
        // would show it.
        QTest::qWait(50);
        settle(*m);
        QCOMPARE(m->page(), 1);
        QCOMPARE(m->items()->count(), 24);
        QVERIFY(m->hasMore());
        // The first page before the genre change and the first page after it, with no read of page
        // 2.
        QCOMPARE(m_standin.count("catalog"), 2);
    }

    // Shown again after a pushed page is popped: the cards stay while the first page is read
    // again, and the later pages stay with them, so the grid keeps its place.
    void showingAgainKeepsTheShownCards()
    {
        QVERIFY(m_standin.script("catalog", page(4, true, 8)));
        auto m = make(Tab::Movies);
        m->show();
        settle(*m);
        QVERIFY(m_standin.script("catalog", page(4, false, 8, 5)));
        m->loadMoreIfNeeded(3);
        QTRY_COMPARE(m->items()->count(), 8);
        const QStringList shown = ids(*m);
        m->hide();
        // Served twice: once for the read that showing again starts and once for the read after
        // the sort changes.
        QVERIFY(m_standin.script("catalog", [] { auto p = page(4, true, 8); p.insert("times", 2); return p; }()));
        QSignalSpy finished(m.get(), &BrowseModel::loadFinished);
        m->show();
        // Compared before any event runs, so the cards are never taken away, not even for a
        // moment.
        QCOMPARE(ids(*m), shown);
        QVERIFY(!m->showSkeletons());
        QVERIFY(!m->showBottomLoader());
        // The finished load is required as well, since loading() alone could be false before the
        // new read has started.
        QTRY_VERIFY(finished.size() > 0 && !m->loading());
        QCOMPARE(ids(*m), shown);
        // The answer read again says that more pages follow, but that is true of page 1 only. With
        // page 2 kept in the grid, its page number and its end of the list have to stay too;
        // otherwise the next prefetch would ask for page 2 again.
        QCOMPARE(m->page(), 2);
        QVERIFY(!m->hasMore());
        // A filter change still starts from an empty grid.
        m->setSort(QStringLiteral("rating"));
        QTRY_VERIFY(m->items()->count() == 0 && m->showSkeletons());
    }

    void failureOfNewestLoadShowsError()
    {
        auto m = make(Tab::Series);
        m->show();
        settle(*m);
        const int loaded = m->items()->count();
        // Scripted once, so the retry further down gets a normal answer. The text in the body is
        // what the user must see, even though the status is 500.
        QVERIFY(m_standin.script("catalog", {{"status", 500}, {"body", "{\"ok\":false,\"error\":\"Down for now.\"}"}}));
        m->loadMoreIfNeeded(loaded - 1);
        QTRY_VERIFY(m->hasError());
        QCOMPARE(m->error(), QStringLiteral("Down for now."));
        // A failed page costs none of the cards already shown.
        QCOMPARE(m->items()->count(), loaded);
        QVERIFY(!m->loading());
        m->retry();
        QCoreApplication::processEvents();
        QVERIFY(!m->hasError());
        settle(*m);
        // The page that failed was 2, yet the number ends at 1: retry() starts over from the first
        // page.
        QCOMPARE(m->page(), 1);
    }

    void fields_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("q");
        QTest::addColumn<QString>("type");
        QTest::newRow("movies, nothing typed") << int(Tab::Movies) << "" << "" << "movie";
        QTest::newRow("series") << int(Tab::Series) << "" << "" << "series";
        QTest::newRow("spaces around a word") << int(Tab::Search) << "  harbor  " << "harbor" << "";
        QTest::newRow("tabs") << int(Tab::Search) << "\tharbor\t" << "harbor" << "";
        // A no-break space in front, an ideographic space and a thin space behind; all of them are
        // trimmed.
        QTest::newRow("unicode spaces") << int(Tab::Search) << QString::fromUtf8("\u00A0harbor\u3000\u2009")
                                        << "harbor" << "";
        QTest::newRow("inner spaces stay") << int(Tab::Search) << " the harbor " << "the harbor" << "";
        // A line break is not trimmed, and it also shields the blank before it, so the query goes
        // out unchanged.
        QTest::newRow("line breaks stay") << int(Tab::Search) << "\nharbor \n" << "\nharbor \n" << "";
        QTest::newRow("only blanks") << int(Tab::Search) << " \t " << "" << "";
    }
    void fields()
    {
        QFETCH(int, tab);
        QFETCH(QString, query);
        QFETCH(QString, q);
        QFETCH(QString, type);
        auto m = make(Tab(tab));
        m->setQuery(query);
        // The fields can be worked out without showing the model, so no request is made here. Any
        // page number may be asked for, whatever page is loaded.
        const Fields f = m->catalogFields(3);
        // An empty filter is still present as a key with an empty value. The expected names are in
        // alphabetical order, as keys() returns them.
        QCOMPARE(f.keys(), (QStringList{"genre", "page", "q", "sort", "type", "year"}));
        QCOMPARE(f.value("page"), QStringLiteral("3"));
        QCOMPARE(f.value("q"), q);
        QCOMPARE(f.value("type"), type);
        QCOMPARE(f.value("sort"), QStringLiteral("latest"));
        QCOMPARE(f.value("genre"), QString());
    }

    // Every read carries all six fields, the empty ones included.
    void sixFieldsReachTheService()
    {
        auto m = make(Tab::Search);
        m->show();
        settle(*m);
        const QJsonArray log = m_standin.log();
        QJsonObject read;
        // The last catalog entry in the log wins. Its query also holds the action name, so seven
        // keys are expected where catalogFields() has six.
        for (const auto &e : log)
            if (e.toObject().value("action").toString() == "catalog")
                read = e.toObject().value("query").toObject();
        QCOMPARE(read.keys(), (QStringList{"action", "genre", "page", "q", "sort", "type", "year"}));
        QCOMPARE(read.value("type").toString(), QString());
        // Search asks for the filters of "all".
        for (const auto &e : log)
            if (e.toObject().value("action").toString() == "filters")
                QCOMPARE(e.toObject().value("query").toObject().value("type").toString(), QStringLiteral("all"));
        // The loop above would pass with no filters request in the log; the loaded genres show
        // that there was one.
        QVERIFY(!m->genres().isEmpty());
        QVERIFY(m->searchFocused());
    }

    void prefetch_data()
    {
        QTest::addColumn<int>("loaded");
        QTest::addColumn<bool>("hasMore");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<int>("position");
        QTest::addColumn<bool>("asks");
        // The limit is the loaded count less six: with 24 cards 24 - 6 = 18, so position 17 does
        // not ask and 18 does.
        QTest::newRow("before the last six") << 24 << true << false << 17 << false;
        QTest::newRow("first of the last six") << 24 << true << false << 18 << true;
        QTest::newRow("last card") << 24 << true << false << 23 << true;
        QTest::newRow("no more pages") << 24 << false << false << 23 << false;
        QTest::newRow("a load under way") << 24 << true << true << 23 << false;
        // 4 - 6 is below zero, so with fewer than six cards even position 0 asks. The empty page
        // in the next row follows the same rule.
        QTest::newRow("four cards: the first qualifies") << 4 << true << false << 0 << true;
        QTest::newRow("empty page") << 0 << true << false << 0 << true;
    }
    void prefetch()
    {
        QFETCH(int, loaded);
        QFETCH(bool, hasMore);
        QFETCH(bool, busy);
        QFETCH(int, position);
        QFETCH(bool, asks);
        QVERIFY(m_standin.script("catalog", page(loaded, hasMore, 100)));
        auto m = make(Tab::Movies);
        m->show();
        settle(*m);
        QCOMPARE(m->items()->count(), loaded);
        if (busy) {
            // Held for 300 ms so that this load is still open when the position is reported.
            QVERIFY(m_standin.script("catalog", [] { auto p = page(1, false, 100, 500); p.insert("delay_ms", 300); return p; }()));
            m->load(2);
            QVERIFY(m->loading());
        }
        // Each load that starts raises the generation, so comparing it tells whether the call
        // asked for a page, without waiting for an answer.
        const qint64 before = m->generation();
        m->loadMoreIfNeeded(position);
        QCoreApplication::processEvents();
        QCOMPARE(m->generation() > before, asks);
        if (asks)
            QCOMPARE(m->catalogFields(m->page() + 1).value("page"), QStringLiteral("2"));
        // Lets the load that was started come to its end before the model is destroyed.
        settle(*m);
    }

    // The view tells how far it lays out cards; a move that brings cards among the last six
    // asks for the next page, whether the view makes those cards or reuses old ones.
    void viewEndPrefetch_data()
    {
        QTest::addColumn<bool>("hasMore");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<bool>("asks");
        // Only cards newly reached count, that is from + 1 up to to. With 24 titles the last six
        // are 18 to 23: going from -1 to 17 stops short, while 11 to 18 takes in card 18.
        QTest::newRow("stops before the last six") << true << -1 << 17 << false;
        QTest::newRow("reaches the last six") << true << 11 << 18 << true;
        QTest::newRow("reaches past the last title") << true << -1 << 40 << true;
        // Moving from 30 to 40 brings in positions 31 to 40, where there are no titles, so nothing
        // is asked. Reaching the end was already reported when the view got to 30.
        QTest::newRow("already past the last title") << true << 30 << 40 << false;
        // Moving up reaches no new card, although position 20 is itself among the last six.
        QTest::newRow("moves back up") << true << 23 << 20 << false;
        QTest::newRow("no more pages") << false << 11 << 23 << false;
    }
    void viewEndPrefetch()
    {
        QFETCH(bool, hasMore);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(bool, asks);
        QVERIFY(m_standin.script("catalog", page(24, hasMore, 100)));
        auto m = make(Tab::Movies);
        m->show();
        settle(*m);
        QCOMPARE(m->items()->count(), 24);
        // Where the view was; a read that reaching there started fails, as a lost connection would.
        QVERIFY(m_standin.script("catalog", {{"status", 500}, {"body", "{\"ok\":false,\"error\":\"Down.\"}"}}));
        // For 23 and 30 this already asks for page 2 and uses up the scripted failure, which
        // leaves 24 titles and the same last six. For -1 and 11 nothing is asked, and the failure
        // goes to the read that the second move may start.
        m->setViewEnd(from);
        settle(*m);
        QCOMPARE(m->items()->count(), 24);
        const qint64 before = m->generation();
        m->setViewEnd(to);
        QCOMPARE(m->viewEnd(), to);
        QCoreApplication::processEvents();
        QCOMPARE(m->generation() > before, asks);
        settle(*m);
    }

    // Titles that arrive inside the laid-out area get cards at once: among the last six they
    // ask for the page after them, with no move of the view.
    void arrivingTitlesInViewPrefetch_data()
    {
        QTest::addColumn<int>("viewEnd");
        QTest::addColumn<int>("pagesRead");
        // Page 2 brings the titles at 24 to 47, so its last six are 42 to 47. A view ending at 60
        // or 42 already covers some of them and page 3 is read; one ending at 41 covers none, and
        // reading stops at two pages.
        QTest::newRow("page 2 ends inside the view") << 60 << 3;
        QTest::newRow("the view ends at page 2's last six") << 42 << 3;
        QTest::newRow("the view ends before them") << 41 << 2;
    }
    void arrivingTitlesInViewPrefetch()
    {
        QFETCH(int, viewEnd);
        QFETCH(int, pagesRead);
        QVERIFY(m_standin.script("catalog", page(24, true, 100)));
        auto m = make(Tab::Movies);
        m->show();
        settle(*m);
        QVERIFY(m_standin.script("catalog", page(24, true, 100, 25)));
        // The first page was read while the view reached nothing; now it reaches past it.
        m->setViewEnd(viewEnd);
        // At least 48 and not exactly, because page 3 may have arrived by the time this is
        // checked.
        QTRY_VERIFY(m->items()->count() >= 48);
        // Leaves time for one more read to be logged, so that the count below would catch a page
        // too many.
        QTest::qWait(50);
        settle(*m);
        QCOMPARE(m_standin.count("catalog"), pagesRead);
    }

    void debounce_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QList<int>>("gaps");  // ms before each key
        QTest::addColumn<int>("reads");
        QTest::addColumn<QString>("lastQ");
        // Each key starts the 350 ms anew. The gaps of 120 and 340 are both shorter, so only the
        // pause after the last key sends, once, with the full text.
        QTest::newRow("three keys under 350 ms") << int(Tab::Search) << QList<int>{0, 120, 340} << 1 << "abc";
        // A gap of exactly 350 ms is enough, so "a", "ab" and "abc" each go out.
        QTest::newRow("each key after a pause") << int(Tab::Search) << QList<int>{0, 350, 350} << 3 << "abc";
        // The gap of 400 ms sends "ab", and the final pause sends "abc": two reads.
        QTest::newRow("a pause after two keys") << int(Tab::Search) << QList<int>{0, 100, 400} << 2 << "abc";
        QTest::newRow("movies never search") << int(Tab::Movies) << QList<int>{0, 100, 100} << 0 << "";
    }
    void debounce()
    {
        QFETCH(int, tab);
        QFETCH(QList<int>, gaps);
        QFETCH(int, reads);
        QFETCH(QString, lastQ);
        auto m = make(Tab(tab));
        m->show();
        settle(*m);
        // The showing itself runs the debounced search once (Search only).
        m->debounceTimer()->advance(350);
        settle(*m);
        QStringList sent;
        connect(m.get(), &BrowseModel::catalogRequested, this,
                [&](const Fields &f) { sent.append(f.value("q")); });
        const QString keys = QStringLiteral("abc");
        for (int i = 0; i < gaps.size(); ++i) {
            // The time passes before the key is typed, since a gap is the pause in front of its
            // key. A due search therefore still sends the previous text.
            m->debounceTimer()->advance(gaps.at(i));
            m->setQuery(keys.left(i + 1));
        }
        m->debounceTimer()->advance(350);
        // Checked with no event processing after advance(), so a due search must be requested
        // during that call.
        QCOMPARE(sent.size(), reads);
        if (reads)
            QCOMPARE(sent.last(), lastQ);
        settle(*m);
    }

    void resetOrder_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("genre");
        QTest::addColumn<QString>("year");
        QTest::addColumn<QString>("sort");
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("reads");  // first-page reads, the debounced one included
        // One read for each filter that actually changes: genre and sort make two. Values already
        // at their default, as in the third row, start none.
        QTest::newRow("genre and sort") << int(Tab::Movies) << "Drama" << "" << "rating" << "" << 2;
        QTest::newRow("all three") << int(Tab::Movies) << "Drama" << "2001" << "az" << "" << 3;
        QTest::newRow("nothing chosen") << int(Tab::Series) << "" << "" << "latest" << "" << 0;
        // The year is read at once and the query only after the delay, which makes two.
        QTest::newRow("search query and year") << int(Tab::Search) << "" << "2001" << "latest" << "x" << 2;
    }
    void resetOrder()
    {
        QFETCH(int, tab);
        QFETCH(QString, genre);
        QFETCH(QString, year);
        QFETCH(QString, sort);
        QFETCH(QString, query);
        QFETCH(int, reads);
        auto m = make(Tab(tab));
        m->show();
        settle(*m);
        m->debounceTimer()->advance(350);
        m->setGenre(genre);
        m->setYear(year);
        m->setSort(sort);
        m->setQuery(query);
        // Lets the reads caused by the setup end here, so that only those of resetFilters() are
        // recorded.
        m->debounceTimer()->advance(350);
        settle(*m);

        QList<Fields> sent;
        connect(m.get(), &BrowseModel::catalogRequested, this, [&](const Fields &f) { sent.append(f); });
        QSignalSpy finished(m.get(), &BrowseModel::loadFinished);
        m->resetFilters();
        // Runs the reads waiting in the event loop first; the advance after it then releases the
        // delayed search. This order makes the search the last read.
        QCoreApplication::processEvents();
        m->debounceTimer()->advance(350);
        QCOMPARE(sent.size(), reads);
        // Every read runs after all four assignments, so each asks for the reset filters.
        for (const Fields &f : sent) {
            QCOMPARE(f.value("genre"), QString());
            QCOMPARE(f.value("year"), QString());
            QCOMPARE(f.value("sort"), QStringLiteral("latest"));
            QCOMPARE(f.value("q"), QString());
            QCOMPARE(f.value("page"), QStringLiteral("1"));
        }
        QTRY_COMPARE(finished.size(), reads);
        // The read started last is applied (earlier ones only if they ended before it started).
        if (reads) {
            bool lastApplied = false;
            // Looks up the end of the newest load by its generation, because answers can arrive in
            // a different order than the reads were started.
            for (int i = 0; i < finished.size(); ++i)
                if (finished.at(i).at(0).toLongLong() == m->generation())
                    lastApplied = finished.at(i).at(1).toBool();
            QVERIFY(lastApplied);
        }
    }

    void filtersOncePerScreen()
    {
        // One answer covers three cases: no genres, a blank year that must be left out, and counts
        // sent as an array, which are treated as absent.
        QVERIFY(m_standin.script("filters", {{"body", "{\"ok\":true,\"data\":{\"genres\":[],\"years\":[\"2001\",\"\"],\"genre_counts\":[1]}}"}}));
        auto m = make(Tab::Movies);
        QCoro::waitFor(m->start());
        QVERIFY(m->genres().isEmpty());
        QCOMPARE(m->years(), QStringList{"2001"});
        QVERIFY(!m->genreCounts().has_value());
        // The variant form has to be null for absent counts, not an empty map. For the picker an
        // empty map would mean that each value has 0 titles and is disabled.
        QVERIFY(m->genreCountsVariant().isNull());
        // No genres: asked again at the next start (past the cached answer); then never again.
        QDir(CachePaths::apiDirectory()).removeRecursively();
        QCoro::waitFor(m->start());
        QVERIFY(!m->genres().isEmpty());
        QVERIFY(m->genreCounts().has_value());
        QCOMPARE(m_standin.count("filters"), 2);
        // Genres are loaded now, so a third start sends nothing and the count stays at 2.
        QCoro::waitFor(m->start());
        QCOMPARE(m_standin.count("filters"), 2);
        // Some genres have no series: they are offered with 0.
        auto series = make(Tab::Series);
        QCoro::waitFor(series->start());
        QVERIFY(std::any_of(series->genreCounts()->cbegin(), series->genreCounts()->cend(),
                            [](qint64 c) { return c == 0; }));
    }

    void counts_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("key");
        QTest::addColumn<qint64>("value");
        QTest::newRow("object") << QByteArray(R"({"c":{"Drama":12,"Horror":0}})") << true << "Drama" << qint64(12);
        QTest::newRow("zero") << QByteArray(R"({"c":{"Drama":12,"Horror":0}})") << true << "Horror" << qint64(0);
        // The service may send a number as text; "7" must come out as 7.
        QTest::newRow("text number") << QByteArray(R"({"c":{"2001":"7"}})") << true << "2001" << qint64(7);
        // An array, a missing key and null all give no counts at all, which is different from
        // counts of zero.
        QTest::newRow("array") << QByteArray(R"({"c":[1,2]})") << false << "" << qint64(0);
        QTest::newRow("missing") << QByteArray(R"({})") << false << "" << qint64(0);
        QTest::newRow("null") << QByteArray(R"({"c":null})") << false << "" << qint64(0);
    }
    void counts()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, present);
        QFETCH(QString, key);
        QFETCH(qint64, value);
        const auto c = BrowseModel::counts((*J::parse(json))["c"]);
        QCOMPARE(c.has_value(), present);
        // The fallback of -1 keeps a missing key from passing as the 0 expected in the "zero" row.
        if (present)
            QCOMPARE(c->value(key, -1), value);
    }

    void countText_data()
    {
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("text");
        // Fixed locales make the separators independent of the machine: 1234 is 1,234 in one and
        // 1.234 in the other.
        const QLocale en(QLocale::English, QLocale::UnitedStates);
        const QLocale de(QLocale::German, QLocale::Germany);
        // Zero and negative totals give no text at all, so the header stays blank instead of
        // saying "0 titles".
        QTest::newRow("0") << qint64(0) << en << "";
        QTest::newRow("negative") << qint64(-3) << en << "";
        QTest::newRow("1") << qint64(1) << en << "1 title";
        QTest::newRow("2") << qint64(2) << en << "2 titles";
        QTest::newRow("1234 en") << qint64(1234) << en << "1,234 titles";
        QTest::newRow("1234 de") << qint64(1234) << de << "1.234 titles";
        QTest::newRow("1000000 en") << qint64(1000000) << en << "1,000,000 titles";
    }
    void countText()
    {
        QFETCH(qint64, total);
        QFETCH(QLocale, locale);
        QFETCH(QString, text);
        QCOMPARE(BrowseModel::countText(total, locale), text);
    }

    void emptyTexts()
    {
        auto m = make(Tab::Search);
        QCOMPARE(m->emptyTitle(), QStringLiteral("NO TITLES MATCH THESE FILTERS"));
        QCOMPARE(m->emptyMessage(), QStringLiteral("Pick another genre or year above, or reset the filters."));
        m->setQuery(QStringLiteral("  zz top "));
        // The title quotes the query as typed, in capitals and with its outer blanks, although the
        // read sends it trimmed. It changes at once, without waiting for the debounce.
        QCOMPARE(m->emptyTitle(), QString::fromUtf8("NO RESULTS FOR \u201C  ZZ TOP \u201D"));
        QCOMPARE(m->emptyMessage(), QStringLiteral("Try a shorter search, or change the genre or year above."));
    }

    void pickerCountText_data()
    {
        QTest::addColumn<qint64>("n");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << "0";
        QTest::newRow("negative") << qint64(-12) << "-12";
        QTest::newRow("999") << qint64(999) << "999";
        QTest::newRow("1000") << qint64(1000) << "1k";
        // From 1000 on the number is divided by 1000 and printed with one decimal, and a decimal
        // of 0 is dropped: 1.049 prints as 1.0 and becomes 1k.
        QTest::newRow("1049") << qint64(1049) << "1k";
        QTest::newRow("1500") << qint64(1500) << "1.5k";
        QTest::newRow("2345") << qint64(2345) << "2.3k";
        // The rounding comes before the decimal is dropped: 9.999 prints as 10.0, so the text is
        // 10k.
        QTest::newRow("9999") << qint64(9999) << "10k";
        QTest::newRow("10000") << qint64(10000) << "10k";
        QTest::newRow("12345") << qint64(12345) << "12.3k";
        // Halves follow the formatted print of the binary value: 1.25 and 2.25 are exact and
        // round to even; 9.95 is stored a little below and rounds down, 1.35 a little above.
        QTest::newRow("1250") << qint64(1250) << "1.2k";
        QTest::newRow("2250") << qint64(2250) << "2.2k";
        // Another exact half; rounding to even takes 3.75 up to 3.8, where 2.25 above went down to
        // 2.2.
        QTest::newRow("3750") << qint64(3750) << "3.8k";
        QTest::newRow("1350") << qint64(1350) << "1.4k";
        QTest::newRow("1050") << qint64(1050) << "1.1k";
        QTest::newRow("9950") << qint64(9950) << "9.9k";
        QTest::newRow("99950") << qint64(99950) << "100k";
        // There is no unit above k, so a million is still counted in thousands.
        QTest::newRow("1234567") << qint64(1234567) << "1234.6k";
    }
    void pickerCountText()
    {
        QFETCH(qint64, n);
        QFETCH(QString, text);
        QCOMPARE(PickerState::countText(n), text);
    }

    void pickerCells_data()
    {
        QTest::addColumn<bool>("withCounts");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("count");  // "-" when absent
        QTest::addColumn<bool>("disabled");
        // The empty string is the cell for all values. It has no count and is never disabled here,
        // whatever is chosen.
        QTest::newRow("all-values cell") << true << "" << "" << "-" << false;
        QTest::newRow("all-values cell, value chosen") << true << "Drama" << "" << "-" << false;
        QTest::newRow("with titles") << true << "" << "Drama" << "1.2k" << false;
        QTest::newRow("zero titles") << true << "" << "Horror" << "0" << true;
        // Western is offered but has no entry in the counts. Once counts are known, a missing
        // entry means 0 and disables the cell.
        QTest::newRow("no entry counts 0") << true << "" << "Western" << "0" << true;
        // The chosen value stays enabled with 0 titles, so that the current choice is not greyed
        // out.
        QTest::newRow("chosen value stays enabled") << true << "Western" << "Western" << "0" << false;
        QTest::newRow("no counts: nothing disabled") << false << "" << "Horror" << "-" << false;
    }
    void pickerCells()
    {
        QFETCH(bool, withCounts);
        QFETCH(QString, chosen);
        QFETCH(QString, cell);
        QFETCH(QString, count);
        QFETCH(bool, disabled);
        PickerState p;
        p.setValues({"Drama", "Horror", "Western"});
        if (withCounts)
            p.setCounts(QVariantMap{{"Drama", 1234}, {"Horror", 0}});
        p.setValue(chosen);
        // The "-" is only a mark in the table for no count; the text is compared only where a
        // count exists.
        QCOMPARE(p.cellHasCount(cell), count != "-");
        if (count != "-")
            QCOMPARE(p.cellCountText(cell), count);
        QCOMPARE(p.cellDisabled(cell), disabled);
    }

    void pickerCountLine_data()
    {
        QTest::addColumn<int>("values");
        QTest::addColumn<int>("columns");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("width");
        QTest::newRow("years, one chosen") << 37 << 4 << "2019" << QString::fromUtf8("37 years \u00B7 2019 selected") << 420;
        QTest::newRow("years, none chosen") << 37 << 4 << "" << "37 years" << 420;
        // The noun and the width follow the number of columns and not the values: the rows for
        // genres are filled with year numbers too, and still read "genres" at a width of 440.
        QTest::newRow("two columns say genres") << 13 << 2 << "" << "13 genres" << 440;
        QTest::newRow("no values") << 0 << 2 << "" << "0 genres" << 440;
    }
    void pickerCountLine()
    {
        QFETCH(int, values);
        QFETCH(int, columns);
        QFETCH(QString, chosen);
        QFETCH(QString, line);
        QFETCH(int, width);
        PickerState p;
        QStringList v;
        // 37 values run from 2025 down to 1989, so the chosen 2019 is among them.
        for (int i = 0; i < values; ++i)
            v.append(QString::number(2025 - i));
        p.setValues(v);
        p.setColumns(columns);
        p.setValue(chosen);
        QCOMPARE(p.countLine(), line);
        QCOMPARE(p.popoverWidth(), width);
    }

    // A choice is reported at once; the popover closes 0.12 s later, also for the same value.
    void pickerSelectCloses()
    {
        PickerState p;
        // Time moves only through advanceTime(), so the closing delay can be checked to the
        // millisecond.
        p.setManualTime(true);
        p.setValue(QStringLiteral("Drama"));
        QSignalSpy picked(&p, &PickerState::picked);
        p.toggle();
        QVERIFY(p.open());
        // The value is already chosen, so this shows that picking it again is still reported and
        // still closes the popover.
        p.select(QStringLiteral("Drama"));
        QCOMPARE(picked.size(), 1);
        // 119 ms is one short of the 120 ms delay; the single millisecond after it closes the
        // popover.
        p.advanceTime(119);
        QVERIFY(p.open());
        p.advanceTime(1);
        QVERIFY(!p.open());
    }
};

// Runs with a core application only, so these tests need no display.
QTEST_GUILESS_MAIN(TestBrowseModel)
#include "tst_browsemodel.moc"
