#include "ApiTestSupport.h"
#include "AppModel.h"
#include "LibraryModel.h"
#include "ClientFixture.h"

#include <QSignalSpy>
#include <QtTest>

namespace {
// One history entry: title id, position, duration, hidden; episode id to tell entries apart.
Item entry(qint64 id, qint64 position, qint64 duration, bool hidden = false, qint64 episode = 0)
{
    Item i;
    i.id = id;
    i.position = position;
    i.duration = duration;
    i.hidden = hidden;
    i.episodeId = episode;
    return i;
}

// Joins the entries in order, so one string compare checks membership, order and which episode was
// kept. Episode 71 of title 7 followed by the plain title 8 gives "7/71 8"; an episode id of 0 is
// left out.
QString ids(const QList<Item> &items)
{
    QStringList out;
    for (const Item &i : items)
        out.append(i.episodeId ? QStringLiteral("%1/%2").arg(i.id).arg(i.episodeId) : QString::number(i.id));
    return out.join(QLatin1Char(' '));
}

// Builds the expected text for a run of consecutive ids in the format of ids(): range(100, 3)
// gives "100 101 102".
QString range(int from, int count)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out.append(QString::number(from + i));
    return out.join(QLatin1Char(' '));
}
}

using History = QList<Item>;
// Lets the list travel inside a QVariant, which the test tables use to store their columns.
Q_DECLARE_METATYPE(History)

class TestLibraryModel : public QObject, ClientFixture
{
    Q_OBJECT


    std::unique_ptr<LibraryModel> model()
    {
        // The model gets raw pointers to objects the fixture holds. Each test keeps the model in a
        // local variable, so it is destroyed before cleanup() drops the client.
        auto m = std::make_unique<LibraryModel>();
        m->setApi(m_api.get());
        m->setAppModel(m_app.get());
        return m;
    }

private slots:
    void initTestCase() { QVERIFY(startStandin()); }

    // Qt Test calls this before each test function and again for each row of a table, so no row
    // sees the client of another.
    void init() { QVERIFY(newClient()); }

    void cleanup() { dropClient(); }

    // An entry is watched when its duration is positive and at most 30 of it remain; otherwise it
    // is unfinished. Hiding removes an entry from the continue row only. Each row keeps the first
    // entry of a title and has its own cap.
    void split_data()
    {
        QTest::addColumn<History>("history");
        QTest::addColumn<QString>("cont");
        QTest::addColumn<QString>("watched");

        // Without a positive duration there is no end to measure from, so even position 500 cannot
        // make the entry watched.
        QTest::newRow("duration 0: continue only") << History{entry(1, 500, 0)} << QStringLiteral("1") << QStringLiteral("");
        QTest::newRow("negative duration: continue only") << History{entry(1, 5, -1)} << QStringLiteral("1") << QStringLiteral("");
        // The margin is inclusive: 3600 - 3570 leaves 30 and counts as watched, while the next row
        // leaves 31 and does not.
        QTest::newRow("3570 of 3600 is watched") << History{entry(1, 3570, 3600)} << QStringLiteral("") << QStringLiteral("1");
        QTest::newRow("3569 of 3600 is unfinished") << History{entry(1, 3569, 3600)} << QStringLiteral("1") << QStringLiteral("");
        QTest::newRow("hidden unfinished: neither") << History{entry(1, 100, 3600, true)} << QStringLiteral("") << QStringLiteral("");
        QTest::newRow("hidden finished: watched") << History{entry(1, 3590, 3600, true)} << QStringLiteral("") << QStringLiteral("1");
        QTest::newRow("negative position with a duration: unfinished") << History{entry(1, -20, 3600)} << QStringLiteral("1") << QStringLiteral("");
        QTest::newRow("position beyond the end: watched") << History{entry(1, 5000, 3600)} << QStringLiteral("") << QStringLiteral("1");
        QTest::newRow("first episode of a title wins")
            << History{entry(7, 10, 3000, false, 71), entry(7, 20, 3000, false, 72),
                       entry(7, 30, 3000, false, 73), entry(8, 40, 6000)}
            << QStringLiteral("7/71 8") << QStringLiteral("");
        // Titles are deduplicated within a row, not across both. Episode 71 is at its end and goes
        // to watched, and episode 72 of the same title still reaches the continue row.
        QTest::newRow("one series in both rows")
            << History{entry(7, 3000, 3000, false, 71), entry(7, 100, 3000, false, 72)}
            << QStringLiteral("7/72") << QStringLiteral("7/71");
        // A hidden entry must be skipped before its title is noted as seen, or episode 72 would be
        // dropped as a duplicate.
        QTest::newRow("a hidden first entry does not block a later one")
            << History{entry(7, 10, 3000, true, 71), entry(7, 20, 3000, false, 72)} << QStringLiteral("7/72") << QStringLiteral("");

        // Both lists are longer than their caps, 25 against 20 and 40 against 30, so the expected
        // ranges also prove that the entries at the front are the ones kept.
        History unfinished, watched, dupes;
        for (int i = 0; i < 25; ++i)
            unfinished.append(entry(100 + i, 10, 3600));
        for (int i = 0; i < 40; ++i)
            watched.append(entry(200 + i, 3600, 3600));
        QTest::newRow("25 unfinished titles: the first 20") << unfinished << range(100, 20) << QStringLiteral("");
        QTest::newRow("40 watched titles: the first 30") << watched << QStringLiteral("") << range(200, 30);
        // Duplicates are skipped before counting: 20 distinct titles among 40 entries.
        for (int i = 0; i < 22; ++i) {
            // Each title comes twice in a row. If the cap counted entries instead of titles, the
            // row would stop after 10 titles, at 309, instead of reaching 319.
            dupes.append(entry(300 + i, 10, 3600, false, 1));
            dupes.append(entry(300 + i, 20, 3600, false, 2));
        }
        // The suffix /1 in each expected id shows that the earlier of the two entries was kept.
        QStringList contDupes;
        for (int i = 0; i < 20; ++i)
            contDupes.append(QStringLiteral("%1/1").arg(300 + i));
        QTest::newRow("caps count distinct titles") << dupes << contDupes.join(' ') << QStringLiteral("");
    }
    void split()
    {
        QFETCH(History, history);
        QFETCH(QString, cont);
        QFETCH(QString, watched);
        const LibraryModel::Split s = LibraryModel::split(history);
        QCOMPARE(ids(s.cont), cont);
        QCOMPARE(ids(s.watched), watched);
    }

