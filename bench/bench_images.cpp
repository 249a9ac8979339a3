// Artwork loading costs against the stand-in service over TLS: memory hits, disk hits with
// decoding, first loads of ~300 KB images, and how long the GUI thread stalls while 200 images
// load at once. Prints figures; asserts nothing.
#include "ImageStore.h"
#include "StandinFixture.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

QString noiseUrl(const StandinFixture &standin, int n)
{
    return standin.baseUrl() + QStringLiteral("/img/noise/%1.png").arg(n);
}

ImageStoreOptions benchOptions()
{
    ImageStoreOptions options;
    QFile cert(StandinFixture::certDir() + QStringLiteral("/cert.pem"));
    if (cert.open(QIODevice::ReadOnly))
        options.trustedCertPem = cert.readAll();
    options.trimAtStart = false;
    return options;
}

// CPU time this thread has used: tells its own work apart from waiting for a core.
qint64 threadCpuNanos()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Loads every address at once and waits for all of them, with a 1 ms timer on this (the GUI)
// thread recording the longest gap between its ticks.
struct Burst
{
    qint64 totalMs = 0;
    double longestGapMs = 0;
    double longestWorkMs = 0;  // GUI-thread CPU time within the longest-working gap
    double issueMs = 0;     // making the requests
    int images = 0;
};

Burst loadAllAtOnce(ImageStore &store, const QStringList &urls)
{
    Burst burst;
    QEventLoop loop;
    QObject context;
    QElapsedTimer clock;
    qint64 lastTick = 0;
    qint64 lastCpu = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        const qint64 cpu = threadCpuNanos();
        burst.longestGapMs = std::max(burst.longestGapMs, (now - lastTick) / 1e6);
        burst.longestWorkMs = std::max(burst.longestWorkMs, (cpu - lastCpu) / 1e6);
        lastTick = now;
        lastCpu = cpu;
    });
    int pending = int(urls.size());
    clock.start();
    lastCpu = threadCpuNanos();
    ticker.start();
    // The requests are made inside the measured time: views make them on this thread too.
    for (const QString &url : urls)
        store.load(url, &context, [&](const QImage &img) {
            burst.images += img.isNull() ? 0 : 1;
            if (--pending == 0)
                loop.quit();
        });
    burst.issueMs = clock.nsecsElapsed() / 1e6;
    if (urls.isEmpty())
        QTimer::singleShot(1000, &loop, &QEventLoop::quit);
    loop.exec();
    burst.totalMs = clock.elapsed();
    return burst;
}

double perImageMicros(qint64 nsecs, int count) { return nsecs / 1e3 / count; }

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("BRINVALE_STANDIN"))
        qputenv("BRINVALE_STANDIN",
                (app.applicationDirPath() + QStringLiteral("/../standin/brinvale-standin")).toUtf8());
    StandinFixture standin;
    if (!standin.start()) {
        std::fprintf(stderr, "the stand-in service did not start (set BRINVALE_STANDIN)\n");
        return 1;
    }

    const int burstSize = 200;
    QStringList urls;
    for (int i = 0; i < burstSize; ++i)
        urls << noiseUrl(standin, i);

    // The stand-in draws each image on its first request; draw them all before measuring.
    {
        QTemporaryDir warmRoot;
        ImageStore warm(warmRoot.path(), benchOptions());
        loadAllAtOnce(warm, urls);
    }

    QTemporaryDir root;
    std::printf("ImageStore (stand-in over TLS on loopback, images of ~300 KB PNG, 320x320)\n");
    {
        // What the machine itself costs: the same timer for 1 s with nothing loading.
        ImageStore idle(root.path(), benchOptions());
        const Burst b = loadAllAtOnce(idle, {});
        std::printf("  idle GUI thread for 1 s:        longest gap %.2f ms, longest work %.2f ms "
                    "(the machine's own noise)\n",
                    b.longestGapMs, b.longestWorkMs);
    }

    // First loads, one after another: download, decode, file write.
    {
        ImageStore store(root.path(), benchOptions());
        const int n = 40;
        QElapsedTimer t;
        t.start();
        int ok = 0;
        for (int i = 0; i < n; ++i)
            ok += QCoro::waitFor(store.image(urls[i])).isNull() ? 0 : 1;
        std::printf("  first load, one at a time:      %8.1f us per image (%d/%d loaded)\n",
                    perImageMicros(t.nsecsElapsed(), n), ok, n);

        // Memory hits: the synchronous lookup and the awaited load that finds memory.
        const int hits = 200000;
        t.restart();
        int found = 0;
        for (int i = 0; i < hits; ++i)
            found += store.cached(urls[i % n]).isNull() ? 0 : 1;
        std::printf("  memory hit, cached():           %8.3f us per image (%d found)\n",
                    perImageMicros(t.nsecsElapsed(), hits), found);
        const int awaited = 20000;
        t.restart();
        for (int i = 0; i < awaited; ++i)
            QCoro::waitFor(store.image(urls[i % n]));
        std::printf("  memory hit, co_await image():   %8.3f us per image\n",
                    perImageMicros(t.nsecsElapsed(), awaited));
    }

    // Disk hits: a new store on the same root has an empty memory; each load reads and decodes.
    {
        ImageStore store(root.path(), benchOptions());
        const int n = 40;
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < n; ++i)
            QCoro::waitFor(store.image(urls[i]));
        std::printf("  disk hit (read + decode), one at a time: %8.1f us per image\n",
                    perImageMicros(t.nsecsElapsed(), n));
    }

    // 200 at once: first the downloads (the first 40 are on disk already, so start from a fresh
    // root), then the same 200 from disk.
    {
        QTemporaryDir burstRoot;
        {
            ImageStore store(burstRoot.path(), benchOptions());
            const Burst b = loadAllAtOnce(store, urls);
            std::printf("  %d first loads at once:         %5lld ms in all (%.1f ms per image), "
                        "%d loaded\n      GUI thread: longest gap %.2f ms, longest work %.2f ms, "
                        "requests made in %.2f ms\n",
                        burstSize, b.totalMs, double(b.totalMs) / burstSize, b.images,
                        b.longestGapMs, b.longestWorkMs, b.issueMs);
        }
        ImageStore store(burstRoot.path(), benchOptions());
        const Burst b = loadAllAtOnce(store, urls);
        std::printf("  %d disk hits at once:           %5lld ms in all (%.1f ms per image), "
                    "%d loaded\n      GUI thread: longest gap %.2f ms, longest work %.2f ms, "
                    "requests made in %.2f ms\n",
                    burstSize, b.totalMs, double(b.totalMs) / burstSize, b.images, b.longestGapMs,
                    b.longestWorkMs, b.issueMs);
    }
    return 0;
}
