#pragma once
// The PlayerEngine on libmpv. Pictures are drawn by VideoSurface through mpv's render API;
// this class owns the player, maps its events and properties to the model's observations
// and keeps the current position, duration and pause state.
#include "PlayerEngine.h"

#include <QString>
#include <memory>

struct mpv_handle;
class QTemporaryFile;

// The mpv handle, shared by the engine and the surface's renderer: the renderer must free its
// render context before the handle is destroyed, and may outlive the engine by a frame.
struct MpvCore
{
    explicit MpvCore(mpv_handle *h) : handle(h) {}
    ~MpvCore();
    MpvCore(const MpvCore &) = delete;
    MpvCore &operator=(const MpvCore &) = delete;
    mpv_handle *handle = nullptr;
};

class MpvEngine : public PlayerEngine
{
    Q_OBJECT
    QML_ANONYMOUS

public:
    struct Options
    {
        // mpv's audio output; "null" where no audio device exists (tests).
        QString audioOutput;
    };
    explicit MpvEngine(QObject *parent = nullptr) : MpvEngine(Options{}, parent) {}
    explicit MpvEngine(const Options &options, QObject *parent = nullptr);
    ~MpvEngine() override;

    void open(const QUrl &url) override;
    void play() override;
    void pause() override;
    void seek(double seconds) override;
    double position() const override { return m_position; }
    double duration() const override { return m_duration; }
    bool hasItem() const override { return m_hasItem; }
    bool paused() const override { return m_paused; }
    void setVolume(double v) override;
    void setMuted(bool m) override;

    std::shared_ptr<MpvCore> core() const { return m_core; }
    // mpv's video output needs the surface's render context before a file opens: the surface
    // calls this once its context for this engine exists, and the file opens then. A later
    // context (the picture moved to another window) takes up the video again.
    void renderReady();
    bool valid() const { return m_core != nullptr; }

private:
    enum class Control { None, Paused, Waiting, Playing };
    Q_INVOKABLE void drainEvents();
    void updateControl();

    std::shared_ptr<MpvCore> m_core;
    std::unique_ptr<QTemporaryFile> m_caFile;
    QByteArray m_pendingUrl;
    bool m_renderReady = false;
    bool m_hasItem = false;
    bool m_loaded = false;
    bool m_ended = false;
    bool m_paused = true;
    bool m_coreIdle = true;
    bool m_pausedForCache = false;
    Control m_control = Control::None;
    double m_position = unknown();
    double m_duration = unknown();
    double m_lastTickPos = unknown();
    qint64 m_videoTrack = 0;
};
