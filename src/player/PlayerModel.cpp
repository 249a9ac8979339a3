/*
 * Turns a title's source list into playback, trying entries in order until one plays. load()
 * fetches the list and calls play(), which drops the previous engine, then opens a page or a new
 * engine; unusable entries and early failures go through advance() to the next one. Engine signals
 * then drive the loading and started state, progress reports and the countdown, which ends in
 * load() for the next episode. Coroutines here can resume after the model is gone, so those that
 * touch it after a wait hold a QPointer and check it first.
 */
#include "PlayerModel.h"

#include "Api.h"
#include "ServiceKeys.h"
#include "VideoModule.h"

#include <QQmlEngine>

#include <cmath>
#include <limits>

namespace {

// On false, `out` is left untouched. The bounds lie just inside the 64-bit limit of about 9.22e18,
// so the cast cannot overflow; 83.9 gives 83.
bool wholeSeconds(double v, qint64 *out)
{
    // Truncated toward zero; anything outside the 64-bit range is not a position.
    if (!std::isfinite(v) || v >= 9.2e18 || v <= -9.2e18)
        return false;
    *out = static_cast<qint64>(v);
    return true;
}

QString dec(qint64 v) { return QString::number(v); }

// QStringLiteral does not compile inside coroutines with this compiler.
QString L(const char *utf8) { return QString::fromUtf8(utf8); }

} // namespace

PlayerModel::PlayerModel(QObject *parent)
    : QObject(parent)
    // The real engine loads with the first video, in the engine of the screen that plays it.
    , m_factory([this] { return VideoModule::makeEngine(qmlEngine(this)); })
    , m_timers(std::make_shared<PlayerTimers>())
{
}

// The connections go before the engine, so nothing it emits while being destroyed reaches a
// half-destroyed model. Deleting a null engine is harmless.
PlayerModel::~PlayerModel()
{
    cancelCountdown();
    for (const auto &c : std::as_const(m_bag))
        disconnect(c);
    delete m_engine;
}

// 65 gives "1:05" and 3725 gives "1:02:05"; the leading unit is not padded.
QString PlayerModel::formatTime(qint64 s)
{
    if (s < 3600)
        return QString::asprintf("%d:%02d", int((s % 3600) / 60), int(s % 60));
    return QString::asprintf("%lld:%02d:%02d", static_cast<long long>(s / 3600), int((s % 3600) / 60),
                             int(s % 60));
}

void PlayerModel::setApi(Api *api)
{
    if (m_api == api)
        return;
    m_api = api;
    emit apiChanged();
}

// ---- sources, choice and fall-back -------------------------------------------------------

QCoro::Task<void> PlayerModel::load(qint64 id, qint64 episode)
{
    m_id = id;
    m_episode = episode;
    setLoading(true);
    setError(std::nullopt);
    setStarted(false);
    // The coroutine's frame outlives this object if the screen closes during the request, so
    // members may be used after the wait only once `self` has been checked.
    QPointer<PlayerModel> self(this);
    QPointer<Api> api = m_api;
    if (!api) {
        setError(L("The service is not available."));
        co_return;
    }
    // The video module's library, libmpv with it, loads on a worker while the sources are asked
    // for, instead of with the first engine on this thread.
    if (m_realEngines)
        VideoModule::warmUp(qmlEngine(this));
    // The outcome is kept in locals so that the check for a vanished model comes before any member
    // is written, for success and failure alike.
    std::optional<J> answer;
    std::optional<QString> failure;
    try {
        Fields fields;
        fields.insert(L("id"), dec(id));
        fields.insert(L("episode"), dec(episode));
        answer = co_await api->get(L("sources"), fields);
    } catch (const ApiError &e) {
        failure = e.message();
    }
    // A screen that went away while the request ran starts nothing.
    if (!self || m_stopped)
        co_return;
    if (failure) {
        setError(*failure);
        co_return;
    }
    const J &d = *answer;
    // The answer's episode replaces the requested one, and later progress reports and watched
    // marks use it.
    m_episode = d["episode"].toInt();
    setNextEpisode(d["next_episode"].toInt());
    const QString name = d[ServiceKeys::titleKey].string();
    const QString episodeName = d[ServiceKeys::episodeNameKey].string();
    const qint64 season = d["season"].toInt();
    // Season 2, episode 5 gives "Name · S2E5 — Episode name"; a season below 1 leaves just the
    // name.
    if (season >= 1)
        m_windowTitle = name + L(" \u00b7 S") + dec(season) + L(" E")
            + dec(d["episode_number"].toInt()) + L(" \u2014 ") + episodeName;
    else
        m_windowTitle = name;
    m_loaderTitle = episodeName.isEmpty() ? name : name + L(" \u00b7 ") + episodeName;
    emit titlesChanged();
    m_sources = d["sources"].array();
    // Must be set before play(), because the engine's ready handler reads it to decide whether to
    // resume.
    m_startAt = d[ServiceKeys::positionKey].toInt();
    if (!m_sources.isEmpty())
        play(0);
    else
        setError(L("No media source has been added for this %1 yet.")
                     .arg(m_episode > 0 ? QString::fromLatin1("episode") : QString::fromLatin1("movie")));
}

