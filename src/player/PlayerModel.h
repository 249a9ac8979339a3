/*
 * Declares the state a player screen binds to and the actions it calls. The screen sets the
 * service, calls start(), then follows the properties: either `engine` or `embedUrl` carries the
 * picture, depending on `isVideo`. stop() ends the model's use for good, since a load that resumes
 * afterwards gives up. Tests can swap the engine factory, the timers and the countdown step before
 * starting.
 */
#pragma once
// The playback state behind one player screen: asks the service for a title's sources, plays
// the first usable one (natively through a PlayerEngine, or as the service's embedded page),
// falls back to the next on failure, resumes, reports progress, counts down to the next
// episode and marks embedded episodes as watched. Lives on the GUI thread.
#include "J.h"
#include "PlayerEngine.h"
#include "PlayerTimers.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <memory>

class Api;

// Owns at most one current engine, replaced for each native source, while the service object is
// just watched through a QPointer and belongs to someone else.
class PlayerModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Api *api READ api WRITE setApi NOTIFY apiChanged)
    Q_PROPERTY(PlayerEngine *engine READ engine NOTIFY engineChanged)
    Q_PROPERTY(QUrl embedUrl READ embedUrl NOTIFY embedUrlChanged)
    Q_PROPERTY(int embedGeneration READ embedGeneration NOTIFY embedUrlChanged)
    Q_PROPERTY(bool isVideo READ isVideo NOTIFY isVideoChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool started READ started NOTIFY startedChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY errorChanged)
    Q_PROPERTY(qint64 countdown READ countdown NOTIFY countdownChanged)
    Q_PROPERTY(QString toast READ toast NOTIFY toastChanged)
    Q_PROPERTY(bool hasToast READ hasToast NOTIFY toastChanged)
    Q_PROPERTY(QString windowTitle READ windowTitle NOTIFY titlesChanged)
    Q_PROPERTY(QString loaderTitle READ loaderTitle NOTIFY titlesChanged)
    Q_PROPERTY(qint64 nextEpisode READ nextEpisode NOTIFY nextEpisodeChanged)
    Q_PROPERTY(bool embedWatched READ embedWatched NOTIFY embedWatchedChanged)

public:
    explicit PlayerModel(QObject *parent = nullptr);
    ~PlayerModel() override;

    static inline const QString everySourceFailed =
        QStringLiteral("Every source failed to load. Try again later or report it from the title page.");
    static inline const QString signInToTrack =
        QStringLiteral("Sign in to keep track of what you\u2019ve watched.");
    static inline const QString markedAsWatched = QStringLiteral("Marked as watched");
    // Measured on the clock between unforced reports, not in playback time.
    static constexpr int reportMinimumSeconds = 15;
    static constexpr int toastMs = 2600;
    // Also the number of steps, so a shorter step speeds the countdown up without changing what it
    // shows: 10 ms steps finish in about 100 ms.
    static constexpr int countdownSeconds = 10;

    // Seconds as "m:ss" below an hour, "h:mm:ss" from an hour on.
    Q_INVOKABLE static QString formatTime(qint64 seconds);

    Api *api() const { return m_api; }
    void setApi(Api *api);
    // Replaces how engines are made (tests) and the clock with its delayed calls.
    void setEngineFactory(PlayerEngineFactory factory)
    {
        m_factory = std::move(factory);
        // Keeps load() from warming up the real video module when engines come from elsewhere.
        m_realEngines = false;
    }
    // Must not be null, as the model calls through it unchecked. Calls already scheduled on the
    // old timers are not moved over.
    void setTimers(std::shared_ptr<PlayerTimers> timers) { m_timers = std::move(timers); }
    // One countdown step (1 s unless changed).
    void setCountdownStep(int ms) { m_countdownStep = ms; }

    // Null before the first source, between sources and while an embedded page shows.
    PlayerEngine *engine() const { return m_engine; }
    QUrl embedUrl() const { return m_embedUrl; }
    int embedGeneration() const { return m_embedGeneration; }
    bool isVideo() const { return m_isVideo; }
    bool loading() const { return m_loading; }
    bool started() const { return m_started; }
    QString error() const { return m_error.value_or(QString()); }
    // Tells no error from an error with empty text, which error() cannot.
    bool hasError() const { return m_error.has_value(); }
    qint64 countdown() const { return m_countdown; }
    QString toast() const { return m_toast.value_or(QString()); }
    bool hasToast() const { return m_toast.has_value(); }
    QString windowTitle() const { return m_windowTitle; }
    QString loaderTitle() const { return m_loaderTitle; }
    qint64 nextEpisode() const { return m_nextEpisode; }
    bool embedWatched() const { return m_embedWatched; }

    qint64 id() const { return m_id; }
    qint64 episode() const { return m_episode; }
    qint64 selected() const { return m_selected; }
    qint64 startAt() const { return m_startAt; }
    const QList<J> &sources() const { return m_sources; }
    // False before the first countdown and after a cancel; the last step also ends here, because
    // playNext() cancels its own run.
    bool countdownRunning() const { return m_countdownCancel && !*m_countdownCancel; }

    // Asks for the sources and starts the first usable one; never throws.
    QCoro::Task<void> load(qint64 id, qint64 episode);
    // Drops the returned task; the coroutine still runs to its end by itself.
    Q_INVOKABLE void start(qint64 id, qint64 episode) { load(id, episode); }
    // Starts the source at this index, or the first usable one after it.
    void play(qint64 index);
    // Moves to the source after the selected one, or shows the error when none is left.
    void advance();
    // Releases the engine but leaves an embedded page's address as it is.
    void teardown();
    // Everything that happens when the screen goes away.
    Q_INVOKABLE void stop();

    // The screen's actions.
    Q_INVOKABLE void retry();
    // Cancels the countdown and keeps the current episode on screen.
    Q_INVOKABLE void stay();
    Q_INVOKABLE void playNext();
    Q_INVOKABLE void markWatched() { markWatchedTask(); }
    QCoro::Task<void> markWatchedTask();
    // The page's counterpart to the engine's playing signal: it ends loading but does not set
    // `started`.
    Q_INVOKABLE void pageLoaded() { setLoading(false); }

    void startCountdown();
    // Without `force`, does nothing within `reportMinimumSeconds` of the last report.
    QCoro::Task<void> saveProgress(bool force);
    QCoro::Task<void> reportEmbedStart();
    Q_INVOKABLE void showToast(const QString &text);

