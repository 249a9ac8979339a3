#include "MpvEngine.h"

#include "Trust.h"

#include <QFile>
#include <QTemporaryFile>
#include <mpv/client.h>

#include <atomic>
#include <cmath>
#include <utility>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

enum Observed : uint64_t { Duration = 1, TimePos, Pause, CoreIdle, PausedForCache, EofReached, Volume, Mute };

void setOption(mpv_handle *h, const char *name, const QByteArray &value)
{
    mpv_set_option_string(h, name, value.constData());
}

// The system's authorities plus the build's own certificate, in one private file: mpv's TLS
// reads a single file, and only what was compiled in is added to the system's list.
std::unique_ptr<QTemporaryFile> caFile()
{
    const QByteArray extra = Trust::extraCertificatePem();
    if (extra.isEmpty())
        return nullptr;
    auto f = std::make_unique<QTemporaryFile>();
    if (!f->open())
        return nullptr;
    f->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QFile system(QStringLiteral("/etc/ssl/certs/ca-certificates.crt"));
    if (system.open(QIODevice::ReadOnly))
        f->write(system.readAll() + '\n');
    f->write(extra);
    f->flush();
    return f;
}

} // namespace

MpvCore::MpvCore(mpv_handle *h, std::unique_ptr<QTemporaryFile> ca)
    : handle(h)
    , serial([] {
        static std::atomic<quint64> next{1};
        return next++;
    }())
    , caFile(std::move(ca))
{
}

MpvCore::~MpvCore()
{
    if (handle)
        mpv_terminate_destroy(handle);
#if defined(__GLIBC__)
    // mpv's threads leave their freed memory in per-thread heaps that glibc keeps; hand it
    // back, or every play and stop leaves the process larger.
    malloc_trim(0);
#endif
}

MpvEngine::MpvEngine(const Options &options, QObject *parent)
    : PlayerEngine(parent)
{
    mpv_handle *h = mpv_create();
    if (!h)
        return;
    setOption(h, "vo", "libmpv");
    // Nothing is fetched through helper scripts, and certificates are always checked.
    setOption(h, "ytdl", "no");
    setOption(h, "tls-verify", "yes");
    std::unique_ptr<QTemporaryFile> ca = caFile();
    if (ca)
        setOption(h, "tls-ca-file", QFile::encodeName(ca->fileName()));
    // Only TLS, whatever the address leads to: libavformat may open https (over tls and tcp)
    // and AES-encrypted HLS (crypto) only, so no playlist entry, segment or key is read over
    // plain http or from disk. Its protocol list cannot refuse a redirect to http (that runs
    // over tcp like https does), so no redirect is followed at all.
    const QByteArray tlsOnly = "protocol_whitelist=[https,tls,tcp,crypto],max_redirects=0";
    setOption(h, "stream-lavf-o", tlsOnly);
    setOption(h, "demuxer-lavf-o", tlsOnly);
    // Stay on the last frame at the end, as the screen keeps the finished episode shown.
    setOption(h, "keep-open", "yes");
    setOption(h, "idle", "yes");
    setOption(h, "pause", "yes");
    setOption(h, "input-default-bindings", "no");
    setOption(h, "osc", "no");
    setOption(h, "terminal", "no");
    setOption(h, "config", "no");
    // mpv's built-in scripts (statistics, console, conditional profiles) each run a Lua state
    // on a thread of its own: about 20 MB while playing, for overlays no binding here opens.
    setOption(h, "load-scripts", "no");
    setOption(h, "load-stats-overlay", "no");
    setOption(h, "load-osd-console", "no");
    setOption(h, "load-auto-profiles", "no");
    if (!options.audioOutput.isEmpty())
        setOption(h, "ao", options.audioOutput.toUtf8());
    // Decoding and memory: hardware decoding where the machine has it, and caches sized for
    // streaming (half a minute ahead at film bitrates, a little behind for short seeks back)
    // rather than mpv's defaults for local files (150 MiB ahead, 50 MiB behind).
    setOption(h, "hwdec", options.hardwareDecoding.toUtf8());
    setOption(h, "cache", "yes");
    setOption(h, "demuxer-max-bytes", "32MiB");
    setOption(h, "demuxer-max-back-bytes", "8MiB");
    // mpv's default is a decoding thread per core plus one, each holding frames of its own:
    // four decode full-HD H.264 as fast as nine here, with about 30 MB less held.
    setOption(h, "vd-lavc-threads", "4");
    if (mpv_initialize(h) < 0) {
        mpv_terminate_destroy(h);
        return;
    }
    m_core = std::make_shared<MpvCore>(h, std::move(ca));
    mpv_observe_property(h, Duration, "duration", MPV_FORMAT_DOUBLE);
    mpv_observe_property(h, TimePos, "time-pos", MPV_FORMAT_DOUBLE);
    mpv_observe_property(h, Pause, "pause", MPV_FORMAT_FLAG);
    mpv_observe_property(h, CoreIdle, "core-idle", MPV_FORMAT_FLAG);
    mpv_observe_property(h, PausedForCache, "paused-for-cache", MPV_FORMAT_FLAG);
    mpv_observe_property(h, EofReached, "eof-reached", MPV_FORMAT_FLAG);
    mpv_observe_property(h, Volume, "volume", MPV_FORMAT_DOUBLE);
    mpv_observe_property(h, Mute, "mute", MPV_FORMAT_FLAG);
    // Called on mpv's thread: hand over to ours.
    mpv_set_wakeup_callback(h, [](void *self) {
        QMetaObject::invokeMethod(static_cast<MpvEngine *>(self), "drainEvents", Qt::QueuedConnection);
    }, this);
}

