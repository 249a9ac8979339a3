// Release-note cleaning over text that is not plain ASCII: lone surrogates, Unicode blanks.
#include "UpdateOffer.h"

#include <QtTest>

namespace {
// Raw UTF-16 code units, lone surrogates kept as they are.
QString units(const char16_t *s) { return QStringView(s).toString(); }
// What a surrogate without its partner is expected to become; the text around it stays.
const QString fffd = QString(QChar::ReplacementCharacter);
}

// noteLines() takes whole release notes apart into lines, cleanNoteLine() handles one line. Both
// drop bullets and a leading label, and a line with nothing left after that yields no entry.
class TestUpdateOffer : public QObject
{
    Q_OBJECT
private slots:
    void noteLines_data()
    {
        QTest::addColumn<QString>("notes");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("lone high surrogate")
            << units(u"\u2022 New: Faster \xD800" u"start\n\n  - Fixed \u2013 crash on exit")
            << QStringList{"Faster " + fffd + "start", "crash on exit"};
        QTest::newRow("lone low surrogate first")
            << units(u"\xDC00" u"\nNew: Faster start")
            << QStringList{fffd, "Faster start"};
        // The \r\n leaves no empty entry between the two lines, and the surrogate is the very last
        // unit, with nothing after it to look at.
        QTest::newRow("high surrogate last")
            << units(u"Changed: memory use\r\nFixed: crash\xD83D")
            << QStringList{"memory use", "crash" + fffd};
        // Low before high is not a pair, so each half is replaced by itself and two marks appear.
        QTest::newRow("pair reversed")
            << units(u"New: \xDE80\xD83D rocket")
            << QStringList{fffd + fffd + " rocket"};
        QTest::newRow("pair kept")
            << units(u"New: \xD83D\xDE80 rocket\nFixed: crash")
            << QStringList{QString::fromUtf8("\xF0\x9F\x9A\x80 rocket"), "crash"};
        QTest::newRow("no-break space after the label")
            << units(u"New:\u00A0Faster start")
            << QStringList{"Faster start"};
        QTest::newRow("no-break spaces around the dash")
            << units(u"Fixed\u00A0\u2013\u00A0crash on exit")
            << QStringList{"crash on exit"};
        // Blanks may also stand between the label and its colon, and the label may be in lower
        // case.
        QTest::newRow("other Unicode blanks")
            << units(u"Improved\u2002:\u3000speed\nchanged:\u202Fmemory")
            << QStringList{"speed", "memory"};
        // Labels are removed only at the start of a line, so a break that was missed would show
        // both as a missing entry and as a "New:" left inside another.
        QTest::newRow("every line break")
            << units(u"New: a\u0085New: b\u2029New: c\vNew: d\fNew: e\u2028New: f")
            << QStringList{"a", "b", "c", "d", "e", "f"};
    }

    void noteLines()
    {
        QFETCH(QString, notes);
        QFETCH(QStringList, lines);
        UpdateOffer o;
        o.notes = notes;
        QCOMPARE(o.noteLines(), lines);
    }

    void cleanNoteLine_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("cleaned");  // null: no line
        // The surrogate counts as text: the line stays, holding just the replacement mark, where a
        // blank in its place would leave no line.
        QTest::newRow("lone surrogate after the label") << units(u"New: \xD800") << fffd;
        // With a character in front, the label no longer starts the line and is kept.
        QTest::newRow("lone surrogate before the label") << units(u"\xD800New: x") << fffd + "New: x";
        QTest::newRow("only a bullet and a lone surrogate") << units(u"\u2022 \xDBFF") << fffd;
        QTest::newRow("no-break space kept inside") << units(u"New: a\u00A0b") << units(u"a\u00A0b");
        QTest::newRow("label and no-break space only") << units(u"Fixed:\u00A0") << QString();
        // Only the en dash separates a label from its text; here the whole line comes back,
        // no-break space included.
        QTest::newRow("em dash is no separator") << units(u"Fixed\u00A0\u2014 crash") << units(u"Fixed\u00A0\u2014 crash");
    }

    void cleanNoteLine()
    {
        QFETCH(QString, raw);
        QFETCH(QString, cleaned);
        const std::optional<QString> got = UpdateOffer::cleanNoteLine(raw);
        if (cleaned.isNull())
            QVERIFY(!got.has_value());
        else
            QCOMPARE(got, std::optional<QString>(cleaned));
    }
};

QTEST_MAIN(TestUpdateOffer)
#include "tst_updateoffer.moc"
