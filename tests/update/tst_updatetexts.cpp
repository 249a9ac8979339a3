// What the update views lay out of an offer stays bounded, whatever the service sends.
#include "UpdateTexts.h"

#include <QtTest>

// Checks both sides of the text limits: oversized offers are cut to the UpdateTexts constants, and
// ordinary ones come through unchanged. Qt Test runs each private slot as a test, except
// clip_data, which it pairs with clip by name and calls first to supply the rows.
class TestUpdateTexts : public QObject
{
    Q_OBJECT
private slots:
    void clip_data()
    {
        // Column names and types must match the QFETCH calls in clip.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("max");
        QTest::addColumn<QString>("expected");
        const QString clef = QString::fromUtf8("\xF0\x9D\x84\x9E"); // one character, two UTF-16 units
        QTest::newRow("short") << "4.2" << 10 << "4.2";
        QTest::newRow("exactly at the limit") << "abcde" << 5 << "abcde";
        QTest::newRow("cut") << "abcdefgh" << 5 << QStringLiteral("abcd…");
        // The limit counts UTF-16 units, ellipsis included. Four units would fit before it, but
        // the fourth is the clef's first half, so the whole clef goes and the result is 4 units,
        // not 5.
        QTest::newRow("pair not split") << (QStringLiteral("abc") + clef + QStringLiteral("xyz")) << 5
                                        << QStringLiteral("abc…");
        QTest::newRow("pair kept whole") << (QStringLiteral("ab") + clef + QStringLiteral("xyz")) << 5
                                         << (QStringLiteral("ab") + clef + QStringLiteral("…"));
        // With a limit of 0 even the ellipsis must be dropped.
        QTest::newRow("no room") << "abc" << 0 << "";
    }

    void clip()
    {
        QFETCH(QString, text);
        QFETCH(int, max);
        QFETCH(QString, expected);
        QCOMPARE(UpdateTexts::clip(text, max), expected);
    }

    void hugeOfferIsBounded()
    {
        UpdateOffer o;
        o.version = QString(200000, QLatin1Char('9'));
        o.size = QString(200000, QLatin1Char('M'));
        QStringList lines;
        for (int i = 0; i < 500; ++i)
            lines.append(QStringLiteral("Fixed: ") + QString(3000, QLatin1Char('x')));
        o.notes = lines.join(QLatin1Char('\n'));

        QVERIFY(UpdateTexts::version(o).size() <= UpdateTexts::versionChars);
        QVERIFY(UpdateTexts::size(o).size() <= UpdateTexts::sizeChars);
        const QStringList card = UpdateTexts::cardNotes(o);
        QCOMPARE(card.size(), 4);
        // Each source line has 3007 characters, so every card line must show the ellipsis as proof
        // of a cut.
        for (const QString &l : card)
            QVERIFY(l.size() <= UpdateTexts::cardNoteChars && l.endsWith(QChar(0x2026)));
        const QStringList gate = UpdateTexts::gateNotes(o);
        QCOMPARE(gate.size(), UpdateTexts::gateNoteCount);
        for (const QString &l : gate)
            QVERIFY(l.size() <= UpdateTexts::gateNoteChars);
    }

    void sensibleOfferIsUntouched()
    {
        UpdateOffer o;
        o.version = QStringLiteral("4.2");
        o.size = QStringLiteral("48 MB");
        // Six notes exceed the card's four but must all fit the gate, so gateNoteCount cannot drop
        // below 6.
        o.notes = QStringLiteral("a\nb\nc\nd\ne\nf");
        QCOMPARE(UpdateTexts::version(o), QStringLiteral("4.2"));
        QCOMPARE(UpdateTexts::size(o), QStringLiteral("48 MB"));
        QCOMPARE(UpdateTexts::cardNotes(o), o.noteLines().mid(0, 4));
        QCOMPARE(UpdateTexts::gateNotes(o), o.noteLines());
    }
};

QTEST_GUILESS_MAIN(TestUpdateTexts)
#include "tst_updatetexts.moc"
