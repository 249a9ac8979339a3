#pragma once
// What the player model needs of a video engine: open one address, play, pause, seek, read the
// position and the duration, and five observations. The real one is MpvEngine; tests use a
// fake that sends the same observations in the same order.
#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <cmath>
#include <functional>
#include <limits>

class PlayerEngine : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the player model")
    Q_PROPERTY(bool paused READ paused NOTIFY pausedChanged)
    Q_PROPERTY(double position READ position NOTIFY positionChanged)
    Q_PROPERTY(double duration READ duration NOTIFY durationChanged)
    Q_PROPERTY(double volume READ volume WRITE setVolume NOTIFY volumeChanged)
    Q_PROPERTY(bool muted READ muted WRITE setMuted NOTIFY mutedChanged)

public:
    using QObject::QObject;

    static constexpr double unknown() { return std::numeric_limits<double>::quiet_NaN(); }

    // Starts loading the address, paused: playback begins when the model says play().
    virtual void open(const QUrl &url) = 0;
    Q_INVOKABLE virtual void play() = 0;
    Q_INVOKABLE virtual void pause() = 0;
    Q_INVOKABLE void togglePause() { paused() ? play() : pause(); }
    Q_INVOKABLE virtual void seek(double seconds) = 0;

    // NaN while unknown.
    virtual double position() const = 0;
    virtual double duration() const = 0;
    // A file is open (loaded or loading) and has not been closed.
    virtual bool hasItem() const = 0;
    virtual bool paused() const = 0;
    virtual double volume() const { return m_volume; }
    virtual void setVolume(double v) { if (v != m_volume) { m_volume = v; emit volumeChanged(); } }
    virtual bool muted() const { return m_muted; }
    virtual void setMuted(bool m) { if (m != m_muted) { m_muted = m; emit mutedChanged(); } }
    // The picture's width over its height as shown; 0 while unknown or where nothing is drawn.
    virtual double videoAspect() const { return 0; }

signals:
    // The file is loaded; duration is NaN when the engine knows none (a live stream).
    void ready(double duration);
    // The file could not be opened or ended with an error.
    void failed();
    // Playing was asked for but the engine waits for data.
    void waiting();
    void playing();
    void pausedNow();
    // The file played to its end.
    void ended();
    // Every 5 s of playback time, and when the time jumps.
    void tick();

    void pausedChanged();
    void positionChanged();
    void durationChanged();
    void volumeChanged();
    void mutedChanged();

protected:
    double m_volume = 100;
    bool m_muted = false;
};

using PlayerEngineFactory = std::function<PlayerEngine *()>;
