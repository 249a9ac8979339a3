/*
 * Pins down how J turns loosely typed JSON into plain values: numbers sent as text, flags sent as
 * 1 or "1", and members that are null or missing. Most tests are tables whose rows hold JSON text;
 * member() wraps that text in an object, parses it and hands back the value, on which one
 * conversion is checked. Conversions do not fail loudly: they fall back to 0, false, an empty text
 * or list, or an empty optional. The tests share no state, apart from the process locale that one
 * of them changes and restores.
 */
#include "J.h"

#include <QtTest>
#include <clocale>
#include <cmath>

// Reads the member "v" of a one-member object written as JSON text.
static J member(const char *json)
{
    // The wrapping is needed because J::parse refuses bare values such as 42. The result is
    // dereferenced unchecked, so json must be valid. The returned value outlives the parsed object
    // it came from.
    return (*J::parse(QByteArray("{\"v\":") + json + "}"))["v"];
}

class TestJ : public QObject
{
    Q_OBJECT
private slots:
    void lookupOnNonObjectsIsAbsent_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("absent") << QByteArray("{}");
        QTest::newRow("text") << QByteArray("{\"v\":\"x\"}");
        QTest::newRow("array") << QByteArray("{\"v\":[1,2]}");
        QTest::newRow("empty object") << QByteArray("{\"v\":{}}");
    }
    // A lookup on an absent value is allowed and gives absent again, so a chain of lookups needs
    // no check at each step.
    void lookupOnNonObjectsIsAbsent()
    {
        QFETCH(QByteArray, json);
        const J j = (*J::parse(json))["v"]["k"];
        QVERIFY(!j.isPresent());
        QCOMPARE(j.string(), QString());
        QVERIFY(!j["deeper"].isPresent());
    }

    void nullMemberIsPresentWithDefaults()
    {
        const J j = member("null");
        QVERIFY(j.isPresent());
        QVERIFY(j.isNull());
        QCOMPARE(j.string(), QString());
        QCOMPARE(j.toInt(), 0);
        QVERIFY(!j.toDouble().has_value());
        QVERIFY(!j.toBool());
        QVERIFY(j.array().isEmpty());
    }

    // Text counts only if it is a number from first to last character, so "12abc" and " 12" give
    // 0. Fractions are cut towards zero: -12.9 becomes -12. Results outside the 64-bit range give
    // 0 and are not clamped.
    void toInt_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("text 42") << QByteArray("\"42\"") << qint64(42);
        QTest::newRow("text +42") << QByteArray("\"+42\"") << qint64(42);
        QTest::newRow("text -42") << QByteArray("\"-42\"") << qint64(-42);
        QTest::newRow("text 12.9") << QByteArray("\"12.9\"") << qint64(12);
        QTest::newRow("text -12.9") << QByteArray("\"-12.9\"") << qint64(-12);
        QTest::newRow("text 1e3") << QByteArray("\"1e3\"") << qint64(1000);
        QTest::newRow("text 0x10") << QByteArray("\"0x10\"") << qint64(16);
        QTest::newRow("leading space") << QByteArray("\" 12\"") << qint64(0);
        QTest::newRow("leading tab") << QByteArray("\"\\t12\"") << qint64(0);
        QTest::newRow("12abc") << QByteArray("\"12abc\"") << qint64(0);
        QTest::newRow("trailing space") << QByteArray("\"12 \"") << qint64(0);
        QTest::newRow("lone plus") << QByteArray("\"+\"") << qint64(0);
        QTest::newRow("empty") << QByteArray("\"\"") << qint64(0);
        // A double cannot hold 2^63-1 and would round it to 2^63, so this row fails if integer
        // text is read through a double.
        QTest::newRow("2^63-1 text") << QByteArray("\"9223372036854775807\"")
                                     << qint64(9223372036854775807LL);
        QTest::newRow("-2^63 text") << QByteArray("\"-9223372036854775808\"")
                                    << std::numeric_limits<qint64>::min();
        QTest::newRow("2^63 text") << QByteArray("\"9223372036854775808\"") << qint64(0);
        QTest::newRow("1e400") << QByteArray("\"1e400\"") << qint64(0);
        QTest::newRow("inf") << QByteArray("\"inf\"") << qint64(0);
        QTest::newRow("nan") << QByteArray("\"nan\"") << qint64(0);
        // The same limit as a JSON number, which likewise must not pass through a double.
        QTest::newRow("2^63-1 number") << QByteArray("9223372036854775807")
                                       << qint64(9223372036854775807LL);
        QTest::newRow("number 12.9") << QByteArray("12.9") << qint64(12);
        QTest::newRow("number -12.9") << QByteArray("-12.9") << qint64(-12);
        QTest::newRow("true") << QByteArray("true") << qint64(1);
        QTest::newRow("false") << QByteArray("false") << qint64(0);
        QTest::newRow("object") << QByteArray("{\"a\":1}") << qint64(0);
        QTest::newRow("array") << QByteArray("[1]") << qint64(0);
    }
    void toInt()
    {
        QFETCH(QByteArray, json);
        QFETCH(qint64, expected);
        QCOMPARE(member(json).toInt(), expected);
    }

    // A user locale with a decimal comma must not change how numbers in texts read.
    void numbersIgnoreTheUserLocale()
    {
        const char *old = std::setlocale(LC_NUMERIC, nullptr);
        // Copied because a later setlocale call may overwrite the returned string.
        const QByteArray saved = old ? QByteArray(old) : QByteArray("C");
        // A failed setlocale leaves the locale as it was, so skipping here needs no restore.
        if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
            QSKIP("no locale with a decimal comma installed");
        // Values are gathered first and checked after the restore, since a failed check returns at
        // once and would leave the comma locale to later tests.
        const qint64 i = member("\"12.9\"").toInt();
        const auto d = member("\"3.5\"").toDouble();
        const auto comma = member("\"3,5\"").toDouble();
        std::setlocale(LC_NUMERIC, saved.constData());
        QCOMPARE(i, qint64(12));
        QCOMPARE(d, std::optional<double>(3.5));
        QVERIFY(!comma.has_value());
    }

    // The optional tells "no number" from a real 0, which toInt cannot. Where has is false, the
    // 0.0 is just filler and is not compared.
    void toDouble_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("has");
        QTest::addColumn<double>("expected");
        QTest::newRow("empty text") << QByteArray("\"\"") << false << 0.0;
        QTest::newRow("text 3.5") << QByteArray("\"3.5\"") << true << 3.5;
        QTest::newRow("number 7") << QByteArray("7") << true << 7.0;
        QTest::newRow("true") << QByteArray("true") << true << 1.0;
        QTest::newRow("text abc") << QByteArray("\"abc\"") << false << 0.0;
        QTest::newRow("object") << QByteArray("{}") << false << 0.0;
    }
    void toDouble()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, has);
        QFETCH(double, expected);
        const auto d = member(json).toDouble();
        QCOMPARE(d.has_value(), has);
        if (has)
            QCOMPARE(*d, expected);
    }

    // Unlike toInt, which turns both into 0, infinity and NaN pass through, so callers must expect
    // them. NaN is tested with isnan because it does not equal itself.
    void toDoubleKeepsInfinity()
    {
        const auto d = member("\"inf\"").toDouble();
        QVERIFY(d.has_value() && std::isinf(*d));
        const auto n = member("\"nan\"").toDouble();
        QVERIFY(n.has_value() && std::isnan(*n));
    }

    // Numbers are true when not zero, without being cut to an integer first, so 0.5 is true. Text
    // is true only as exactly "true" or "1"; the text "2" is false although the number 2 is true.
    void toBool_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("expected");
        QTest::newRow("number 2") << QByteArray("2") << true;
        QTest::newRow("number 0") << QByteArray("0") << false;
        QTest::newRow("number 0.5") << QByteArray("0.5") << true;
        QTest::newRow("true") << QByteArray("true") << true;
        QTest::newRow("text true") << QByteArray("\"true\"") << true;
        QTest::newRow("text 1") << QByteArray("\"1\"") << true;
        QTest::newRow("text 2") << QByteArray("\"2\"") << false;
        QTest::newRow("text TRUE") << QByteArray("\"TRUE\"") << false;
        QTest::newRow("text yes") << QByteArray("\"yes\"") << false;
        QTest::newRow("text space 1") << QByteArray("\" 1\"") << false;
    }
    void toBool()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, expected);
        QCOMPARE(member(json).toBool(), expected);
    }

    // Numbers print in their shortest form: 2021.0 gives "2021", and 0.1 stays "0.1" without the
    // digits of its binary value. Arrays give an empty text, not their JSON.
    void string_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("expected");
        QTest::newRow("true") << QByteArray("true") << QStringLiteral("true");
        QTest::newRow("integer") << QByteArray("42") << QStringLiteral("42");
        QTest::newRow("negative") << QByteArray("-42") << QStringLiteral("-42");
        QTest::newRow("fraction") << QByteArray("4.5") << QStringLiteral("4.5");
        QTest::newRow("integral double") << QByteArray("2021.0") << QStringLiteral("2021");
        QTest::newRow("shortest") << QByteArray("0.1") << QStringLiteral("0.1");
        QTest::newRow("text") << QByteArray("\"é\"") << QStringLiteral("é");
        QTest::newRow("array") << QByteArray("[1]") << QString();
    }
    void string()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, expected);
        QCOMPARE(member(json).string(), expected);
    }

    // A null element keeps its place, so positions match the JSON. A value that is not an array
    // gives an empty list, so it can be looped over without a check.
    void array()
    {
        const QList<J> a = member("[1, null, \"x\"]").array();
        QCOMPARE(a.size(), 3);
        QVERIFY(a[1].isPresent() && a[1].isNull());
        QCOMPARE(a[2].string(), QStringLiteral("x"));
        QVERIFY(member("{\"a\":1}").array().isEmpty());
    }

    // Refused input gives an empty optional, be it a bare value, an HTML page, nothing at all or a
    // cut-off object.
    void parseAcceptsOnlyObjectsAndArrays()
    {
        QVERIFY(J::parse("{}").has_value());
        QVERIFY(J::parse("[]").has_value());
        QVERIFY(!J::parse("42").has_value());
        QVERIFY(!J::parse("\"x\"").has_value());
        QVERIFY(!J::parse("<html>").has_value());
        QVERIFY(!J::parse("").has_value());
        QVERIFY(!J::parse("{\"a\":").has_value());
    }
};

QTEST_GUILESS_MAIN(TestJ)
#include "tst_j.moc"
