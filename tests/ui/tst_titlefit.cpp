/*
 * Checks how large a display title may be set so that it stays within two lines, starting from 78
 * pixels and stopping at 47. Each data row names an outcome, and the test body turns it into exact
 * equality with one of those ends or a size strictly between them. Results depend on real glyph
 * widths, so the fonts are registered before the rows run.
 */
#include "Fonts.h"
#include "TitleFit.h"

#include <QGuiApplication>
#include <QtTest>

// The display titles' size rule, measured with the display face itself.
class TestTitleFit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Fonts::registerAll(); }

    void pixelSize_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qreal>("width");
        QTest::addColumn<QString>("expect");
        QTest::newRow("empty: full size") << QString() << 860.0 << "full";
        QTest::newRow("short: full size") << QStringLiteral("DUNE") << 860.0 << "full";
        QTest::newRow("no width yet: full size") << QStringLiteral("DUNE") << 0.0 << "full";
        QTest::newRow("two lines at full size: full size")
            << QStringLiteral("THE LONG NIGHT OF THE SILVER HARBOUR") << 860.0 << "full";
        QTest::newRow("three lines at full size: smaller, on two")
            << QStringLiteral("BURNING MERIDIAN RETURNS TO THE LONG NIGHT OF THE SILVER HARBOUR AGAIN")
            << 860.0 << "shrunk";
        QTest::newRow("too long even at 0.6: the floor")
            << QStringLiteral("THE LONG NIGHT OF THE SILVER HARBOUR ").repeated(6) << 860.0 << "floor";
        QTest::newRow("one word wider than the line: the floor")
            << QStringLiteral("W").repeated(60) << 300.0 << "floor";
    }
    void pixelSize()
    {
        QFETCH(QString, text);
        QFETCH(qreal, width);
        QFETCH(QString, expect);
        const QFont full = Fonts::displayFont(78);
        // The last two arguments are the line limit and the smallest share of the full size: 78 *
        // 0.6 = 46.8, hence the floor of 47.
        const int size = TitleFit::pixelSize(text, full, width, 2, 0.6);
        const int floor = 47;  // 0.6 of 78, rounded up
        if (expect == QLatin1String("full")) {
            QCOMPARE(size, 78);
        } else if (expect == QLatin1String("floor")) {
            // No line count is checked in this case: sixty W's offer no place to break, so the
            // title can overflow even at the floor.
            QCOMPARE(size, floor);
        } else {
            QVERIFY2(size < 78 && size > floor, qPrintable(QString::number(size)));
            // The largest size that holds: one pixel more takes a third line.
            QFont f = full;
            f.setPixelSize(size);
            QVERIFY(TitleFit::lineCount(text, f, width) <= 2);
            f.setPixelSize(size + 1);
            QVERIFY(TitleFit::lineCount(text, f, width) > 2);
        }
    }
};

QTEST_MAIN(TestTitleFit)
#include "tst_titlefit.moc"