void PlayerModel::play(qint64 index)
{
    // Stored before any early exit, since advance() counts on from it. play() and advance() call
    // each other, but the index rises each time, so the chain ends at the end of the list.
    m_selected = index;
    // The previous engine is let go before the new entry is even examined, so two engines never
    // play side by side for this model.
    teardown();
    // value() gives a default entry for an index outside the list instead of failing.
    const J entry = m_sources.value(index);
    const QUrl url(entry["url"].string(), QUrl::StrictMode);
    if (!url.isValid() || url.isEmpty()) {
        advance();
        return;
    }
    // Plain, unencrypted addresses are never played, nor anything without a host:
    // "https:clip.mp4" has the scheme and names a file in the working folder.
    if (url.scheme() != QLatin1String("https") || url.host().isEmpty()) {
        advance();
        return;
    }
    setLoading(true);
    setStarted(false);
    if (entry["kind"].string() == QLatin1String("embed")) {
        setIsVideo(false);
        ++m_embedGeneration;  // a new page from the model, even at the same address
        m_embedUrl = url;
        // Emitted directly because setEmbedUrl() stays silent when the address is unchanged, and
        // the generation shares this signal.
        emit embedUrlChanged();
        reportEmbedStart();
        return;
    }
    setIsVideo(true);
    setEmbedUrl(QUrl());
    PlayerEngine *e = m_factory();
    if (!e) {
        advance();
        return;
    }
    // Connected before open(), so an engine that fails at once is still heard. The handles are
    // kept so that teardown() can cut exactly these connections.
    m_bag = {
        connect(e, &PlayerEngine::ready, this, &PlayerModel::engineReady),
        connect(e, &PlayerEngine::failed, this, &PlayerModel::engineFailed),
        connect(e, &PlayerEngine::waiting, this, &PlayerModel::engineWaiting),
        connect(e, &PlayerEngine::playing, this, &PlayerModel::enginePlaying),
        connect(e, &PlayerEngine::ended, this, &PlayerModel::engineEnded),
        connect(e, &PlayerEngine::tick, this, &PlayerModel::engineTick),
    };
    // Published before open() because engineReady() does nothing while no engine is set.
    setEngine(e);
    e->open(url);
}

void PlayerModel::advance()
{
    // With three sources the index goes 0, 1, 2, and a failure at 2 ends here with the error.
    if (m_selected + 1 < m_sources.size()) {
        play(m_selected + 1);
        return;
    }
    setLoading(false);
    setError(everySourceFailed);
}

void PlayerModel::teardown()
{
    // Cutting the connections first keeps a late signal from the old engine from being taken for
    // one from its successor, for example a failure that would skip a good source. Calling this
    // without an engine does no harm.
    for (const auto &c : std::as_const(m_bag))
        disconnect(c);
    m_bag.clear();
    if (PlayerEngine *e = m_engine) {
        e->pause();
        setEngine(nullptr);
        // The surface may still draw the last frame this turn; release it afterwards.
        e->deleteLater();
    }
}

void PlayerModel::stop()
{
    // A load() still waiting for its answer sees this and ends without starting playback.
    m_stopped = true;
    cancelCountdown();
    setCountdown(0);
    // The forced report reads the position before the engine goes.
    [](QPointer<PlayerModel> self) -> QCoro::Task<void> {
        // The model is passed as a parameter, not captured: parameters are copied into the
        // coroutine's frame, while captures would die with the temporary lambda at the first
        // suspension.
        co_await self->saveProgress(true);
        if (self)
            self->teardown();
    }(this);
    setEmbedUrl(QUrl());
}

