// Which artwork a card loads, and which it falls back to, for every shape.
#include "CardMath.h"
#include "Item.h"

#include <QtTest>

// Checks which artwork address a card gets and which one backs it up, for each mix of present and
// missing poster and backdrop. Qt Test runs art() once per row of art_data(); a row carries the
// card kind, the two inputs and the expected pair. Nothing here touches a screen, so the main
// function starts no GUI application.
class TestCardArt : public QObject
{
    Q_OBJECT
private slots:
    void art_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("poster");
        QTest::addColumn<QString>("backdrop");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("fallback");
        const QString p = QStringLiteral("https://h/p.jpg"), b = QStringLiteral("https://h/b.jpg");
        const QString none;
        for (int kind : {int(CardKind::Poster), int(CardKind::Rank)}) {
            const QByteArray k = kind == CardKind::Poster ? "poster" : "rank";
            QTest::newRow(k + ", both") << kind << p << b << p << b;
            QTest::newRow(k + ", no poster") << kind << none << b << b << b;
            // A missing backdrop leaves the fallback empty here, while a wide card in the same
            // case names the poster as both url and fallback.
            QTest::newRow(k + ", no backdrop") << kind << p << none << p << none;
            QTest::newRow(k + ", neither") << kind << none << none << none << none;
        }
        const int wide = CardKind::Wide;
        QTest::newRow("wide, both") << wide << p << b << b << p;
        QTest::newRow("wide, no backdrop") << wide << p << none << p << p;
        QTest::newRow("wide, no poster") << wide << none << b << b << b;
        QTest::newRow("wide, neither") << wide << none << none << none << none;
    }

    void art()
    {
        QFETCH(int, kind);
        Item item;
        item.id = 3;
        QFETCH(QString, poster);
        QFETCH(QString, backdrop);
        item.poster = poster;
        item.backdrop = backdrop;
        const cardmath::Art art = cardmath::art(item, CardKind::Kind(kind));
        QTEST(art.url, "url");
        QTEST(art.fallback, "fallback");
    }
};

QTEST_GUILESS_MAIN(TestCardArt)
#include "tst_cardart.moc"
