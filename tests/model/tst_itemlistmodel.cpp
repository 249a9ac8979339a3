// A list refilled from a new answer changes in place: the rows that changed, moved, came or
// went, never a reset, so views keep their scroll offset and delegates.
#include "ItemListModel.h"

#include <QAbstractItemModelTester>
#include <QtTest>

namespace {

// "5" is title 5; "5:2" is title 5's episode 2; "5*" is title 5 with new progress.
QList<Item> parse(const QString &ids)
{
    QList<Item> out;
    // Skipping empty parts makes an empty text an empty list; otherwise it would give one item
    // with id 0.
    for (const QString &t : ids.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        QString s = t;
        Item i;
        // The star goes before the numbers are read, because toLongLong returns 0 for text such as
        // "2*".
        if (s.endsWith(QLatin1Char('*'))) {
            s.chop(1);
            i.position = 600;
            i.hasProgress = true;
        }
        const QStringList parts = s.split(QLatin1Char(':'));
        i.id = parts[0].toLongLong();
        if (parts.size() > 1)
            i.episodeId = parts[1].toLongLong();
        i.name = QStringLiteral("Title %1").arg(i.id);
        out.append(i);
    }
    return out;
}

// Writes items back in parse's notation, leaving out name and position, so comparisons built on it
// don't notice a difference in those two.
QString describe(const QList<Item> &items)
{
    QStringList out;
    for (const Item &i : items)
        out.append(QString::number(i.id) + (i.episodeId ? QStringLiteral(":%1").arg(i.episodeId) : QString())
                   + (i.hasProgress ? QStringLiteral("*") : QString()));
    return out.join(QLatin1Char(' '));
}

}

class TestItemListModel : public QObject
{
    Q_OBJECT
private slots:
    void refillChangesInPlace_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("rowsComeOrGo");

        QTest::newRow("same answer") << "1 2 3 4" << "1 2 3 4" << false;
        QTest::newRow("new progress") << "1 2 3 4" << "1 2* 3 4" << false;
        // No title is shared, yet equal length means the rows are expected to be overwritten, not
        // removed and inserted.
        QTest::newRow("other titles, same length") << "1 2 3 4" << "5 6 7 8" << false;
        QTest::newRow("one title swapped") << "1 2 3 4" << "1 2 9 4" << false;
        QTest::newRow("added in front") << "1 2 3" << "9 1 2 3" << true;
        QTest::newRow("added at the end") << "1 2 3" << "1 2 3 4 5" << true;
        QTest::newRow("removed in the middle") << "1 2 3 4 5" << "1 2 5" << true;
        QTest::newRow("reordered") << "1 2 3 4" << "4 3 2 1" << false;
        QTest::newRow("episode is part of identity") << "5:1 5:2" << "5:2 5:3 5:1" << true;
        // Title 1 goes from two rows to three, so one identity can stand for several rows.
        QTest::newRow("repeats") << "1 1 2" << "2 1 1 1" << true;
        QTest::newRow("from empty") << "" << "1 2 3" << true;
        QTest::newRow("to empty") << "1 2 3" << "" << true;
        // 2, 3 and 6 stay, 1, 4 and 5 go, 7, 8, 9 and 10 come: six rows become seven.
        QTest::newRow("mixed") << "1 2 3 4 5 6" << "7 3 2* 8 6 9 10" << true;
    }

    void refillChangesInPlace()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(bool, rowsComeOrGo);

        ItemListModel model;
        model.setItems(parse(before));
        // Attached after the first fill, so it checks the signals of the refill; a broken model
        // contract fails the test.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);

        // A copy kept in step with the signals alone must end equal to the model.
        QList<Item> mirror = model.items();
        // Reads the model while the signal is delivered, so new rows must already be in place by
        // then.
        connect(&model, &QAbstractItemModel::rowsInserted, this, [&](const QModelIndex &, int first, int last) {
            for (int r = first; r <= last; ++r)
                mirror.insert(r, model.at(r));
        });
        connect(&model, &QAbstractItemModel::rowsRemoved, this, [&](const QModelIndex &, int first, int last) {
            mirror.remove(first, last - first + 1);
        });
        connect(&model, &QAbstractItemModel::rowsMoved, this,
                [&](const QModelIndex &, int first, int last, const QModelIndex &, int to) {
                    // QList::move shifts a single row, so a move of several rows at once fails
                    // here.
                    QVERIFY(first == last);
                    // The signal counts the destination before the row is taken out, QList::move
                    // after: row 0 moved before row 3 arrives as 3 and becomes 2.
                    mirror.move(first, to > first ? to - 1 : to);
                });
        connect(&model, &QAbstractItemModel::dataChanged, this, [&](const QModelIndex &tl, const QModelIndex &br) {
            for (int r = tl.row(); r <= br.row(); ++r)
                mirror[r] = model.at(r);
        });
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy count(&model, &ItemListModel::countChanged);

        model.setItems(parse(after));

        QCOMPARE(describe(model.items()), describe(parse(after)));
        QCOMPARE(describe(mirror), describe(parse(after)));
        QVERIFY(reset.isEmpty());
        // Moves and data changes don't count here, so a pure reorder must manage without inserting
        // or removing.
        QCOMPARE(!inserted.isEmpty() || !removed.isEmpty(), rowsComeOrGo);
        // A refill of equal length must not announce a new count, even when every title differs.
        QCOMPARE(!count.isEmpty(), parse(before).size() != parse(after).size());
    }

    void sameAnswerChangesNothing()
    {
        ItemListModel model;
        model.setItems(parse("1 2* 3"));
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        model.setItems(parse("1 2* 3"));
        QVERIFY(changed.isEmpty());
        // Losing the star changes two fields of the middle item, but one signal for row 1 is
        // expected.
        model.setItems(parse("1 2 3"));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed[0][0].toModelIndex().row(), 1);
    }
};

QTEST_GUILESS_MAIN(TestItemListModel)
#include "tst_itemlistmodel.moc"
