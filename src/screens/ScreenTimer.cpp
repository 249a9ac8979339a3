/*
 * Runs a wait either on a QTimer or, in manual mode, on a count of elapsed milliseconds that
 * advance() raises. Both end in timeout().
 */
#include "ScreenTimer.h"

ScreenTimer::ScreenTimer(int intervalMs, QObject *parent) : QObject(parent), m_interval(intervalMs)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(intervalMs);
    connect(&m_timer, &QTimer::timeout, this, &ScreenTimer::fire);
}

void ScreenTimer::setInterval(int ms)
{
    m_interval = ms;
    m_timer.setInterval(ms);
}

void ScreenTimer::setRepeating(bool repeating)
{
    m_repeating = repeating;
    m_timer.setSingleShot(!repeating);
}

void ScreenTimer::start()
{
    if (m_manual) {
        m_manualActive = true;
        m_elapsed = 0;
    } else {
        m_timer.start();
    }
}

void ScreenTimer::stop()
{
    m_timer.stop();
    m_manualActive = false;
    m_elapsed = 0;
}

bool ScreenTimer::isActive() const { return m_manual ? m_manualActive : m_timer.isActive(); }

void ScreenTimer::setManual(bool manual)
{
    // Ends a wait of either mode, so none carries over the switch.
    stop();
    m_manual = manual;
}

void ScreenTimer::advance(int ms)
{
    if (!m_manual || !m_manualActive)
        return;
    m_elapsed += ms;
    // m_manualActive is read again each round because a slot may stop the timer. Repeating every
    // 100 ms, advance(250) fires twice and keeps 50.
    while (m_manualActive && m_elapsed >= m_interval) {
        // An interval of 0 would never lower m_elapsed and loop on, so it fires once and ends.
        if (m_repeating && m_interval > 0) {
            m_elapsed -= m_interval;
        } else {
            m_manualActive = false;
            m_elapsed = 0;
        }
        fire();
    }
}

void ScreenTimer::fire() { emit timeout(); }
