// Includes run one way: screens, title and player over the application layer, over the
// updater, over the shared views, over the models, over the service client and caches.
// An area may include its own headers and those of the areas below it, never one above or
// beside it; the three page areas meet only through the application layer.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

namespace {

// Built once, on the first call. Each set is the one below it plus one name, so a layer reaches
// everything beneath it: "ui" comes out as service, cache, model and ui. service and cache share
// one set and may include each other. screens, title and player each extend app by their own name
// alone, which keeps them apart.
const QHash<QString, QSet<QString>> &allowed()
{
    static const QHash<QString, QSet<QString>> table = [] {
        const QSet<QString> base = {"service", "cache"};
        const QSet<QString> model = base + QSet<QString>{"model"};
        const QSet<QString> ui = model + QSet<QString>{"ui"};
        const QSet<QString> update = ui + QSet<QString>{"update"};
        const QSet<QString> app = update + QSet<QString>{"app"};
        return QHash<QString, QSet<QString>>{
            {"service", base},
            {"cache", base},
            {"model", model},
            {"ui", ui},
            {"update", update},
            {"app", app},
            {"screens", app + QSet<QString>{"screens"}},
            {"title", app + QSet<QString>{"title"}},
            {"player", app + QSet<QString>{"player"}},
        };
    }();
    return table;
}

// An area that is not in the table gets the empty set from value(), so it may include nothing:
// "misc" on "model" is false rather than an error.
bool mayInclude(const QString &from, const QString &to)
{
    return allowed().value(from).contains(to);
}

QString sourceDir()
{
    // The macro gives an empty string when the folder cannot be found, so the caller checks for
    // that before scanning.
    return QFINDTESTDATA("../../src");
}

}

class TestIncludeOrder : public QObject
{
    Q_OBJECT
private slots:
    void rule_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("ok");
        QTest::newRow("own area") << "ui" << "ui" << true;
        QTest::newRow("model on service") << "model" << "service" << true;
        QTest::newRow("service on model") << "service" << "model" << false;
        QTest::newRow("ui on cache") << "ui" << "cache" << true;
        QTest::newRow("ui on app") << "ui" << "app" << false;
        QTest::newRow("update on app") << "update" << "app" << false;
        QTest::newRow("update on ui") << "update" << "ui" << true;
        QTest::newRow("app on update") << "app" << "update" << true;
        QTest::newRow("title on app") << "title" << "app" << true;
        QTest::newRow("title on player") << "title" << "player" << false;
        QTest::newRow("screens on title") << "screens" << "title" << false;
        QTest::newRow("app on screens") << "app" << "screens" << false;
        QTest::newRow("unknown area") << "misc" << "model" << false;
    }

    void rule()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, ok);
        QCOMPARE(mayInclude(from, to), ok);
    }

    void everyIncludeRunsDownward()
    {
        // The work takes two passes. The header table must be complete before any include is
        // judged, because a file may name a header of an area that is listed later.
        const QString src = sourceDir();
        QVERIFY2(!src.isEmpty(), "source folder not found");

        // Headers are included by bare name: learn which area holds each.
        QHash<QString, QString> areaOf;
        QList<QPair<QString, QString>> files; // area, path
        // Each folder directly under src counts as an area. Files lying in src itself, or in
        // folders deeper than an area, are not read.
        for (const QString &area : QDir(src).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QDirIterator it(src + QLatin1Char('/') + area, {"*.h", "*.cpp"}, QDir::Files);
            while (it.hasNext()) {
                const QString path = it.next();
                files.append({area, path});
                // Only the bare name is the key, so header names have to be unique across areas: a
                // second one of the same name would replace the first.
                if (path.endsWith(QLatin1String(".h")))
                    areaOf.insert(QFileInfo(path).fileName(), area);
            }
        }
        // Keeps the test from passing on an empty or wrongly located folder, where no include
        // could be wrong.
        QVERIFY(files.size() > 10);

        // The multiline option lets ^ match at every line start. Only quoted includes are taken,
        // so system and Qt headers in angle brackets never reach the check.
        static const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s*\"([^\"]+)\""),
                                                QRegularExpression::MultilineOption);
        QStringList wrong;
        for (const auto &[area, path] : files) {
            // A new folder under src fails here until it is given a row in allowed().
            QVERIFY2(allowed().contains(area), qPrintable("an area without a place in the order: " + area));
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(f.readAll());
            for (auto m = include.globalMatch(text); m.hasNext();) {
                // Any folder part is dropped, so "sub/X.h" is looked up as "X.h", the form in
                // which areaOf holds it.
                const QString header = QFileInfo(m.next().captured(1)).fileName();
                const QString to = areaOf.value(header);
                if (to.isEmpty())
                    continue; // generated or outside the areas
                // Breaches are gathered instead of failing at once, so one run names them all.
                if (!mayInclude(area, to))
                    wrong.append(QDir(src).relativeFilePath(path) + " includes " + header + " (" + to + ")");
            }
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1String("; "))));
    }
};

QTEST_GUILESS_MAIN(TestIncludeOrder)
#include "tst_includeorder.moc"
