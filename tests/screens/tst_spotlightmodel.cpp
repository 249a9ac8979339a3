#include "ApiTestSupport.h"
#include "AppModel.h"
#include "CachePaths.h"
#include "ClientFixture.h"
#include "SpotlightModel.h"

#include <QJsonDocument>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

// The Spotlight page's rules against the stand-in, with a hand-driven clock.
class TestSpotlightModel : public QObject, ClientFixture
{
    Q_OBJECT

    qint64 m_now = 100000;

    // The clock reads m_now through this, so a test moves time by changing that member. In manual
    // mode the hint timer advances only by advance(), independently of m_now.
    std::unique_ptr<SpotlightModel> make()
    {
        auto m = std::make_unique<SpotlightModel>();
        m->setApi(m_api.get());
        m->setAppModel(m_app.get());
        m->setClock([this] { return m_now; });
        m->hintTimer()->setManual(true);
        return m;
    }

    static QJsonObject batch(int n, int first = 1)
    {
        QJsonArray items;
        for (int i = 0; i < n; ++i)
            items.append(QJsonObject{{"id", first + i}, {"title", QStringLiteral("Title %1").arg(first + i)}});
        const QJsonObject body{{"ok", true}, {"data", QJsonObject{{"items", items}}}};
        return {{"body", QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact))}};
    }

    // Blocks until the coroutine has finished but keeps the event loop running, which the network
    // reply needs.
    static void run(QCoro::Task<void> t) { QCoro::waitFor(std::move(t)); }

    // Moves to the index with one accepted step per 0.5 s.
    void walkTo(SpotlightModel &m, int index)
    {
        // Steps of 500 ms are longer than the 450 ms wait, so each one is accepted. The index must
        // exist in the loaded list: at the last item moveNext() no longer advances and the loop
        // would not end.
        while (m.index() < index) {
            m_now += 500;
            m.moveNext();
        }
    }

