#pragma once
// A restartable one-shot timer for the screens' waits (debounce, hint, picker close).
// Tests switch it to manual and move time by hand, so nothing waits for real.
#include <QObject>
#include <QTimer>

class ScreenTimer : public QObject
{
    Q_OBJECT

public:
    explicit ScreenTimer(int intervalMs, QObject *parent = nullptr);

    int interval() const { return m_interval; }
    void setInterval(int ms);
    // (Re)starts the wait from now.
    void start();
    void stop();
    bool isActive() const;

    // Manual mode: only advance() moves time; it fires when the wait has run out.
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
    bool m_manualActive = false;
    int m_elapsed = 0;
};
