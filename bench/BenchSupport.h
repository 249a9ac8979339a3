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
#include <time.h>

#include <algorithm>
#include <cstdio>

// The longest time between two turns of the event loop while it runs. With BRINVALE_BENCH_SPLIT
// set, each stretch longer than all before it is split on stderr: the GUI thread's own CPU time,
// its wait for a free CPU, and the rest off the CPU (blocked; in the threaded render loop mostly
// at sync, waiting for the frame in flight: QSG_RENDER_TIMING=1 shows "blockedForSync").
class LagProbe : public QObject
{
public:
    LagProbe()
    {
        m_timer.setInterval(0);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            const Times t = m_split ? times() : Times{};
            if (m_last && now - m_last > m_longest) {
                m_longest = now - m_last;
                if (m_split && m_longest > m_record) {
                    m_record = m_longest;
                    const qint64 cpu = t.cpu - m_lastTimes.cpu;
                    const qint64 queued = t.queued - m_lastTimes.queued;
                    std::fprintf(stderr, "longest stretch so far %.1f ms: on CPU %.1f ms, waiting for a CPU %.1f ms, "
                                         "blocked %.1f ms\n", m_longest / 1e6, cpu / 1e6, queued / 1e6,
                                 std::max<qint64>(0, m_longest - cpu - queued) / 1e6);
                }
            }
            m_last = now;
            m_lastTimes = t;
        });
    }
    void start() { m_longest = 0; m_last = 0; m_clock.start(); m_timer.start(); }
    double stopMs() { m_timer.stop(); return m_longest / 1e6; }

private:
    struct Times { qint64 cpu = 0; qint64 queued = 0; };
    // This thread's CPU time and time spent runnable without a CPU, in ns.
    static Times times()
    {
        Times t;
        timespec ts;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        t.cpu = ts.tv_sec * 1000000000LL + ts.tv_nsec;
        if (FILE *f = std::fopen("/proc/thread-self/schedstat", "r")) {
            long long run = 0, wait = 0;
            if (std::fscanf(f, "%lld %lld", &run, &wait) == 2)
                t.queued = wait;
            std::fclose(f);
        }
        return t;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
    const bool m_split = !qEnvironmentVariableIsEmpty("BRINVALE_BENCH_SPLIT");
    qint64 m_record = 0;
    Times m_lastTimes;
};

// Resident memory in MB, the image store's memory emptied first.
inline double rssWithoutImagesMB()
{
    ImageStore::shared()->clear();
    QTest::qWait(100);
    malloc_trim(0);
    return procfs::residentMB();
}