void PlayerModel::retry()
{
    setError(std::nullopt);
    // A list already fetched is replayed from its first entry; the service is asked again just
    // when there is none.
    if (!m_sources.isEmpty())
        play(0);
    else
        load(m_id, m_episode);
}

// ---- native playback -----------------------------------------------------------------------

void PlayerModel::engineReady(double d)
{
    if (!m_engine)
        return;
    // Resuming needs a start of at least 6 s and more than 30 s left. At 600 of 5400 s it seeks,
    // since 5370 > 600; at 595 of 620 s it starts over, since 590 is less. A NaN duration also
    // starts from the beginning. The start is kept, so a fallback source resumes at the same
    // place.
    if (m_startAt >= 6 && std::isfinite(d) && d - 30 > double(m_startAt)) {
        m_engine->seek(double(m_startAt));
        showToast(L("Resuming at ") + formatTime(m_startAt));
    }
    m_engine->play();
}

void PlayerModel::engineFailed()
{
    // Once playback has started a failure is left alone.
    if (!m_started)
        advance();
}

// Leaves `started` alone, so a stall in mid-play does not make a later failure switch sources.
void PlayerModel::engineWaiting() { setLoading(true); }

void PlayerModel::enginePlaying()
{
    setStarted(true);
    setLoading(false);
}

void PlayerModel::engineEnded()
{
    // The task runs up to its first wait right here, so the end position is read before the
    // countdown can bring in another episode.
    saveProgress(true);
    if (m_nextEpisode > 0)
        startCountdown();
}

void PlayerModel::engineTick() { saveProgress(false); }

QCoro::Task<void> PlayerModel::saveProgress(bool force)
{
    // `force` skips just the minimum interval; these conditions and the ones on duration and start
    // hold for forced reports too.
    if (!m_isVideo || !m_api || !m_api->signedIn() || !m_engine || !m_engine->hasItem())
        co_return;
    const double d = m_engine->duration();
    const double t = m_engine->position();
    if (!std::isfinite(d) || d <= 0 || !m_started)
        co_return;
    const QDateTime now = m_timers->now();
    if (!force && m_lastSaved.isValid() && m_lastSaved.msecsTo(now) < reportMinimumSeconds * 1000)
        co_return;
    // Set before sending, so a failed report also waits out the interval. With ticks every 5 s,
    // those at 5 and 10 s after a report are skipped and the one at 15 s sends.
    m_lastSaved = now;
    qint64 position = 0;
    qint64 duration = 0;
    if (!wholeSeconds(t, &position) || !wholeSeconds(d, &duration))
        co_return;
    QPointer<Api> api = m_api;
    Fields fields;
    fields.insert(L("id"), dec(m_id));
    fields.insert(L("episode"), dec(m_episode));
    fields.insert(L(ServiceKeys::positionKey), dec(position));
    fields.insert(L("duration"), dec(duration));
    try {
        // Nothing after this wait touches the model, so it may be destroyed while the request
        // runs.
        co_await api->post(L("progress"), fields);
    } catch (const ApiError &) {
        // The next due report tries again.
    }
}

QCoro::Task<void> PlayerModel::reportEmbedStart()
{
    if (!m_api || !m_api->signedIn())
        co_return;
    QPointer<Api> api = m_api;
    // The model gets no playback times from an embedded page, so this one report carries fixed
    // values.
    Fields fields;
    fields.insert(L("id"), dec(m_id));
    fields.insert(L("episode"), dec(m_episode));
    fields.insert(L("started"), L("1"));
    fields.insert(L(ServiceKeys::positionKey), L("1"));
    fields.insert(L("duration"), L("0"));
    try {
        co_await api->post(L("progress"), fields);
    } catch (const ApiError &) {
    }
}

void PlayerModel::showToast(const QString &text)
{
    // A toast shown 2000 ms after another is cleared after 600 ms, by the first one's call.
    setToast(text);
    // Never cancelled: the earliest pending clearing removes whatever shows then.
    m_timers->after(toastMs, this, [this] { setToast(std::nullopt); });
}

// ---- next episode and mark as watched ------------------------------------------------------

