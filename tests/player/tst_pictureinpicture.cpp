// Picture-in-picture's rules without a display: which surface draws the engine in each state,
// what ends it, and the small window's place and sizes.
#include "FakeEngine.h"
#include "PictureInPicture.h"

#include <QSignalSpy>
#include <QtTest>

class TestPictureInPicture : public QObject
{
    Q_OBJECT

    std::shared_ptr<FakeJournal> m_journal = std::make_shared<FakeJournal>();

private slots:
    // Without windows each handover completes on the next turn of the event loop.
    void handsOverAndBack()
    {
        FakeEngine engine(m_journal);
        PictureInPicture pip;
        pip.setEngine(&engine);
        QCOMPARE(pip.mainEngine(), &engine);
        QCOMPARE(pip.pipEngine(), nullptr);
        QVERIFY(!pip.active());

        pip.start();
        QVERIFY(pip.active());
        QVERIFY(pip.windowWanted());
        // The screen's surface lets go before the window's takes the engine.
        QCOMPARE(pip.mainEngine(), nullptr);
        QCOMPARE(pip.pipEngine(), nullptr);
        QTRY_COMPARE(pip.pipEngine(), &engine);
        QCOMPARE(pip.mainEngine(), nullptr);

        pip.start();  // already on: nothing changes
        QCOMPARE(pip.pipEngine(), &engine);

        pip.stop();
        QCOMPARE(pip.pipEngine(), nullptr);
        QVERIFY(pip.active());
        QTRY_COMPARE(pip.mainEngine(), &engine);
        QVERIFY(!pip.active());
        QVERIFY(!pip.windowWanted());
    }

    void nothingToMoveWithoutAnEngine()
    {
        PictureInPicture pip;
        pip.start();
        QVERIFY(!pip.active());
        QVERIFY(!pip.windowWanted());
    }

    // The engine going (the player stops, an embedded page follows) ends it at once; a new
    // engine (the next source or episode) plays where the video is.
    void followsTheEngine()
    {
        FakeEngine first(m_journal);
        FakeEngine next(m_journal);
        PictureInPicture pip;
        pip.setEngine(&first);
        pip.start();
        QTRY_COMPARE(pip.pipEngine(), &first);
        pip.setEngine(&next);
        QCOMPARE(pip.pipEngine(), &next);
        QCOMPARE(pip.mainEngine(), nullptr);
        QVERIFY(pip.active());

        pip.setEngine(nullptr);
        QVERIFY(!pip.active());
        QVERIFY(!pip.windowWanted());
        QCOMPARE(pip.pipEngine(), nullptr);
        QCOMPARE(pip.mainEngine(), nullptr);
        pip.setEngine(&first);
        QCOMPARE(pip.mainEngine(), &first);
    }

    // Ended while handing over: the late handover does nothing.
    void endedWhileLeaving()
    {
        FakeEngine engine(m_journal);
        PictureInPicture pip;
        pip.setEngine(&engine);
        pip.start();
        pip.setEngine(nullptr);
        QTest::qWait(20);
        QVERIFY(!pip.active());
        QCOMPARE(pip.pipEngine(), nullptr);
    }

    void startGeometry_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<qreal>("aspect");
        QTest::addColumn<QRect>("geometry");
        QTest::newRow("16:9") << QRect(0, 0, 1400, 900) << 16.0 / 9.0 << QRect(1400 - 24 - 400, 900 - 24 - 225, 400, 225);
        QTest::newRow("4:3, screen offset") << QRect(100, 30, 1280, 800) << 4.0 / 3.0 << QRect(100 + 1280 - 24 - 400, 30 + 800 - 24 - 300, 400, 300);
        QTest::newRow("tiny screen") << QRect(0, 0, 320, 200) << 16.0 / 9.0 << QRect(320 - 24 - 320, 200 - 24 - 180, 320, 180);
    }
    void startGeometry()
    {
        QFETCH(QRect, available);
        QFETCH(qreal, aspect);
        QTEST(PictureInPicture::startGeometry(available, aspect), "geometry");
    }

    // Resizing keeps the aspect ratio: the dimension moved more leads; never under 240 wide,
    // never beyond the screen.
    void fitted_data()
    {
        QTest::addColumn<QSize>("wanted");
        QTest::addColumn<QSize>("was");
        QTest::addColumn<qreal>("aspect");
        QTest::addColumn<QSize>("size");
        const QSize was(400, 225);
        QTest::newRow("wider") << QSize(480, 230) << was << 16.0 / 9.0 << QSize(480, 270);
        QTest::newRow("taller") << QSize(410, 315) << was << 16.0 / 9.0 << QSize(560, 315);
        QTest::newRow("same") << was << was << 16.0 / 9.0 << was;
        QTest::newRow("too small") << QSize(100, 60) << was << 16.0 / 9.0 << QSize(240, 135);
        QTest::newRow("beyond the screen") << QSize(3000, 1700) << was << 16.0 / 9.0 << QSize(1400, 788);
        QTest::newRow("scope picture") << QSize(600, 225) << was << 2.39 << QSize(600, 251);
    }
    void fitted()
    {
        QFETCH(QSize, wanted);
        QFETCH(QSize, was);
        QFETCH(qreal, aspect);
        QTEST(PictureInPicture::fitted(wanted, was, aspect, QSize(1400, 900)), "size");
    }
};

QTEST_MAIN(TestPictureInPicture)
#include "tst_pictureinpicture.moc"
