#pragma once
// A diagnostic for breaking a benchmark process's memory down: with BRINVALE_BENCH_DUMP=<folder>
// set, dumpMemory(stage) writes the process's mappings (<pid>-<stage>.smaps) and the C heap's
// state (<pid>-<stage>.malloc, glibc's malloc_info) there. Nothing when it is not set.
// With BRINVALE_BENCH_STOP=<stage> too, the process ends right after that stage's dump, its
// allocations still live: a heap profiler run around it (BRINVALE_BENCH_WRAP in bench_home)
// then shows what was live at that moment.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdio>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {
void dumpMemory(const char *stage)
{
    const QByteArray dir = qgetenv("BRINVALE_BENCH_DUMP");
    if (dir.isEmpty())
        return;
    const QByteArray base = dir + '/' + QByteArray::number(qint64(getpid())) + '-' + stage;
    QFile in(QStringLiteral("/proc/self/smaps")), out(QString::fromLocal8Bit(base + ".smaps"));
    if (in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly))
        out.write(in.readAll());
#if defined(__GLIBC__)
    if (FILE *f = std::fopen((base + ".malloc").constData(), "w")) {
        malloc_info(0, f);
        std::fclose(f);
    }
#endif
    // A heap profile of one moment: the process ends here, its allocations still live.
    if (qgetenv("BRINVALE_BENCH_STOP") == stage) {
        std::fflush(stdout);
        _exit(0);
    }
}
} // namespace
