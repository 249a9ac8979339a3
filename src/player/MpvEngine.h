#pragma once
// The PlayerEngine on libmpv. Pictures are drawn by VideoSurface through mpv's render API;
// this class owns the player, maps its events and properties to the model's observations
// and keeps the current position, duration and pause state.
#include "PlayerEngine.h"

#include <QString>
#include <QTemporaryFile>
#include <memory>

struct mpv_handle;

// The mpv handle and what it reads while it lives, shared by the engine and the surface's
// renderer. Teardown order: the engine first clears its wakeup callback (mpv holds its lock
// while calling it, so none is running afterwards) and drops its share; the renderer frees
// its render context on the render thread (no update callback after that) and then drops
// its share; the handle is destroyed by whichever share goes last, so never before a render
// context made on it has been freed.
struct MpvCore
{
    MpvCore(mpv_handle *h, std::unique_ptr<QTemporaryFile> caFile);
    ~MpvCore();
    MpvCore(const MpvCore &) = delete;
    MpvCore &operator=(const MpvCore &) = delete;
    mpv_handle *handle = nullptr;
    // Tells cores apart where an address could be reused by the next one.
    const quint64 serial;
    // tls-ca-file: mpv opens it for every connection, so it lives as long as the handle.
    std::unique_ptr<QTemporaryFile> caFile;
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
        // mpv's hardware decoding: its safe automatic choice, which falls back to software
        // where the machine has none; "no" keeps decoding in software (tests).
        QString hardwareDecoding = QStringLiteral("auto-safe");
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
    double videoAspect() const override;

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
