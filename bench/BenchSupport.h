#pragma once
// What the catalogue and title benchmarks share: the GUI thread's longest stretch away from its
// event loop, and resident memory without the decoded artwork.
#include "ImageStore.h"
#include "Processes.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTest>
#include <QTimer>
#include <malloc.h>

#include <algorithm>

// The longest time between two turns of the event loop while it runs.
class LagProbe : public QObject
{
public:
    LagProbe()
    {
        m_timer.setInterval(0);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            if (m_last)
                m_longest = std::max(m_longest, now - m_last);
            m_last = now;
        });
    }
    void start() { m_longest = 0; m_last = 0; m_clock.start(); m_timer.start(); }
    double stopMs() { m_timer.stop(); return m_longest / 1e6; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

// Resident memory in MB, the image store's memory emptied first.
inline double rssWithoutImagesMB()
{
    ImageStore::shared()->clear();
    QTest::qWait(100);
    malloc_trim(0);
    return procfs::residentMB();
}