void PlayerModel::cancelCountdown()
{
    // The delayed call itself is not stopped; it finds the flag set when it fires and returns.
    if (m_countdownCancel)
        *m_countdownCancel = true;
}

void PlayerModel::startCountdown()
{
    setCountdown(countdownSeconds);
    cancelCountdown();
    // Each run has its own flag, so a leftover step of an earlier run stays cancelled and cannot
    // count alongside this one.
    m_countdownCancel = std::make_shared<bool>(false);
    countdownStep(m_countdownCancel, 0);
}

void PlayerModel::countdownStep(std::shared_ptr<bool> cancel, int done)
{
    m_timers->after(m_countdownStep, this, [this, cancel, done] {
        if (*cancel)
            return;
        setCountdown(m_countdown - 1);
        // `done` goes from 0 to 9, ten steps in all; the last brings the count from 1 to 0 and
        // moves on.
        if (done + 1 < countdownSeconds)
            countdownStep(cancel, done + 1);
        else
            playNext();
    });
}

void PlayerModel::stay()
{
    cancelCountdown();
    setCountdown(0);
}

void PlayerModel::playNext()
{
    if (m_nextEpisode < 1)
        return;
    cancelCountdown();
    setCountdown(0);
    // Copied now, because load() overwrites the member with the following episode's number.
    const qint64 n = m_nextEpisode;
    [](QPointer<PlayerModel> self, qint64 n) -> QCoro::Task<void> {
        // The report must come before load(), which replaces the episode number that the report
        // carries.
        co_await self->saveProgress(true);
        if (!self)
            co_return;
        // Left set, it would make the first press on the new episode skip ahead instead of marking
        // it.
        self->setEmbedWatched(false);
        co_await self->load(self->m_id, n);
    }(this, n);
}

QCoro::Task<void> PlayerModel::markWatchedTask()
{
    if (!m_api || !m_api->signedIn()) {
        showToast(signInToTrack);
        co_return;
    }
    // Once the episode is marked, the same action moves on to the next one, if there is one.
    if (m_embedWatched) {
        if (m_nextEpisode > 0)
            playNext();
        co_return;
    }
    QPointer<PlayerModel> self(this);
    QPointer<Api> api = m_api;
    bool ok = true;
    Fields fields;
    fields.insert(L("id"), dec(m_id));
    fields.insert(L("episode"), dec(m_episode));
    fields.insert(L("watched"), L("1"));
    try {
        co_await api->post(L("mark_watched"), fields);
    } catch (const ApiError &) {
        ok = false;  // silent; the same button can try again
    }
    // Checked after the catch block, because the model may be gone whether the request succeeded
    // or failed.
    if (!self || !ok)
        co_return;
    setEmbedWatched(true);
    showToast(markedAsWatched);
}

// ---- published fields ----------------------------------------------------------------------

void PlayerModel::setEngine(PlayerEngine *engine)
{
    // Only publishes the pointer; releasing the old engine is left to teardown().
    if (m_engine == engine)
        return;
    m_engine = engine;
    emit engineChanged();
}

void PlayerModel::setEmbedUrl(const QUrl &url)
{
    if (m_embedUrl == url)
        return;
    m_embedUrl = url;
    emit embedUrlChanged();
}

// The member changes before the signal, so handlers read the new value, and equal values emit
// nothing. For the optional ones, no value and an empty text count as different.
#define PLAYER_SETTER(name, member, type, signal) \
    void PlayerModel::name(type v)                \
    {                                             \
        if (member == v)                          \
            return;                               \
        member = v;                               \
        emit signal();                            \
    }

PLAYER_SETTER(setIsVideo, m_isVideo, bool, isVideoChanged)
PLAYER_SETTER(setLoading, m_loading, bool, loadingChanged)
PLAYER_SETTER(setStarted, m_started, bool, startedChanged)
PLAYER_SETTER(setError, m_error, std::optional<QString>, errorChanged)
PLAYER_SETTER(setCountdown, m_countdown, qint64, countdownChanged)
PLAYER_SETTER(setToast, m_toast, std::optional<QString>, toastChanged)
PLAYER_SETTER(setNextEpisode, m_nextEpisode, qint64, nextEpisodeChanged)
PLAYER_SETTER(setEmbedWatched, m_embedWatched, bool, embedWatchedChanged)