private slots:
    void initTestCase() { QVERIFY(startStandin()); }

    void init()
    {
        // Stored answers from an earlier test could replace a request and upset the counts, and a
        // hint flag left set would suppress the hint. Both go before the new client is created.
        QDir(CachePaths::apiDirectory()).removeRecursively();
        QSettings().remove(QLatin1String(SpotlightModel::hintKey));
        QVERIFY(newClient());
    }

    // A page holds 20 entries. A full one means more may follow, shown by the plus in the counter;
    // a shorter one is the last.
    void firstPage_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("hasMore");
        QTest::addColumn<QString>("counter");
        QTest::newRow("19 entries: the last page") << 19 << false << "1 / 19";
        QTest::newRow("20 entries: more may come") << 20 << true << "1 / 20+";
        QTest::newRow("empty") << 0 << false << "1 / 0";
    }
    void firstPage()
    {
        QFETCH(int, size);
        QFETCH(bool, hasMore);
        QFETCH(QString, counter);
        QVERIFY(m_standin.script("spotlight", batch(size)));
        auto m = make();
        // The model reports loading even before start() is called, so a page that has not begun is
        // not taken for an empty one.
        QVERIFY(m->loading());
        run(m->start());
        QCOMPARE(m->count(), size);
        QCOMPARE(m->hasMore(), hasMore);
        QCOMPARE(m->counterText(), counter);
        QCOMPARE(m->page(), 1);
        QVERIFY(!m->loading());
        QVERIFY(!m->hasError());
        QCOMPARE(m->hasCurrent(), size > 0);
        // No hint over an empty page.
        QCOMPARE(m->showHint(), size > 0);
        // Reaching the end of a last page asks for nothing.
        if (!hasMore) {
            // For 0 entries the target is -1 and no step is made; for 19 it is the last index, 18.
            // Running the event loop then gives a stray request the chance to show up in the
            // count.
            walkTo(*m, size - 1);
            QCoreApplication::processEvents();
            QCOMPARE(m_standin.count("spotlight"), 1);
        }
    }

    // Pages count from 0 at the service; a move onto one of the last three asks for the next.
    void prefetchNearTheEnd()
    {
        auto m = make();
        run(m->start());
        QCOMPARE(m->count(), 20);
        QCOMPARE(m_standin.log().last().toObject().value("query").toObject().value("page").toString(), "0");
        // With 20 entries the last three indexes are 17, 18 and 19. Index 16 must not ask yet, and
        // the step onto 17 must.
        walkTo(*m, 16);
        QCoreApplication::processEvents();
        QCOMPARE(m_standin.count("spotlight"), 1);
        walkTo(*m, 17);
        QTRY_COMPARE(m->count(), 40);
        // The query number is the count of pages already loaded: page() is 1 after the first load,
        // and 1 is what the second request sends.
        QCOMPARE(m_standin.log().last().toObject().value("query").toObject().value("page").toString(), "1");
        QCOMPARE(m->counterText(), QStringLiteral("18 / 40+"));
    }

    // Moves near the end while a page request runs start no second one; nothing is listed twice.
    void oneRequestAtATime()
    {
        auto m = make();
        run(m->start());
        // Only the timing is scripted. The 300 ms delay holds the request open while the walk goes
        // on to 18 and 19, both within the range that would ask again.
        QVERIFY(m_standin.script("spotlight", {{"delay_ms", 300}}));
        walkTo(*m, 17);
        QCoreApplication::processEvents();
        QVERIFY(m->loading());
        walkTo(*m, 19);
        QCoreApplication::processEvents();
        QTRY_VERIFY(!m->loading());
        QCOMPARE(m_standin.count("spotlight"), 2);
        QSet<qint64> ids;
        for (const Item &i : m->items())
            ids.insert(i.id);
        // Two pages of 20 give 40 different ids only if no page was appended twice.
        QCOMPARE(ids.size(), 40);
    }

    // A step is accepted when more than 450 ms have passed since the last step that changed the
    // index. Steps that were refused or had nowhere to go do not restart that wait.
    void moveRule_data()
    {
        QTest::addColumn<QList<int>>("times");  // ms since the start, one per step
        QTest::addColumn<QList<int>>("steps");
        QTest::addColumn<QList<int>>("indexes");  // index after each step
        // The step at 300 is refused and leaves the wait counting from 0, so at 500 the gap is 500
        // and the index moves to 2.
        QTest::newRow("0.3 s apart: one move, the third 0.5 s after the first moves")
            << QList<int>{0, 300, 500} << QList<int>{1, 1, 1} << QList<int>{1, 1, 2};
        QTest::newRow("exactly 0.45 s is too soon")
            << QList<int>{0, 450, 451} << QList<int>{1, 1, 1} << QList<int>{1, 1, 2};
        QTest::newRow("back from the first does not restart the wait")
            << QList<int>{0, 10} << QList<int>{-1, 1} << QList<int>{0, 1};
        // The step at 1000 finds no item after index 2 and changes nothing. At 1010 the gap is
        // measured from the move at 500, so 510 ms is enough to go back to 1.
        QTest::newRow("forward past the last does not restart the wait")
            << QList<int>{0, 500, 1000, 1010} << QList<int>{1, 1, 1, -1} << QList<int>{1, 2, 2, 1};
        QTest::newRow("a wheel burst moves once")
            << QList<int>{0, 16, 32, 48, 64} << QList<int>{1, 1, 1, 1, 1} << QList<int>{1, 1, 1, 1, 1};
    }
    void moveRule()
    {
        QFETCH(QList<int>, times);
        QFETCH(QList<int>, steps);
        QFETCH(QList<int>, indexes);
        // Three entries are fewer than a full page, so no further page is requested, although each
        // index is within three of the end.
        QVERIFY(m_standin.script("spotlight", batch(3)));
        auto m = make();
        run(m->start());
        QCOMPARE(m->count(), 3);
        // m_now is not reset between tests, so the times in the table count from its present
        // value.
        const qint64 start = m_now;
        for (int i = 0; i < times.size(); ++i) {
            m_now = start + times.at(i);
            m->move(steps.at(i));
            QCOMPARE(m->index(), indexes.at(i));
        }
    }

    void hintOncePerMachine()
    {
        // A first visit whose load fails shows no hint and keeps the flag unset.
        QVERIFY(m_standin.script("spotlight", {{"status", 500}, {"body", "{\"ok\":false,\"error\":\"Down.\"}"}}));
        auto failed = make();
        run(failed->start());
        QVERIFY(failed->hasError());
        QCOMPARE(failed->error(), QStringLiteral("Down."));
        QVERIFY(!failed->showHint());
        QVERIFY(!QSettings().value(SpotlightModel::hintKey).toBool());

        auto first = make();
        run(first->start());
        QVERIFY(first->showHint());
        // The flag is written when the hint appears, not when it runs out, so leaving early still
        // counts as having seen it.
        QVERIFY(QSettings().value(SpotlightModel::hintKey).toBool());
        // The hint lasts 6000 ms. Advancing by 5999 and then by 1 checks both sides of that limit.
        first->hintTimer()->advance(5999);
        QVERIFY(first->showHint());
        first->hintTimer()->advance(1);
        QVERIFY(!first->showHint());

        auto second = make();
        run(second->start());
        // A page with entries rules out the other reason for a missing hint, which is an empty
        // list.
        QVERIFY(second->count() > 0);
        QVERIFY(!second->showHint());
    }

    // Leaving the page ends the hint's wait at once.
    void hidingEndsTheHint()
    {
        auto m = make();
        run(m->start());
        QVERIFY(m->showHint());
        m->hide();
        QVERIFY(!m->showHint());
    }

    void failedFurtherPageIsSilent()
    {
        auto m = make();
        run(m->start());
        QVERIFY(m_standin.script("spotlight", {{"status", 500}, {"body", "{\"ok\":false,\"error\":\"Down.\"}"}}));
        walkTo(*m, 17);
        // Wait for the request first: loading() is false before it starts, so the check below
        // could otherwise pass too early.
        QTRY_COMPARE(m_standin.count("spotlight"), 2);
        QTRY_VERIFY(!m->loading());
        QVERIFY(!m->hasError());
        // The page number has to stay at 1 after the failure; had it advanced, the next request
        // would skip a page.
        QCOMPARE(m->page(), 1);
        // The next move within three of the end asks for the same page again.
        walkTo(*m, 18);
        QTRY_COMPARE(m->count(), 40);
        QCOMPARE(m_standin.log().last().toObject().value("query").toObject().value("page").toString(), "1");
    }

    // A toggle's answer lands on the title it started on, even after a move.
    void toggleWritesBackToNotedIndex()
    {
        Fields f{{QStringLiteral("email"), QStringLiteral("demo@brinvale.test")},
                 {QStringLiteral("password"), QStringLiteral("brinvale-demo")}};
        QVERIFY(finish(m_api->post(QStringLiteral("login"), f)).ok());
        auto m = make();
        run(m->start());
        // The saved states are read, not assumed, because the signed-in account may already have
        // either title on its list.
        const bool before = m->items().at(0).saved;
        const bool neighbour = m->items().at(1).saved;
        // The delay keeps the answer away until the move to index 1 is done. An answer applied to
        // the current index would then change the neighbour.
        QVERIFY(m_standin.script("watchlist", {{"delay_ms", 300}}));
        m->toggleSaved();
        m_now += 500;
        m->moveNext();
        QCOMPARE(m->index(), 1);
        QTRY_COMPARE(m->items().at(0).saved, !before);
        QCOMPARE(m->items().at(1).saved, neighbour);
    }

    // Counted in characters as a person sees them, not in UTF-16 units.
    void nameSize_data()
    {
        const QString clapper = QString::fromUtf8("\xF0\x9F\x8E\xAC");  // one character, two units
        const QString accented = QStringLiteral("e\u0301");                // one character, two units
        // Up to 28 visible characters get size 80, and longer names get 64. 27 letters and the
        // emoji are 29 units, so counting units would wrongly choose 64.
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("size");
        QTest::newRow("28 characters") << QString(28, QLatin1Char('x')) << 80;
        QTest::newRow("29 characters") << QString(29, QLatin1Char('x')) << 64;
        QTest::newRow("short") << QString(5, QLatin1Char('x')) << 80;
        QTest::newRow("27 letters and an emoji: 29 units, 28 characters")
            << QString(27, QLatin1Char('x')) + clapper << 80;
        QTest::newRow("28 letters and an emoji: 29 characters")
            << QString(28, QLatin1Char('x')) + clapper << 64;
        QTest::newRow("27 letters and a combined accent: 28 characters")
            << QString(27, QLatin1Char('x')) + accented << 80;
    }
    void nameSize()
    {
        QFETCH(QString, name);
        QFETCH(int, size);
        QCOMPARE(SpotlightModel::nameSize(name), size);
    }
};

// These tests need an event loop but no window, so a plain core application is enough.
QTEST_GUILESS_MAIN(TestSpotlightModel)
#include "tst_spotlightmodel.moc"
