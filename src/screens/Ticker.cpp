/*
 * Relays the timeouts of a precise, repeating QTimer as tick().
 */
#include "Ticker.h"

Ticker::Ticker(int intervalMs, QObject *parent) : QObject(parent)
{
    m_timer.setInterval(intervalMs);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &Ticker::tick);
}