signals:
    void apiChanged();
    void engineChanged();
    void embedUrlChanged();
    void isVideoChanged();
    void loadingChanged();
    void startedChanged();
    void errorChanged();
    void countdownChanged();
    void toastChanged();
    void titlesChanged();
    void nextEpisodeChanged();
    void embedWatchedChanged();

private:
    // The engine's observations.
    void engineReady(double duration);
    void engineFailed();
    void engineWaiting();
    void enginePlaying();
    void engineEnded();
    void engineTick();
    // `done` counts the steps already taken in the run that `cancel` belongs to.
    void countdownStep(std::shared_ptr<bool> cancel, int done);
    void cancelCountdown();

    void setEngine(PlayerEngine *engine);
    void setEmbedUrl(const QUrl &url);
    void setIsVideo(bool v);
    void setLoading(bool v);
    void setStarted(bool v);
    void setError(std::optional<QString> e);
    void setCountdown(qint64 v);
    void setToast(std::optional<QString> t);
    void setNextEpisode(qint64 v);
    void setEmbedWatched(bool v);

    QPointer<Api> m_api;
    // Each call must give a new engine, which the model then owns and deletes; null counts as a
    // failed source.
    PlayerEngineFactory m_factory;
    bool m_realEngines = true;  // made by the video module
    std::shared_ptr<PlayerTimers> m_timers;
    int m_countdownStep = 1000;

    // Owned here: teardown() hands it to deleteLater(), and the destructor deletes it directly.
    PlayerEngine *m_engine = nullptr;
    QList<QMetaObject::Connection> m_bag;
    QUrl m_embedUrl;
    // Rises with each embedded source played, so a reload of the same address can be noticed.
    int m_embedGeneration = 0;
    bool m_isVideo = true;
    bool m_loading = true;
    // Reset for each source. While false, a failure tries the next source and no native progress
    // is reported.
    bool m_started = false;
    std::optional<QString> m_error;
    qint64 m_countdown = 0;
    std::optional<QString> m_toast;
    QString m_windowTitle = QStringLiteral("Brinvale");
    QString m_loaderTitle;
    // Below 1 means there is none: no countdown starts and playNext() does nothing.
    qint64 m_nextEpisode = 0;
    bool m_embedWatched = false;

    qint64 m_id = 0;
    qint64 m_episode = 0;
    qint64 m_selected = 0;
    // Seconds, from the service's answer; applied when an engine reports ready.
    qint64 m_startAt = 0;
    QList<J> m_sources;
    QDateTime m_lastSaved;  // invalid: never
    // Shared with the pending step, which reads it when it fires; true means cancelled.
    std::shared_ptr<bool> m_countdownCancel;
    // Set by stop() and not cleared again, so one model serves one showing of the screen.
    bool m_stopped = false;
};
