/*
 * Sends made-up wheel events straight to windows and checks which become steps, which are
 * swallowed and which pass on. The catcher reports through its step signal, while an observer on
 * the same window counts the events left over, so the two together show what happened to each
 * event. Delivery is synchronous, so results can be read right after sending, and the windows are
 * never shown.
 */
#include "WheelCatcher.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QWheelEvent>
#include <QtTest>

// Sees what reaches the window after the catcher (installed first, so it runs last).
class Observer : public QObject
{
public:
    int seen = 0;
    // Returning false lets the event continue; this filter counts and must not swallow anything
    // itself.
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Wheel)
            ++seen;
        return false;
    }
};

class TestWheelCatcher : public QObject
{
    Q_OBJECT

    static void wheel(QWindow *w, QPointF pos, QPoint pixel, QPoint angle)
    {
        // The filters on the window run inside sendEvent(), which does not take ownership, so the
        // event can live on the stack. Pixel and angle deltas are separate arguments because the
        // catcher treats them differently.
        QWheelEvent e(pos, w->mapToGlobal(pos), pixel, angle, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(w, &e);
    }

private slots:
    // The distance must be more than 2 in either direction. The sign is reversed: a positive delta
    // gives -1, a step back, and a negative one gives 1.
    void pixelStep_data()
    {
        QTest::addColumn<double>("dy");
        QTest::addColumn<int>("step");
        QTest::newRow("2.0 passes") << 2.0 << 0;
        QTest::newRow("-2.0 passes") << -2.0 << 0;
        QTest::newRow("2.5 steps back") << 2.5 << -1;
        QTest::newRow("-2.5 steps on") << -2.5 << 1;
        QTest::newRow("0 passes") << 0.0 << 0;
    }
    void pixelStep()
    {
        QFETCH(double, dy);
        QFETCH(int, step);
        QCOMPARE(WheelCatcher::pixelStep(dy), step);
    }

    // Whole events as the window gets them (pixel deltas arrive in whole pixels).
    void events_data()
    {
        QTest::addColumn<QPointF>("pos");
        QTest::addColumn<QPoint>("pixel");
        QTest::addColumn<QPoint>("angle");
        QTest::addColumn<QList<int>>("steps");
        QTest::addColumn<bool>("swallowed");
        const QPointF in(150, 150);
        // When pixel deltas are present they decide alone. Here the angle of 16 is ignored and the
        // event passes, while an angle without pixels is collected.
        QTest::newRow("pixel 2 passes") << in << QPoint(0, 2) << QPoint(0, 16) << QList<int>{} << false;
        QTest::newRow("pixel -2 passes") << in << QPoint(0, -2) << QPoint(0, -16) << QList<int>{} << false;
        QTest::newRow("pixel 3 steps back") << in << QPoint(0, 3) << QPoint(0, 24) << QList<int>{-1} << true;
        QTest::newRow("pixel -3 steps on") << in << QPoint(0, -3) << QPoint(0, -24) << QList<int>{1} << true;
        QTest::newRow("horizontal only passes") << in << QPoint(8, 0) << QPoint(64, 0) << QList<int>{} << false;
        // The delta of -9 would be enough for a step, so the position alone lets this event
        // through.
        QTest::newRow("outside the bounds passes") << QPointF(20, 20) << QPoint(0, -9) << QPoint(0, -72) << QList<int>{} << false;
        QTest::newRow("classic notch up") << in << QPoint() << QPoint(0, 120) << QList<int>{-1} << true;
        QTest::newRow("classic notch down") << in << QPoint() << QPoint(0, -120) << QList<int>{1} << true;
        // Half a notch is kept towards a later step, and the event is swallowed even though no
        // step comes of it.
        QTest::newRow("part of a notch: no step yet") << in << QPoint() << QPoint(0, -60) << QList<int>{} << true;
    }
    void events()
    {
        QFETCH(QPointF, pos);
        QFETCH(QPoint, pixel);
        QFETCH(QPoint, angle);
        QFETCH(QList<int>, steps);
        QFETCH(bool, swallowed);
        QQuickWindow window;
        window.resize(400, 400);
        Observer observer;
        // Qt runs the filter installed last first, so the observer has to be in place before the
        // catcher is created, or it would count swallowed events too.
        window.installEventFilter(&observer);
        auto *catcher = new WheelCatcher(window.contentItem());
        // The catcher covers 100 to 300 both ways: the point (150, 150) lies inside and (20, 20)
        // outside.
        catcher->setPosition({100, 100});
        catcher->setSize({200, 200});
        QList<int> got;
        connect(catcher, &WheelCatcher::step, this, [&](int s) { got.append(s); });
        wheel(&window, pos, pixel, angle);
        QCOMPARE(got, steps);
        QCOMPARE(observer.seen, swallowed ? 0 : 1);
    }

    void halfNotchesAddUp()
    {
        QQuickWindow window;
        window.resize(400, 400);
        auto *catcher = new WheelCatcher(window.contentItem());
        catcher->setSize({400, 400});
        QList<int> got;
        connect(catcher, &WheelCatcher::step, this, [&](int s) { got.append(s); });
        // 120 makes one notch. The first two events add up to -120 and give one step, and the
        // third leaves -60 waiting.
        wheel(&window, {10, 10}, {}, {0, -60});
        wheel(&window, {10, 10}, {}, {0, -60});
        wheel(&window, {10, 10}, {}, {0, -60});
        QCOMPARE(got, QList<int>{1});
        // A change of direction drops the part turned the other way.
        wheel(&window, {10, 10}, {}, {0, 60});
        // Had the waiting -60 been kept, these two events would sum to only 60 and give no step.
        // Dropped, they reach 120 and step back.
        wheel(&window, {10, 10}, {}, {0, 60});
        QCOMPARE(got, (QList<int>{1, -1}));
    }

    // Once the catcher is gone (or out of the window), everything passes.
    void removedCatcherPasses()
    {
        QQuickWindow window;
        window.resize(400, 400);
        Observer observer;
        window.installEventFilter(&observer);
        auto *catcher = new WheelCatcher(window.contentItem());
        catcher->setSize({400, 400});
        int steps = 0;
        connect(catcher, &WheelCatcher::step, this, [&] { ++steps; });
        // The catcher still exists but belongs to no window, so it must stop filtering the one it
        // left.
        catcher->setParentItem(nullptr);
        wheel(&window, {10, 10}, {0, -9}, {0, -72});
        QCOMPARE(observer.seen, 1);
        QCOMPARE(steps, 0);
        catcher->setParentItem(window.contentItem());
        wheel(&window, {10, 10}, {0, -9}, {0, -72});
        // Back in the window it steps and swallows again, so the observer stays at 1 until the
        // catcher is deleted and the next event makes it 2.
        QCOMPARE(steps, 1);
        delete catcher;
        wheel(&window, {10, 10}, {0, -9}, {0, -72});
        QCOMPARE(observer.seen, 2);
    }

    // Another window of the application is not watched.
    void otherWindowPasses()
    {
        QQuickWindow window, other;
        window.resize(400, 400);
        other.resize(400, 400);
        Observer observer;
        other.installEventFilter(&observer);
        auto *catcher = new WheelCatcher(window.contentItem());
        catcher->setSize({400, 400});
        int steps = 0;
        connect(catcher, &WheelCatcher::step, this, [&] { ++steps; });
        // The point would lie within the catcher's bounds in its own window, so only the choice of
        // window keeps this event from making a step.
        wheel(&other, {10, 10}, {0, -9}, {0, -72});
        QCOMPARE(steps, 0);
        QCOMPARE(observer.seen, 1);
    }
};

// Quick windows need a GUI application object, which this macro creates before the tests run.
QTEST_MAIN(TestWheelCatcher)
#include "tst_wheelcatcher.moc"