MpvEngine::~MpvEngine()
{
    if (m_core) {
        mpv_set_wakeup_callback(m_core->handle, nullptr, nullptr);
        const char *cmd[] = {"stop", nullptr};
        mpv_command(m_core->handle, cmd);
    }
}

void MpvEngine::open(const QUrl &url)
{
    if (!m_core) {
        QMetaObject::invokeMethod(this, &PlayerEngine::failed, Qt::QueuedConnection);
        return;
    }
    m_hasItem = true;
    m_pendingUrl = url.toString(QUrl::FullyEncoded).toUtf8();
    if (m_renderReady)
        renderReady();
}

void MpvEngine::renderReady()
{
    if (m_renderReady && m_loaded && m_videoTrack > 0 && m_core) {
        // mpv dropped the video track with the render context before this one.
        mpv_set_property_async(m_core->handle, 0, "vid", MPV_FORMAT_INT64, &m_videoTrack);
    }
    m_renderReady = true;
    if (!m_core || m_pendingUrl.isEmpty())
        return;
    const QByteArray u = std::exchange(m_pendingUrl, QByteArray());
    const char *cmd[] = {"loadfile", u.constData(), "replace", nullptr};
    mpv_command_async(m_core->handle, 0, cmd);
}

void MpvEngine::play()
{
    if (!m_core)
        return;
    int flag = 0;
    mpv_set_property_async(m_core->handle, 0, "pause", MPV_FORMAT_FLAG, &flag);
}

void MpvEngine::pause()
{
    if (!m_core)
        return;
    int flag = 1;
    mpv_set_property(m_core->handle, "pause", MPV_FORMAT_FLAG, &flag);
}

void MpvEngine::seek(double seconds)
{
    if (!m_core)
        return;
    const QByteArray s = QByteArray::number(seconds, 'f', 3);
    const char *cmd[] = {"seek", s.constData(), "absolute", nullptr};
    mpv_command_async(m_core->handle, 0, cmd);
}

void MpvEngine::setVolume(double v)
{
    if (m_core)
        mpv_set_property_async(m_core->handle, 0, "volume", MPV_FORMAT_DOUBLE, &v);
}

void MpvEngine::setMuted(bool m)
{
    int flag = m ? 1 : 0;
    if (m_core)
        mpv_set_property_async(m_core->handle, 0, "mute", MPV_FORMAT_FLAG, &flag);
}

