// Every text element in the client's QML names its format. Without one, Qt guesses from the
// string, and a name or review that looks like markup is drawn as rich text (and its images
// fetched). Data from outside is plain text: a Text, Label, TextEdit or TextArea without a
// textFormat of its own fails here.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

namespace {

// Blanks comments and string literals (keeping their length, so positions hold) so that
// braces and words inside them do not count.
QString codeOnly(const QString &text)
{
    QString out = text;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == u'/' && i + 1 < n && text.at(i + 1) == u'/') {
            for (; i < n && text.at(i) != u'\n'; ++i)
                out[i] = u' ';
        } else if (c == u'/' && i + 1 < n && text.at(i + 1) == u'*') {
            for (; i < n && !(text.at(i) == u'*' && i + 1 < n && text.at(i + 1) == u'/'); ++i)
                if (text.at(i) != u'\n')
                    out[i] = u' ';
            if (i + 1 < n) {
                out[i] = out[i + 1] = u' ';
                ++i;
            }
        } else if (c == u'"' || c == u'\'' || c == u'`') {
            ++i;
            for (; i < n && text.at(i) != c; ++i) {
                if (text.at(i) == u'\\')
                    out[i++] = u' ';
                if (i < n && text.at(i) != u'\n')
                    out[i] = u' ';
            }
        }
    }
    return out;
}

// Line numbers of the text elements in one QML file that set no textFormat at their own level.
QList<int> unformattedTexts(const QString &source)
{
    static const QRegularExpression element(
        QStringLiteral("(?<![\\w.])(Text|Label|TextEdit|TextArea)\\s*\\{"));
    static const QRegularExpression format(QStringLiteral("(^|[\\s;{])textFormat\\s*:"));
    const QString code = codeOnly(source);
    QList<int> lines;
    for (auto m = element.globalMatch(code); m.hasNext();) {
        const auto match = m.next();
        // The element's own properties: what lies at depth one of its braces.
        QString own;
        int depth = 1;
        for (qsizetype i = match.capturedEnd(); i < code.size() && depth > 0; ++i) {
            const QChar c = code.at(i);
            if (c == u'{' || c == u'}') {
                depth += c == u'{' ? 1 : -1;
                own.append(u' ');
            } else if (depth == 1) {
                own.append(c);
            }
        }
        if (!format.match(own).hasMatch())
            lines.append(code.left(match.capturedStart()).count(u'\n') + 1);
    }
    return lines;
}

}

class TestTextFormat : public QObject
{
    Q_OBJECT
private slots:
    void scanner_data()
    {
        QTest::addColumn<QString>("qml");
        QTest::addColumn<QList<int>>("missing");
        QTest::newRow("plain") << "Text {\n  textFormat: Text.PlainText\n  text: name\n}" << QList<int>{};
        QTest::newRow("none") << "Text {\n  text: name\n}" << QList<int>{1};
        QTest::newRow("one line") << "Text { text: name; textFormat: Text.PlainText }" << QList<int>{};
        QTest::newRow("label") << "Item {\n  Label { text: name }\n}" << QList<int>{2};
        QTest::newRow("as a component's root")
            << "component Heading: Text {\n  font.bold: true\n}" << QList<int>{1};
        QTest::newRow("content item") << "Button {\n  contentItem: Text { text: t }\n}" << QList<int>{2};
        QTest::newRow("only a child has it")
            << "Text {\n  text: a\n  Text {\n    textFormat: Text.PlainText\n  }\n}" << QList<int>{1};
        QTest::newRow("only the parent has it")
            << "Text {\n  textFormat: Text.PlainText\n  Text {\n    text: b\n  }\n}" << QList<int>{3};
        QTest::newRow("in a comment") << "// Text { }\nItem {}" << QList<int>{};
        QTest::newRow("format named in a string")
            << "Text {\n  text: \"textFormat: x\"\n}" << QList<int>{1};
        QTest::newRow("brace in a string")
            << "Text {\n  text: \"}\"\n  textFormat: Text.PlainText\n}" << QList<int>{};
        QTest::newRow("a qualified name is not an element") << "x: Text.PlainText\nItem {}" << QList<int>{};
        QTest::newRow("other elements") << "TextInput {\n}\nRichText {\n}" << QList<int>{};
    }

    void scanner()
    {
        QFETCH(QString, qml);
        QFETCH(QList<int>, missing);
        QCOMPARE(unformattedTexts(qml), missing);
    }

    void everyTextNamesItsFormat()
    {
        const QString src = QFINDTESTDATA("../../src");
        QVERIFY2(!src.isEmpty(), "source folder not found");
        QStringList wrong;
        int files = 0;
        for (QDirIterator it(src, {"*.qml"}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
            const QString path = it.next();
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            ++files;
            for (int line : unformattedTexts(QString::fromUtf8(f.readAll())))
                wrong.append(QDir(src).relativeFilePath(path) + QLatin1Char(':') + QString::number(line));
        }
        QVERIFY(files > 10);
        QVERIFY2(wrong.isEmpty(), qPrintable("a text without textFormat: " + wrong.join(QLatin1String(", "))));
    }
};

QTEST_GUILESS_MAIN(TestTextFormat)
#include "tst_textformat.moc"
