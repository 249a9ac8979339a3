// The player screen's own state: the full-screen exit hint with its generation rule, and the
// pointer-idleness rule of the controls. Time moves by hand.
#include "FakeEngine.h"
#include "PlayerChrome.h"

#include <QtTest>

namespace {

// Runs "<ms> <event> [y]" lines in time order on a chrome whose clock starts at 0, then moves
// the clock to `until`. Events: full, appear-full (shown in a full-screen window), window (leave
// full screen), move <y>, enter, leave, start.
void play(PlayerChrome &c, FakeTimers &t, const QStringList &events, qint64 until)
{
    qint64 now = 0;
    for (const QString &line : events) {
        const QStringList f = line.split(QLatin1Char(' '));
        const qint64 at = f[0].toLongLong();
        t.advance(at - now);
        now = at;
        const QString e = f[1];
        if (e == QLatin1String("full"))
            c.setFullScreen(true);
        else if (e == QLatin1String("appear-full"))
            c.appear(true);
        else if (e == QLatin1String("window"))
            c.setFullScreen(false);
        else if (e == QLatin1String("move"))
            c.pointerMoved(f[2].toDouble());
        else if (e == QLatin1String("enter"))
            c.hintHover(true);
        else if (e == QLatin1String("leave"))
            c.hintHover(false);
        else if (e == QLatin1String("start"))
            c.setStarted(true);
        else
            qFatal("unknown event %s", qPrintable(e));
    }
    t.advance(until - now);
}

} // namespace

class TestPlayerChrome : public QObject
{
    Q_OBJECT

private slots:
    // The hint shows for 2.25 s after the last reason to show it, fades for 2 s and leaves the
    // layout 2.1 s after the fade began; a newer show voids every older hide.
    void hint_data()
    {
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<int>("at");
        QTest::addColumn<bool>("hint");
        QTest::addColumn<qreal>("opacity");

        const QStringList full{"0 full"};
        QTest::newRow("shown on entering") << full << 0 << true << 1.0;
        QTest::newRow("held until 2.25 s") << full << 2249 << true << 1.0;
        QTest::newRow("fading from 2.25 s") << full << 2250 << true << 0.0;
        QTest::newRow("in the layout until 4.35 s") << full << 4349 << true << 0.0;
        QTest::newRow("gone at 4.35 s") << full << 4350 << false << 0.0;

        const QStringList nearTop{"0 full", "2000 move 69"};
        QTest::newRow("near the top: the first hide is void") << nearTop << 2250 << true << 1.0;
        QTest::newRow("near the top: held 2.25 s after") << nearTop << 4249 << true << 1.0;
        QTest::newRow("near the top: fades after") << nearTop << 4250 << true << 0.0;
        QTest::newRow("near the top: gone after") << nearTop << 6350 << false << 0.0;
        QTest::newRow("70 points down is not near")
            << QStringList{"0 full", "2000 move 70"} << 2250 << true << 0.0;
        QTest::newRow("after it left, shown again")
            << QStringList{"0 full", "5000 move 10"} << 5000 << true << 1.0;
        QTest::newRow("in a window, never shown")
            << QStringList{"0 move 10"} << 100 << false << 0.0;

        const QStringList hover{"0 full", "1000 enter"};
        QTest::newRow("pointer on it: stays") << hover << 20000 << true << 1.0;
        QTest::newRow("pointer leaves: held 2.25 s")
            << (hover + QStringList{"20000 leave"}) << 22249 << true << 1.0;
        QTest::newRow("pointer leaves: fades")
            << (hover + QStringList{"20000 leave"}) << 22250 << true << 0.0;
        QTest::newRow("pointer leaves: gone")
            << (hover + QStringList{"20000 leave"}) << 24350 << false << 0.0;

        QTest::newRow("pointer on it, moving: stays")
            << (hover + QStringList{"1500 move 30", "1600 move 31"}) << 20000 << true << 1.0;
        QTest::newRow("pointer moved on it, then leaves: gone")
            << (hover + QStringList{"1500 move 30", "20000 leave"}) << 24350 << false << 0.0;

        QTest::newRow("opened in full screen: no hint")
            << QStringList{"0 appear-full"} << 100 << false << 0.0;
        QTest::newRow("opened in full screen: away from the top, none")
            << QStringList{"0 appear-full", "500 move 300"} << 600 << false << 0.0;
        QTest::newRow("opened in full screen: shown near the top")
            << QStringList{"0 appear-full", "500 move 300", "1000 move 20"} << 1000 << true << 1.0;

        const QStringList again{"0 full", "1000 window", "1500 full"};
        QTest::newRow("leaving full screen removes it at once")
            << QStringList{"0 full", "1000 window"} << 1000 << false << 0.0;
        QTest::newRow("entering again: the old hide is void") << again << 2250 << true << 1.0;
        QTest::newRow("entering again: its own hide") << again << 3750 << true << 0.0;
        QTest::newRow("entering again: its own end") << again << 5850 << false << 0.0;
    }
    void hint()
    {
        QFETCH(QStringList, events);
        QFETCH(int, at);
        QFETCH(bool, hint);
        QFETCH(qreal, opacity);
        auto timers = std::make_shared<FakeTimers>();
        PlayerChrome c;
        c.setTimers(timers);
        play(c, *timers, events, at);
        QCOMPARE(c.hint(), hint);
        QCOMPARE(c.hintOpacity(), opacity);
    }

    // The controls hide at the first 1 s turn that finds more than 3 s since the last pointer
    // movement, only once playback has started; any movement brings them back at once.
    void idle_data()
    {
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<int>("at");
        QTest::addColumn<bool>("chrome");

        QTest::newRow("not started: stays") << QStringList{} << 20000 << true;
        QTest::newRow("started: 3 s is not more than 3 s") << QStringList{"0 start"} << 3999 << true;
        QTest::newRow("started: hidden at the next turn") << QStringList{"0 start"} << 4000 << false;
        QTest::newRow("a movement restarts the wait") << QStringList{"0 start", "2500 move 400"} << 5999 << true;
        QTest::newRow("hidden after the movement") << QStringList{"0 start", "2500 move 400"} << 6000 << false;
        QTest::newRow("a movement brings them back")
            << QStringList{"0 start", "5000 move 400"} << 5000 << true;
        QTest::newRow("started late: the next turn hides")
            << QStringList{"5500 start"} << 6000 << false;
    }
    void idle()
    {
        QFETCH(QStringList, events);
        QFETCH(int, at);
        QFETCH(bool, chrome);
        auto timers = std::make_shared<FakeTimers>();
        PlayerChrome c;
        c.setTimers(timers);
        play(c, *timers, events, at);
        QCOMPARE(c.chrome(), chrome);
    }
};

QTEST_GUILESS_MAIN(TestPlayerChrome)
#include "tst_playerchrome.moc"