// How mpv's state becomes the model's observations:
//  ready    - FILE_LOADED, with the duration as mpv knows it then (NaN for a live stream);
//  failed   - END_FILE with an error (the model ignores it once playback has started);
//  waiting  - unpaused but paused for cache, or the core idles while not paused;
//  playing  - unpaused and the core runs;
//  ended    - each time eof-reached turns true (keep-open holds the last frame, paused);
//  tick     - time-pos crosses a multiple of 5 s, or jumps.
void MpvEngine::drainEvents()
{
    if (!m_core)
        return;
    for (;;) {
        mpv_event *ev = mpv_wait_event(m_core->handle, 0);
        if (ev->event_id == MPV_EVENT_NONE)
            break;
        switch (ev->event_id) {
        case MPV_EVENT_FILE_LOADED: {
            m_loaded = true;
            m_ended = false;
            m_videoTrack = 0;
            mpv_get_property(m_core->handle, "vid", MPV_FORMAT_INT64, &m_videoTrack);
            double d = 0;
            if (mpv_get_property(m_core->handle, "duration", MPV_FORMAT_DOUBLE, &d) >= 0 && std::isfinite(d)) {
                m_duration = d;
                emit durationChanged();
            }
            emit ready(m_duration);
            updateControl();
            break;
        }
        case MPV_EVENT_END_FILE: {
            const auto *end = static_cast<mpv_event_end_file *>(ev->data);
            if (end->reason == MPV_END_FILE_REASON_ERROR) {
                m_hasItem = false;
                m_loaded = false;
                emit failed();
            } else if (end->reason == MPV_END_FILE_REASON_EOF && !m_ended) {
                m_ended = true;
                emit ended();
            }
            break;
        }
        case MPV_EVENT_PROPERTY_CHANGE: {
            const auto *p = static_cast<mpv_event_property *>(ev->data);
            const bool has = p->format != MPV_FORMAT_NONE && p->data;
            const auto flag = [&] { return has && *static_cast<int *>(p->data) != 0; };
            const auto number = [&] { return has ? *static_cast<double *>(p->data) : unknown(); };
            switch (ev->reply_userdata) {
            case Duration:
                m_duration = number();
                emit durationChanged();
                break;
            case TimePos: {
                m_position = number();
                emit positionChanged();
                if (m_loaded && std::isfinite(m_position)) {
                    const bool jumped = !std::isfinite(m_lastTickPos) || std::abs(m_position - m_lastTickPos) > 5.5
                        || std::floor(m_position / 5) != std::floor(m_lastTickPos / 5);
                    const bool backwards = std::isfinite(m_lastTickPos) && m_position < m_lastTickPos - 1;
                    if (jumped || backwards) {
                        m_lastTickPos = m_position;
                        emit tick();
                    }
                }
                break;
            }
            case Pause:
                m_paused = flag();
                emit pausedChanged();
                updateControl();
                break;
            case CoreIdle:
                m_coreIdle = flag();
                updateControl();
                break;
            case PausedForCache:
                m_pausedForCache = flag();
                updateControl();
                break;
            case EofReached:
                // Leaving the end (a seek back) makes the next arrival there another end.
                if (!flag())
                    m_ended = false;
                else if (m_loaded && !m_ended) {
                    m_ended = true;
                    emit ended();
                }
                break;
            case Volume:
                if (has) {
                    m_volume = number();
                    emit volumeChanged();
                }
                break;
            case Mute:
                m_muted = flag();
                emit mutedChanged();
                break;
            }
            break;
        }
        default:
            break;
        }
    }
}

void MpvEngine::updateControl()
{
    if (!m_loaded)
        return;
    Control c = m_paused ? Control::Paused
        : (m_pausedForCache || m_coreIdle) ? Control::Waiting : Control::Playing;
    if (c == Control::Waiting && !m_pausedForCache) {
        // The core also idles at the end of the file, sometimes before eof-reached is
        // reported: that is not waiting for data.
        int eof = 0;
        mpv_get_property(m_core->handle, "eof-reached", MPV_FORMAT_FLAG, &eof);
        const bool atEnd = std::isfinite(m_duration) && std::isfinite(m_position) && m_position >= m_duration - 0.25;
        if (m_ended || eof || atEnd)
            c = Control::Paused;
    }
    if (c == m_control)
        return;
    m_control = c;
    switch (c) {
    case Control::Paused: emit pausedNow(); break;
    case Control::Waiting: emit waiting(); break;
    case Control::Playing: emit playing(); break;
    case Control::None: break;
    }
}

double MpvEngine::videoAspect() const
{
    if (!m_core)
        return 0;
    int64_t w = 0;
    int64_t h = 0;
    if (mpv_get_property(m_core->handle, "dwidth", MPV_FORMAT_INT64, &w) < 0
        || mpv_get_property(m_core->handle, "dheight", MPV_FORMAT_INT64, &h) < 0 || w <= 0 || h <= 0)
        return 0;
    return double(w) / double(h);
}
