#pragma once
// The screens' clock: a restartable one-shot wait (debounce, hint, picker close) or a repeating
// tick (the Home carousel). Tests switch it to manual and move time by hand, so nothing waits
// for real.
#include <QObject>
#include <QTimer>

class ScreenTimer : public QObject
{
    Q_OBJECT

public:
    explicit ScreenTimer(int intervalMs, QObject *parent = nullptr);

    int interval() const { return m_interval; }
    void setInterval(int ms);
    // A repeating timer fires every interval until stopped.
    void setRepeating(bool repeating);
    bool repeating() const { return m_repeating; }
    // (Re)starts the wait from now.
    void start();
    void stop();
    bool isActive() const;

    // Manual mode: only advance() moves time; it fires each time a wait has run out.
    void setManual(bool manual);
    bool manual() const { return m_manual; }
    void advance(int ms);

signals:
    void timeout();

private:
    void fire();

    QTimer m_timer;
    int m_interval = 0;
    bool m_manual = false;
    bool m_repeating = false;
    bool m_manualActive = false;
    int m_elapsed = 0;
};
