// Playback of the stand-in's mp4 over TLS, next to the mpv command-line player and Haruna on
// the same address in the same run: time from Play to the first video frame, resident memory
// while playing, CPU time per minute of playback; and the application's resident memory after
// ten and twenty plays and stops, with the curve; CPU per minute with the transport controls
// shown and hidden; whether mpv decodes in hardware; what the first play pays for loading the
// video module (libmpv with it). Run under a display (xvfb-run). Prints figures; asserts nothing.
// A missing mpv or Haruna is skipped with a line saying so.
#include "Api.h"
#include "HeapSettings.h"
#include "MpvEngine.h"
#include "PlayerChrome.h"
#include "PlayerModel.h"
#include "Processes.h"
#include "StandinFixture.h"
#include "TessaronApp.h"
#include "Updater.h"
#include "VideoModule.h"
#include "WebModule.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <functional>
#include <dlfcn.h>
#include <unistd.h>

Q_IMPORT_QML_PLUGIN(BrinvalePlugin)

namespace {

constexpr qint64 kMovie = 1;  // its first source is the stand-in's 40 s mp4
constexpr int kWidth = 1360;
constexpr int kHeight = 860;

// User plus system CPU seconds of one process (all its threads).
double cpuOf(qint64 pid)
{
    const QList<QByteArray> f = procfs::statFields(pid);
    if (f.size() < 13)
        return 0;
    return (f[11].toDouble() + f[12].toDouble()) / double(sysconf(_SC_CLK_TCK));
}

// A process and the descendants that `include` accepts (by their command name).
QList<qint64> tree(qint64 root, const std::function<bool(const QByteArray &)> &include)
{
    return QList<qint64>{root} + procfs::descendants(root, include);
}

struct Usage
{
    double rssMB = 0;
    double cpuS = 0;
};
Usage usage(const QList<qint64> &pids)
{
    Usage u;
    for (qint64 p : pids) {
        u.rssMB += procfs::residentMB(p);
        u.cpuS += cpuOf(p);
    }
    return u;
}

// Waits without spinning (a busy wait would count as the application's CPU time), looking at
// `done` every millisecond.
bool waitFor(const std::function<bool()> &done, int ms)
{
    if (done())
        return true;
    QEventLoop loop;
    QElapsedTimer t;
    t.start();
    QTimer poll;
    poll.setTimerType(Qt::PreciseTimer);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || t.elapsed() >= ms)
            loop.quit();
    });
    poll.start(1);
    loop.exec();
    return done();
}
// Sleeps in the event loop with a single timer: a measuring window must not wake the process
// every millisecond (that polling alone costs about 2 s of CPU per minute here).
void pause(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

double median(QList<double> v)
{
    if (v.isEmpty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Result
{
    double firstFrameMs = -1;  // from Play
    double launchMs = -1;      // from starting the process (peers only)
    double rssMB = -1;
    double cpuPerMinS = -1;
};

// Resident memory (median of one sample a second) and CPU time over `windowMs` of playback,
// scaled to a minute. `eachSecond` runs once a second inside the window.
void measurePlaying(const std::function<QList<qint64>()> &pids, int windowMs, Result &r,
                    const std::function<void()> &eachSecond = {})
{
    pause(1000);  // past the start-up work
    QList<double> rss;
    const double cpu0 = usage(pids()).cpuS;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < windowMs) {
        if (eachSecond)
            eachSecond();
        pause(std::min<qint64>(1000, windowMs - t.elapsed()));
        rss << usage(pids()).rssMB;
    }
    const double cpu1 = usage(pids()).cpuS;
    r.rssMB = median(rss);
    r.cpuPerMinS = (cpu1 - cpu0) / (t.nsecsElapsed() / 1e9) * 60.0;
}

// mpv's log time ("[  1.237]..." or "[  1.237][v]...") of the first line containing `marker`.
double logTime(const QByteArray &log, const QByteArray &marker)
{
    static const QRegularExpression re(QStringLiteral("^\\[\\s*([0-9.]+)\\]"));
    for (const QByteArray &line : log.split('\n'))
        if (line.contains(marker)) {
            const auto m = re.match(QString::fromUtf8(line));
            return m.hasMatch() ? m.captured(1).toDouble() : -1;
        }
    return -1;
}

// A peer player as a separate process. Its libmpv writes a log; the first frame is mpv's own
// "first video frame after restart shown" line, seen by polling the log.
Result runPeer(const QString &program, const QStringList &args, const QProcessEnvironment &env,
               const QString &logPath, const QByteArray &playMarker, int windowMs)
{
    Result r;
    QFile::remove(logPath);
    QProcess p;
    p.setProcessEnvironment(env);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    const QByteArray shown = "first video frame after restart shown";
    if (waitFor([&] { return p.state() == QProcess::NotRunning || procfs::read(logPath).contains(shown); }, 30000)
        && p.state() == QProcess::Running) {
        r.launchMs = t.nsecsElapsed() / 1e6;
        const QByteArray log = procfs::read(logPath);
        const double at = logTime(log, shown);
        const double from = playMarker.isEmpty() ? 0 : logTime(log, playMarker);
        r.firstFrameMs = playMarker.isEmpty() ? r.launchMs : (at >= 0 && from >= 0 ? (at - from) * 1000 : -1);
        const qint64 pid = p.processId();
        measurePlaying([pid] { return tree(pid, [](const QByteArray &) { return true; }); }, windowMs, r);
    }
    p.terminate();
    if (!p.waitForFinished(5000)) {
        p.kill();
        p.waitForFinished(5000);
    }
    return r;
}

// Haruna runs mpv commands of its own at start-up: they make it verify TLS against the
// stand-in's certificate, drop audio and write the log.
void writeHarunaConfig(const QString &configHome, const QStringList &commands)
{
    QDir().mkpath(configHome + QStringLiteral("/haruna"));
    QFile f(configHome + QStringLiteral("/haruna/haruna-custom-commands.conf"));
    if (!f.open(QIODevice::WriteOnly))
        return;
    QByteArray out;
    for (int i = 0; i < commands.size(); ++i)
        out += QStringLiteral("[Command_%1]\nCommand=%2\nOrder=%1\nOsdMessage=\nSetOnStartup=true\nType=startup\n\n")
                   .arg(i + 1)
                   .arg(commands[i])
                   .toUtf8();
    out += QStringLiteral("[General]\nCounter=%1\n").arg(commands.size()).toUtf8();
    f.write(out);
}

// Pages are found through the item tree: the pages of the navigation stack are no QObject
// children of the root view.
QQuickItem *visiblePlayerPage(QQuickItem *item)
{
    if (!item->isVisible())
        return nullptr;
    if (item->property("player").value<PlayerModel *>())
        return item;
    for (QQuickItem *child : item->childItems())
        if (QQuickItem *page = visiblePlayerPage(child))
            return page;
    return nullptr;
}

void printRow(const char *name, const Result &r, const char *note = "")
{
    std::printf("  %-9s first frame %6.0f ms   resident %6.1f MB   CPU %5.2f s per minute%s\n", name,
                r.firstFrameMs, r.rssMB, r.cpuPerMinS, note);
}

} // namespace

int main(int argc, char **argv)
{
    HeapSettings::apply();  // as the application does
    WebModule::prepare();
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");  // libmpv needs it
    QTemporaryDir home;
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home.path() + QStringLiteral("/cache")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + QStringLiteral("/config")));

    // A short run (BRINVALE_BENCH_SHORT) only proves the benchmark still works.
    const bool shortRun = qEnvironmentVariableIsSet("BRINVALE_BENCH_SHORT");
    const int rounds = shortRun ? 1 : 3;
    const int windowMs = shortRun ? 3000 : 20000;
    const int plays = shortRun ? 2 : 20;
    const int controlsMs = shortRun ? 3000 : 15000;

    StandinFixture standin;
    if (!standin.start()) {
        std::printf("the stand-in did not start\n");
        return 1;
    }
    const QString url = standin.baseUrl() + QStringLiteral("/media/feature.mp4");
    const QString cert = StandinFixture::certDir() + QStringLiteral("/cert.pem");

    Api api(standin.host());
    Updater updater(&api, 330);
    TessaronApp tessaron(&api, &updater);
    QQmlEngine engine;
    WebModule::addImportPath(&engine);
    QQuickWindow window;
    window.resize(kWidth, kHeight);
    QQmlComponent c(&engine);
    c.setData("import Brinvale\nimport QtQuick\nRootView {}", QUrl(QStringLiteral("qrc:/bench_player.qml")));
    auto *root = qobject_cast<QQuickItem *>(c.createWithInitialProperties({{"app", QVariant::fromValue(&tessaron)}}));
    if (!root) {
        std::printf("no root view: %s\n", qPrintable(c.errorString()));
        return 1;
    }
    root->setParentItem(window.contentItem());
    root->setSize(QSizeF(kWidth, kHeight));
    window.show();
    int frames = 0;
    QObject::connect(&window, &QQuickWindow::frameSwapped, [&frames] { ++frames; });
    waitFor([&] { return frames > 2; }, 10000);
    pause(2000);  // the home screen loads its rows and pictures
    const auto ourPids = [] {
        return tree(QCoreApplication::applicationPid(), [](const QByteArray &comm) { return comm.startsWith("QtWebEngineProc"); });
    };
    const double idleMB = usage(ourPids()).rssMB;

    // Making the first engine loads the video module, and libmpv with it.
    double firstEngineMs = -1;
    double laterEngineMs = -1;
    double firstPlayMs = -1;
    // Play as a card's Play button does; the first frame is the window's first frame after the
    // picture has drawn video. Engines run without audio, as the peers do.
    QQuickItem *page = nullptr;
    const auto play = [&](int measureMs) {
        Result r;
        page = nullptr;
        QElapsedTimer t;
        t.start();
        tessaron.model()->play(kMovie, 0);
        page = visiblePlayerPage(root);
        if (!page)
            return r;
        page->property("player").value<PlayerModel *>()->setEngineFactory([&] {
            QElapsedTimer made;
            made.start();
            PlayerEngine *e = VideoModule::makeEngine(&engine, {{"audioOutput", "null"}});
            (firstEngineMs < 0 ? firstEngineMs : laterEngineMs) = made.nsecsElapsed() / 1e6;
            return e;
        });
        QQuickItem *picture = nullptr;
        if (!waitFor([&] {
                picture = page->findChild<QQuickItem *>(QStringLiteral("videoPicture"));
                return picture && picture->property("framesShown").toInt() > 0;
            }, 30000))
            return r;
        const int drawn = frames;
        waitFor([&] { return frames > drawn; }, 2000);
        r.firstFrameMs = t.nsecsElapsed() / 1e6;
        if (firstPlayMs < 0)
            firstPlayMs = r.firstFrameMs;
        if (measureMs > 0)
            measurePlaying(ourPids, measureMs, r);
        return r;
    };
    const auto stop = [&] {
        tessaron.model()->goBack();
        pause(700);  // the engine is released after its final report
    };

    const QString mpv = QStandardPaths::findExecutable(QStringLiteral("mpv"));
    const QString haruna = QStandardPaths::findExecutable(QStringLiteral("haruna"));
    if (mpv.isEmpty())
        std::printf("mpv is not installed: skipped (apt-get install mpv)\n");
    if (haruna.isEmpty())
        std::printf("haruna is not installed: skipped (apt-get install haruna)\n");

    // CPU over a window of playback from the film's start, with the transport controls kept
    // shown by a pointer moving over the page every second, or left to hide themselves.
    const auto controlsWindow = [&](bool shown) {
        Result r;
        auto *model = page ? page->property("player").value<PlayerModel *>() : nullptr;
        auto *chrome = page ? page->property("chromeState").value<PlayerChrome *>() : nullptr;
        if (!model || !model->engine() || !chrome)
            return r;
        model->engine()->seek(0);
        const auto move = [&] { chrome->pointerMoved(page->height() / 2); };
        if (shown)
            move();
        else
            waitFor([&] { return !chrome->chrome(); }, 5000);
        measurePlaying(ourPids, controlsMs, r, shown ? std::function<void()>(move) : std::function<void()>());
        if (chrome->chrome() != shown)
            r.cpuPerMinS = -1;  // the controls were not as asked
        return r;
    };
    QString hwdec;
    const auto readHwdec = [&] {
        auto *model = page ? page->property("player").value<PlayerModel *>() : nullptr;
        PlayerEngine *e = model ? model->engine() : nullptr;
        if (!e || qstrcmp(e->metaObject()->className(), "MpvEngine") != 0)
            return;
        auto *mpvEngine = static_cast<MpvEngine *>(e);
        // libmpv's own calls, found once the module has loaded it: linking it would load it
        // at start and take its cost out of the first play. The module loads it privately, so
        // its symbols are not global: ask the loaded library itself.
        using GetString = char *(*)(mpv_handle *, const char *);
        using Free = void (*)(void *);
        void *lib = dlopen("libmpv.so.2", RTLD_LAZY | RTLD_NOLOAD);
        if (!lib) {
            hwdec = QStringLiteral("(libmpv not loaded)");
            return;
        }
        auto getString = reinterpret_cast<GetString>(dlsym(lib, "mpv_get_property_string"));
        auto release = reinterpret_cast<Free>(dlsym(lib, "mpv_free"));
        if (!mpvEngine->core() || !getString || !release) {
            dlclose(lib);
            return;
        }
        char *current = getString(mpvEngine->core()->handle, "hwdec-current");
        hwdec = current ? QString::fromUtf8(current) : QStringLiteral("(unknown)");
        release(current);
        dlclose(lib);
    };

    // The home screen keeps loading pictures well past the idle figure above; the peers have
    // played by the first Play, so what it holds then is the settled home screen.
    double settledMB = -1;
    QList<Result> ours, mpvRuns, harunaRuns, hidden, shown;
    for (int round = 0; round < rounds; ++round) {
        if (!mpv.isEmpty()) {
            const QString log = home.filePath(QStringLiteral("mpv.log"));
            // mpv at its best on this display: software OpenGL as our picture uses, no helper
            // scripts, no user configuration.
            mpvRuns << runPeer(mpv,
                               {"--no-config", "--ao=null", "--ytdl=no", "--vo=gpu", "--gpu-sw",
                                "--tls-verify=yes", "--tls-ca-file=" + cert,
                                QStringLiteral("--geometry=%1x%2").arg(kWidth).arg(kHeight),
                                "--log-file=" + log, url},
                               QProcessEnvironment::systemEnvironment(), log, {}, windowMs);
        }
        if (!haruna.isEmpty()) {
            QTemporaryDir harunaHome;
            const QString log = harunaHome.filePath(QStringLiteral("mpv.log"));
            const QString config = harunaHome.filePath(QStringLiteral("config"));
            writeHarunaConfig(config, {"set tls-verify yes", "set tls-ca-file " + cert, "set ao null",
                                       "set log-file " + log});
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("HOME"), harunaHome.path());
            env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
            env.insert(QStringLiteral("XDG_DATA_HOME"), harunaHome.filePath(QStringLiteral("data")));
            env.insert(QStringLiteral("XDG_CACHE_HOME"), harunaHome.filePath(QStringLiteral("cache")));
            // Haruna's Play is its "loadfile" command, once its window is up.
            harunaRuns << runPeer(haruna, {url}, env, log, "Run command: loadfile", windowMs);
        }
        if (round == 0)
            settledMB = usage(ourPids()).rssMB;
        ours << play(windowMs);
        readHwdec();
        hidden << controlsWindow(false);
        shown << controlsWindow(true);
        stop();
    }

    const auto med = [](const QList<Result> &runs, double Result::*field) {
        QList<double> v;
        for (const Result &r : runs)
            if (r.*field >= 0)
                v << r.*field;
        return median(v);
    };
    const auto summary = [&](const QList<Result> &runs) {
        Result r;
        r.firstFrameMs = med(runs, &Result::firstFrameMs);
        r.launchMs = med(runs, &Result::launchMs);
        r.rssMB = med(runs, &Result::rssMB);
        r.cpuPerMinS = med(runs, &Result::cpuPerMinS);
        return r;
    };
    const Result o = summary(ours), m = summary(mpvRuns), h = summary(harunaRuns);

    std::printf("Playing %s (%d x %d window, software OpenGL, no audio), medians of %d run(s), CPU over %d s\n",
                qPrintable(url), kWidth, kHeight, rounds, windowMs / 1000);
    std::printf("  Brinvale idle (home screen): resident %.1f MB; just before the first Play %.1f MB\n", idleMB,
                settledMB);
    printRow("Brinvale", o, "   (first frame from Play: sources asked, engine made, file opened)");
    if (!mpv.isEmpty())
        printRow("mpv", m, "   (first frame from launching mpv)");
    if (!haruna.isEmpty()) {
        printRow("Haruna", h, "   (first frame from its loadfile)");
        std::printf("  Haruna from launching it: first frame %.0f ms\n", h.launchMs);
    }
    const bool failed = o.firstFrameMs < 0 || (!mpv.isEmpty() && m.firstFrameMs < 0) || (!haruna.isEmpty() && h.firstFrameMs < 0);
    if (failed)
        std::printf("  (a player showed no frame in 30 s: its figures are -1)\n");
    if (!mpv.isEmpty() && m.firstFrameMs > 0) {
        std::printf("  first frame: %.2fx mpv (target at most 1.3x)", o.firstFrameMs / m.firstFrameMs);
        if (!haruna.isEmpty())
            std::printf(", %s Haruna (target: ahead)", o.firstFrameMs < h.firstFrameMs ? "ahead of" : "behind");
        std::printf("\n  resident while playing: %.1f MB (%+.1f MB over idle, %+.1f MB over the home screen just before"
                    " Play), target at most 1.3 x %.1f + %.1f = %.1f MB",
                    o.rssMB, o.rssMB - idleMB, o.rssMB - settledMB, m.rssMB, idleMB, 1.3 * m.rssMB + idleMB);
        if (!haruna.isEmpty())
            std::printf(", and below Haruna's %.1f MB", h.rssMB);
        std::printf("\n  CPU per minute: %.2fx mpv (target at most 1.2x)\n", o.cpuPerMinS / m.cpuPerMinS);
    }

    const Result oh = summary(hidden), os = summary(shown);
    std::printf("  Brinvale CPU per minute over %d s from the start: controls hidden %.2f s, controls shown %.2f s",
                controlsMs / 1000, oh.cpuPerMinS, os.cpuPerMinS);
    if (!mpv.isEmpty() && m.cpuPerMinS > 0)
        std::printf(" (%.2fx and %.2fx mpv)", oh.cpuPerMinS / m.cpuPerMinS, os.cpuPerMinS / m.cpuPerMinS);
    std::printf("\n  hardware decoding in use (mpv's hwdec-current): %s\n", qPrintable(hwdec));
    std::printf("  first play of the process: first frame %.0f ms; its engine made in %.1f ms, the video module and"
                " libmpv loaded with it\n",
                firstPlayMs, firstEngineMs);

    // Leaving the player releases the engine.
    std::printf("Resident memory after plays and stops (target: the 10th within 20 MB of the first)\n");
    QList<double> afterStop;
    for (int n = 0; n < plays; ++n) {
        play(0);
        pause(500);
        stop();
        afterStop << usage(ourPids()).rssMB;
    }
    std::printf("  an engine made once the module is loaded: %.1f ms\n", laterEngineMs);
    for (int n : {10, 20})
        if (n <= afterStop.size())
            std::printf("  after the first stop %.1f MB, after stop %d %.1f MB (%+.1f MB)\n", afterStop.first(), n,
                        afterStop[n - 1], afterStop[n - 1] - afterStop.first());
    std::printf("  the curve (MB after each stop):");
    for (double mb : afterStop)
        std::printf(" %.0f", mb);
    std::printf("\n");
    delete root;
    return 0;
}
