// Time from process start to the window's first frame, and resident memory at that moment,
// for the application next to a bare Qt Quick window. Run it under a display (xvfb-run).
// Prints figures; asserts nothing.
#include "Processes.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

// Both figures stay at -1 when a run ends, or reaches its time limit, without a frame.
struct Sample { double ms = -1; double rssMB = -1; bool webProcess = false; };

// Whether any process in the system runs the web engine's helper.
bool webEngineProcessRuns()
{
    // Entries such as sys have no comm file directly below them, so open() fails and they are
    // skipped.
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile f(QStringLiteral("/proc/%1/comm").arg(pid));
        // Linux cuts comm to 15 characters, so QtWebEngineProcess reads as QtWebEngineProc.
        if (f.open(QIODevice::ReadOnly) && f.readAll().startsWith("QtWebEngineProc"))
            return true;
    }
    return false;
}

Sample runOnce(const QString &program)
{
    // A new home for each run keeps settings and caches of one run from speeding up the next.
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.path() + QStringLiteral("/cache"));
    env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    // Makes Qt's render loop log its frames; the loop below looks for that text. Qt logs to stderr
    // by default, hence the merged channels.
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.scenegraph.time.renderloop=true"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    Sample s;
    QElapsedTimer t;
    t.start();
    p.start(program, {});
    QByteArray out;
    while (t.elapsed() < 30000 && p.state() != QProcess::NotRunning) {
        // The short wait lets the loop recheck the time limit and the process state. Output
        // accumulates because the marker may arrive split over two reads.
        p.waitForReadyRead(5);
        out += p.readAll();
        if (out.contains("frame rendered")) {
            // Taken before the memory and /proc reads, so their cost stays out of the figure.
            s.ms = t.nsecsElapsed() / 1e6;
            s.rssMB = procfs::residentMB(p.processId());
            s.webProcess = webEngineProcessRuns();
            break;
        }
    }
    p.kill();
    p.waitForFinished(5000);
    return s;
}

Sample median(const QString &program, int runs)
{
    std::vector<Sample> all;
    for (int i = 0; i < runs; ++i)
        all.push_back(runOnce(program));
    std::sort(all.begin(), all.end(), [](const Sample &a, const Sample &b) { return a.ms < b.ms; });
    // Needs at least one run. Five runs give index 2, the middle; two give index 1, the slower.
    // The memory figure comes from that same run, while webProcess is true if any run saw the
    // helper.
    Sample m = all[all.size() / 2];
    for (const Sample &s : all)
        m.webProcess = m.webProcess || s.webProcess;
    return m;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString dir = QCoreApplication::applicationDirPath();
    const QString brinvale = argc > 1 ? QString::fromLocal8Bit(argv[1]) : dir + QStringLiteral("/../src/brinvale");
    // A short run (BRINVALE_BENCH_SHORT) only proves the benchmark still works.
    const int runs = qEnvironmentVariableIsSet("BRINVALE_BENCH_SHORT") ? 2 : 5;
    const Sample bare = median(dir + QStringLiteral("/bench_startup_bare"), runs);
    const Sample ours = median(brinvale, runs);
    std::printf("bare Qt Quick window: first frame %.0f ms, resident %.1f MB\n", bare.ms, bare.rssMB);
    // With 200 ms and 80 MB bare against 300 ms and 120 MB, this prints 1.50x and +40.0 MB.
    std::printf("Brinvale:             first frame %.0f ms, resident %.1f MB (%.2fx time, +%.1f MB)\n",
                ours.ms, ours.rssMB, ours.ms / bare.ms, ours.rssMB - bare.rssMB);
    std::printf("web engine process at first frame: %s\n", ours.webProcess ? "yes" : "no");
    return 0;
}