    void heading_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("heading");
        QTest::newRow("empty") << 0 << QStringLiteral("My watchlist");
        // The count follows a middle dot, which is not ASCII, so the text is decoded from UTF-8.
        // With a count of 0 the heading has no number at all.
        QTest::newRow("three") << 3 << QString::fromUtf8("My watchlist · 3");
    }
    void heading()
    {
        QFETCH(int, count);
        QFETCH(QString, heading);
        QCOMPARE(LibraryModel::headingFor(count), heading);
    }

    void signedOutSendsNothing()
    {
        auto m = model();
        m->setShown(true);
        // A request would leave through the event loop, so the loop has to run for a moment before
        // a count of 0 means anything.
        QTest::qWait(50);
        QCOMPARE(m_standin.count(QStringLiteral("library")), 0);
        QVERIFY(!m->loading());
        m->signIn();
        QCOMPARE(m_app->tab(), Tab::Account);
    }

    // The demo account: an unfinished movie, one series in both rows, a hidden unfinished
    // entry left out, entries at both sides of the end margin.
    void liveDemoAccount()
    {
        QVERIFY(signInDemo(*m_api));
        auto m = model();
        QSignalSpy loaded(m.get(), &LibraryModel::loaded);
        m->setShown(true);
        // Loading is reported as soon as setShown() returns, before any answer can arrive, and the
        // ring shows because there is nothing to display yet.
        QVERIFY(m->loading());
        QVERIFY(m->showRing());
        QVERIFY(loaded.wait(10000));
        QVERIFY(!m->loading());
        // Title 85 appears in both rows with different episodes, the same case as "one series in
        // both rows" above, this time through a real load.
        QCOMPARE(ids(m->cont()->items()), QStringLiteral("3 85/5002 13 14"));
        QCOMPARE(ids(m->watched()->items()), QStringLiteral("85/5001 8 12 15"));
        QCOMPARE(m->list()->count(), 3);
        QCOMPARE(m->watchlistHeading(), QString::fromUtf8("My watchlist · 3"));
    }

    void signInAndOutWhileShown()
    {
        auto m = model();
        // The model is shown while signed out, so the load awaited below can only have been
        // started by the sign-in.
        m->setShown(true);
        QSignalSpy loaded(m.get(), &LibraryModel::loaded);
        QSignalSpy signedIn(m.get(), &LibraryModel::signedInChanged);
        QVERIFY(signInDemo(*m_api));
        QVERIFY(loaded.wait(10000));
        QVERIFY(m->signedIn());
        QVERIFY(m->cont()->count() > 0);
        finish(m_api->logout());
        QVERIFY(!m->signedIn());
        // One change for signing in and one for signing out; a repeated signal without a change
        // would raise the count.
        QCOMPARE(signedIn.count(), 2);
    }

    void failureKeepsListsAndRetry()
    {
        QVERIFY(signInDemo(*m_api));
        auto m = model();
        QSignalSpy loaded(m.get(), &LibraryModel::loaded);
        m->setShown(true);
        QVERIFY(loaded.wait(10000));
        const int cont = m->cont()->count();
        // The scripted answer serves one request. The first retry() receives the 500, and the
        // second gets the normal answer again.
        QVERIFY(m_standin.script(QStringLiteral("library"), {{"status", 500}, {"body", "{\"ok\":false,\"error\":\"Try later.\"}"}}));
        m->retry();
        QVERIFY(loaded.wait(10000));
        QCOMPARE(m->error(), QStringLiteral("Try later."));
        // A failed reload must leave the earlier rows in place instead of clearing them.
        QCOMPARE(m->cont()->count(), cont);
        m->retry();
        // The error goes away when the retry starts, not when its answer comes, so this check
        // stands before the wait.
        QVERIFY(!m->hasError());
        QVERIFY(loaded.wait(10000));
        QVERIFY(!m->hasError());
    }

    void emptyAnswer()
    {
        QVERIFY(signInDemo(*m_api));
        // The answer is successful but its data holds no lists. The missing keys have to read as
        // empty rows, not as an error.
        QVERIFY(m_standin.script(QStringLiteral("library"), {{"body", "{\"ok\":true,\"data\":{}}"}}));
        auto m = model();
        QSignalSpy loaded(m.get(), &LibraryModel::loaded);
        m->setShown(true);
        QVERIFY(loaded.wait(10000));
        QCOMPARE(m->cont()->count(), 0);
        QCOMPARE(m->watched()->count(), 0);
        QCOMPARE(m->watchlistHeading(), QStringLiteral("My watchlist"));
        QVERIFY(!m->showGrid());
    }
};

// The class with Q_OBJECT is defined in this source file, so the generated moc code has to be
// included after it.
QTEST_MAIN(TestLibraryModel)
#include "tst_librarymodel.moc"
