#pragma once
// A repeating tick on the GUI thread (the Home carousel's clock). Views' models hold one; tests
// hand them a ticker they fire by hand instead of waiting for real time.
#include <QObject>
#include <QTimer>

class Ticker : public QObject
{
    Q_OBJECT

public:
    explicit Ticker(int intervalMs, QObject *parent = nullptr);

    int interval() const { return m_timer.interval(); }
    virtual void start() { m_timer.start(); }
    virtual void stop() { m_timer.stop(); }
    virtual bool isActive() const { return m_timer.isActive(); }

signals:
    void tick();

private:
    QTimer m_timer;
};
