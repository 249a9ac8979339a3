#include "ApiTestSupport.h"
#include "FakeEngine.h"
#include "PlayerModel.h"
#include "StandinFixture.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>

namespace {

// Real catalogue entries, so that the stand-in accepts the writes.
constexpr qint64 kMovie = 1;
constexpr qint64 kSeries = 85;
constexpr qint64 kEpisode = 5001;
constexpr qint64 kNextEpisode = 5002;

// The fake engine looks media up by this exact string, so a test that scripts a duration or a
// failure must use the same constant in the journal and in the source list.
const QString kStream = QStringLiteral("https://media.example/a.mp4");
const QString kStream2 = QStringLiteral("https://media.example/b.mp4");
const QString kPage = QStringLiteral("https://player.example/embed?id=1");

QJsonObject source(const QString &url, const QString &kind = QStringLiteral("stream"))
{
    return {{"url", url}, {"kind", kind}};
}

// What the service is to say about a title. The defaults describe a movie: zero for episode, next,
// season and number means there is none.
struct Answer
{
    qint64 id = kMovie;
    qint64 episode = 0;
    qint64 next = 0;
    qint64 season = 0;
    qint64 number = 0;
    QString name = QStringLiteral("Paper Ashes");
    QString episodeName;
    qint64 position = 0;
    // Left empty, this gives the "no media source" case with load(), while startPlaying() puts one
    // stream in its place.
    QJsonArray sources;
};

// The series' episode, with the id of the one after it (0: none).
Answer seriesEpisode(qint64 next = 0)
{
    Answer a;
    a.id = kSeries;
    a.episode = kEpisode;
    a.next = next;
    return a;
}

// Wraps the answer in the service's envelope, {"ok": true, "data": {...}}, and passes it on as
// JSON text under "body". Other keys of a scripted entry, such as "status" and "delay_ms", are
// used directly by the tests that need them.
QJsonObject body(const Answer &a)
{
    QJsonObject data{{"id", a.id},           {"title", a.name},           {"episode", a.episode},
                     {"episode_name", a.episodeName}, {"season", a.season}, {"episode_number", a.number},
                     {"next_episode", a.next}, {"position", a.position}, {"sources", a.sources}};
    const QJsonObject env{{"ok", true}, {"data", data}};
    return {{"body", QString::fromUtf8(QJsonDocument(env).toJson(QJsonDocument::Compact))}};
}

} // namespace

class TestPlayerModel : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    StandinFixture m_standin;
    // Models get this as a raw pointer, so it has to outlive them. They are locals of the test
    // functions and are gone before cleanup() drops it.
    std::unique_ptr<Api> m_api;
    // Shared with the engine factory. It scripts media by address, counts the engines made, lists
    // their calls in order and points to the current engine.
    std::shared_ptr<FakeJournal> m_journal;
    std::shared_ptr<FakeTimers> m_timers;

    // Builds a model wired to this test's Api, timers and journal. The factory holds its own
    // reference to the journal, so engines can write to it for as long as the model keeps the
    // factory. An engine is made only when a stream is played, which is why tests can use the
    // journal's count to prove that a page made none.
    std::unique_ptr<PlayerModel> makeModel()
    {
        auto m = std::make_unique<PlayerModel>();
        m->setApi(m_api.get());
        m->setTimers(m_timers);
        m->setEngineFactory([j = m_journal] { return static_cast<PlayerEngine *>(new FakeEngine(j)); });
        return m;
    }

    // Loads with a scripted "sources" answer.
    void load(PlayerModel &m, const Answer &a, qint64 askedEpisode = 0)
    {
        QVERIFY(m_standin.script(QStringLiteral("sources"), body(a)));
        // Blocks, with the event loop running, until the load is complete. The title id comes from
        // the answer itself, while the asked episode is separate: 0 leaves the choice to the
        // service, and the model then takes the episode named in the answer.
        QCoro::waitFor(m.load(a.id, askedEpisode));
    }

    // Loads one native source and lets it start playing.
    void startPlaying(PlayerModel &m, Answer a)
    {
        // Filled into this function's own copy, so the caller's Answer keeps its empty list. This
        // matters to tests that later derive the next episode's answer from it.
        if (a.sources.isEmpty())
            a.sources = {source(kStream)};
        load(m, a);
        // Playback starts from the event loop after load() has returned, so it has to be waited
        // for.
        QTRY_VERIFY(m.started());
    }

    // Lets the model's queued work run. Each write goes over a connection of its own, so a
    // later read may land before it: counts of writes are waited for (QTRY_*), not read once.
    void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        // A full round trip to the service gives requests sent before it time to arrive, without
        // guaranteeing that they did. The passes of the event loop around it run queued work and
        // whatever the replies set off.
        finish(m_api->get(QStringLiteral("filters")));
        QCoreApplication::processEvents();
    }

private slots:
    void initTestCase() { QVERIFY(startIsolated(m_home, m_standin)); }

    void init()
    {
        // Clears the previous test's log and scripted answers before a new Api connects. Tests
        // begin signed out and call signInDemo() when they need writes to be sent.
        QVERIFY(m_standin.reset());
        m_api = std::make_unique<Api>(m_standin.host());
        m_journal = std::make_shared<FakeJournal>();
        m_timers = std::make_shared<FakeTimers>();
    }

    void cleanup() { m_api.reset(); }

    // Minutes are padded only when hours are shown: 6 s gives "0:06", but 3725 s = 1 h + 2 min + 5
    // s gives "1:02:05". 3599 and 3600 stand on either side of the change of format.
    void formatTime_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "0:00";
        QTest::newRow("six") << qint64(6) << "0:06";
        QTest::newRow("minutes") << qint64(754) << "12:34";
        QTest::newRow("under an hour") << qint64(3599) << "59:59";
        QTest::newRow("an hour") << qint64(3600) << "1:00:00";
        QTest::newRow("hours") << qint64(3725) << "1:02:05";
    }
    void formatTime()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(PlayerModel::formatTime(seconds), text);
    }

    // The window title carries season and number, the loader title only the names. Without an
    // episode name the window title keeps its dash and trailing space, while the loader title
    // falls back to the series name alone.
    void titles_data()
    {
        QTest::addColumn<qint64>("season");
        QTest::addColumn<qint64>("number");
        QTest::addColumn<QString>("episodeName");
        QTest::addColumn<QString>("windowTitle");
        QTest::addColumn<QString>("loaderTitle");
        QTest::newRow("movie") << qint64(0) << qint64(0) << QString() << "Paper Ashes" << "Paper Ashes";
        QTest::newRow("episode") << qint64(1) << qint64(2) << "Iron Voyage"
                                 << "Paper Ashes \u00b7 S1 E2 \u2014 Iron Voyage" << "Paper Ashes \u00b7 Iron Voyage";
        QTest::newRow("episode without a name") << qint64(3) << qint64(7) << QString()
                                                << "Paper Ashes \u00b7 S3 E7 \u2014 " << "Paper Ashes";
    }
    void titles()
    {
        QFETCH(qint64, season);
        QFETCH(qint64, number);
        QFETCH(QString, episodeName);
        auto m = makeModel();
        // Has to be read before the load, since it checks the title used while no answer is known.
        QCOMPARE(m->windowTitle(), QStringLiteral("Brinvale"));
        Answer a;
        a.season = season;
        a.number = number;
        a.episodeName = episodeName;
        // A page source is enough here, because the titles depend on the answer and no engine has
        // to be made.
        a.sources = {source(kPage, QStringLiteral("embed"))};
        load(*m, a);
        QTEST(m->windowTitle(), "windowTitle");
        QTEST(m->loaderTitle(), "loaderTitle");
    }

    void serviceChoosesTheEpisode()
    {
        auto m = makeModel();
        Answer a = seriesEpisode(kNextEpisode);
        a.season = 1;
        a.number = 1;
        a.sources = {source(kPage, QStringLiteral("embed"))};
        load(*m, a, 0);
        QCOMPARE(m->episode(), kEpisode);
        QCOMPARE(m->nextEpisode(), kNextEpisode);
        // The sources request is the last one logged because the client is signed out: signed in,
        // the start of a page would add a progress report after it.
        const QJsonObject q = m_standin.log().last().toObject().value("query").toObject();
        QCOMPARE(q.value("episode").toString(), QStringLiteral("0"));
    }

    // The wording follows the episode id in the answer, where zero means a movie.
    void noSources_data()
    {
        QTest::addColumn<qint64>("episode");
        QTest::addColumn<QString>("text");
        QTest::newRow("movie") << qint64(0) << "No media source has been added for this movie yet.";
        QTest::newRow("episode") << kEpisode << "No media source has been added for this episode yet.";
    }
    void noSources()
    {
        QFETCH(qint64, episode);
        auto m = makeModel();
        Answer a;
        a.id = episode ? kSeries : kMovie;
        a.episode = episode;
        load(*m, a);
        QTEST(m->error(), "text");
        // The loading state stays on beside the error here, unlike the case where sources existed
        // and all of them failed.
        QVERIFY(m->loading());
        // Retry asks the service again.
        QVERIFY(m_standin.script(QStringLiteral("sources"), body(a)));
        // With no list of sources to go through again, retry() has to make a second request, hence
        // the second scripted answer and the count of 2.
        m->retry();
        QTRY_COMPARE(m_standin.count(QStringLiteral("sources")), 2);
    }

    void serviceFailure()
    {
        auto m = makeModel();
        QVERIFY(m_standin.script(QStringLiteral("sources"),
                                 {{"status", 404}, {"body", R"({"ok":false,"error":"This title is no longer available."})"}}));
        QCoro::waitFor(m->load(kMovie, 0));
        // The text comes from the "error" field of the refused answer and is shown as it is.
        QCOMPARE(m->error(), QStringLiteral("This title is no longer available."));
        QVERIFY(m->loading());
    }

    void skipsPlainAddresses()
    {
        auto m = makeModel();
        Answer a;
        a.sources = {source(QStringLiteral("http://media.example/plain.mp4")),
                     source(QStringLiteral("not a url at all ::")),
                     source(kPage, QStringLiteral("embed")), source(kStream)};
        load(*m, a);
        // Entries 0 and 1 are passed over and the page at 2 is taken. The stream at 3 would also
        // be playable, but the first usable source wins and later ones are left alone.
        QCOMPARE(m->selected(), 2);
        QVERIFY(!m->isVideo());
        QCOMPARE(m->embedUrl(), QUrl(kPage));
        QVERIFY(!m->engine());
        QCOMPARE(m_journal->made, 0);
        QVERIFY(!m->hasError());
        QVERIFY(m->loading());
        // A page has no engine to tell when it is ready, so the loading state ends only when the
        // view calls pageLoaded().
        m->pageLoaded();
        QVERIFY(!m->loading());
    }

    // Only an absolute https address with a host is played; anything else is skipped, for a
    // stream and for a page alike, and the next source starts.
    void unusableAddressesAreSkipped_data()
    {
        // Checking the scheme alone would not be enough: "https:clip.mp4" has the scheme https but
        // no host. Both kinds are tried because a page reaches embedUrl and a stream reaches the
        // engine.
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("kind");
        QTest::newRow("https without a host") << "https:clip.mp4" << "stream";
        QTest::newRow("https without a host, page") << "https:clip.html" << "embed";
        QTest::newRow("https with an empty host") << "https:///clip.mp4" << "stream";
        QTest::newRow("https with only a port") << "https://:443/clip.mp4" << "stream";
        QTest::newRow("relative path") << "clip.mp4" << "stream";
        QTest::newRow("absolute path") << "/tmp/clip.mp4" << "stream";
        QTest::newRow("file") << "file:///tmp/clip.mp4" << "stream";
        QTest::newRow("plain http") << "http://media.example/clip.mp4" << "stream";
        QTest::newRow("empty") << "" << "stream";
        QTest::newRow("not an address") << "not a url at all ::" << "stream";
    }
    void unusableAddressesAreSkipped()
    {
        QFETCH(QString, url);
        QFETCH(QString, kind);
        auto m = makeModel();
        Answer a;
        // The address under test comes first and a good stream second, so skipping shows up as
        // selected() being 1.
        a.sources = {source(url, kind), source(kStream)};
        load(*m, a);
        QCOMPARE(m->selected(), 1);
        QVERIFY(m->isVideo());
        QVERIFY(m->embedUrl().isEmpty());
        // Still 0, so the bad page was not even begun and then dropped.
        QCOMPARE(m->embedGeneration(), 0);
        QCOMPARE(m_journal->made, 1);
        const QStringList opened = m_journal->calls.filter(QStringLiteral("open "));
        // Comparing the whole list of opened addresses, rather than looking for the good one,
        // proves that the bad one never reached the engine.
        QCOMPARE(opened, QStringList{QStringLiteral("open ") + kStream});
        QTRY_VERIFY(m->started());
    }

    void fallsBackToTheNextSource()
    {
        auto m = makeModel();
        // The pair is the duration and whether the media fails; here the first stream fails and
        // the second keeps the default.
        m_journal->media[kStream] = {100, true};
        Answer a;
        a.sources = {source(kStream), source(kStream2)};
        load(*m, a);
        QTRY_VERIFY(m->started());
        QCOMPARE(m->selected(), 1);
        QVERIFY(!m->loading());
        QVERIFY(m_journal->calls.contains(QStringLiteral("open ") + kStream2));
    }

    void everySourceFailed()
    {
        auto m = makeModel();
        m_journal->media[kStream] = {100, true};
        Answer a;
        // The two sources drop out in different ways: the first fails in the engine, the second is
        // refused for its plain http address. The error appears only once both are used up.
        a.sources = {source(kStream), source(QStringLiteral("http://media.example/x.mp4"))};
        load(*m, a);
        QTRY_COMPARE(m->error(), PlayerModel::everySourceFailed);
        QVERIFY(!m->loading());
        // Retry starts again from the first source without asking the service.
        m_journal->media[kStream] = {100, false};
        // The media is made good before this call, because retry() opens the first source again.
        // The error is cleared at once, before playback has started.
        m->retry();
        QVERIFY(!m->hasError());
        QTRY_VERIFY(m->started());
        QCOMPARE(m_standin.count(QStringLiteral("sources")), 1);
    }

    void failureAfterStartIsIgnored()
    {
        auto m = makeModel();
        Answer a;
        a.sources = {source(kStream), source(kStream2)};
        startPlaying(*m, a);
        // A second source is on offer, so a wrong fallback would show as selected() being 1. Once
        // playback has started, a failure neither changes the source nor raises an error.
        m_journal->current->breakDown();
        QCOMPARE(m->selected(), 0);
        QVERIFY(!m->hasError());
    }

    // A stall turns loading on again without taking started back, so the two are independent once
    // playback runs.
    void buffering()
    {
        auto m = makeModel();
        startPlaying(*m, {});
        m_journal->current->stall();
        QVERIFY(m->loading());
        QVERIFY(m->started());
        m_journal->current->recover();
        QVERIFY(!m->loading());
    }

    // Both limits are tested from each side. 5 s is too early and 6 s resumes; with a 100 s
    // duration, 69 s still resumes and 70 s does not. A live stream has NaN as its duration, for
    // which every ordering comparison is false, so no resume may come of it.
    void resume_data()
    {
        QTest::addColumn<qint64>("startAt");
        QTest::addColumn<double>("duration");
        QTest::addColumn<QString>("toast");
        QTest::newRow("5 plays from the start") << qint64(5) << 100.0 << QString();
        QTest::newRow("6 resumes") << qint64(6) << 100.0 << "Resuming at 0:06";
        QTest::newRow("69 resumes") << qint64(69) << 100.0 << "Resuming at 1:09";
        QTest::newRow("70 is too near the end") << qint64(70) << 100.0 << QString();
        QTest::newRow("hours") << qint64(3725) << 7200.0 << "Resuming at 1:02:05";
        QTest::newRow("live stream") << qint64(60) << std::nan("") << QString();
    }
    void resume()
    {
        QFETCH(qint64, startAt);
        QFETCH(double, duration);
        QFETCH(QString, toast);
        // Set before the load, since the decision to resume depends on the duration the engine
        // reports.
        m_journal->media[kStream] = {duration, false};
        auto m = makeModel();
        Answer a;
        a.position = startAt;
        startPlaying(*m, a);
        QCOMPARE(m->toast(), toast);
        const QString seek = QStringLiteral("seek %1").arg(double(startAt));
        // The toast and the seek go together: an empty expected toast also means that no seek may
        // be made.
        QCOMPARE(m_journal->calls.contains(seek), !toast.isEmpty());
        // The seek comes before playing.
        if (!toast.isEmpty())
            QVERIFY(m_journal->calls.indexOf(seek) < m_journal->calls.indexOf(QStringLiteral("play")));
    }

    void reportThrottle()
    {
        QVERIFY(signInDemo(*m_api));
        auto m = makeModel();
        startPlaying(*m, {});
        auto *e = m_journal->current;
        // Playback time and the clock run together.
        const auto run = [&](int s) {
            // The clock moves before the engine ticks, so the tick already sees the new time when
            // the model decides whether a report is due.
            m_timers->advance(s * 1000);
            e->run(s);
            settle();
        };
        run(5);  // first tick after the start: due at once
        QTRY_COMPARE(m_standin.writes(QStringLiteral("progress")).size(), 1);
        QCOMPARE(m_standin.writes(QStringLiteral("progress")).last().value("position").toString(), QStringLiteral("5"));
        // Traced: the report at 5 s is the first. The ticks at 10 s and 15 s are 5 s and 10 s
        // after it and send nothing; the one at 20 s is 15 s after it and sends position 20.
        run(5);
        run(5);  // 10 s after the last report
        QTRY_COMPARE(m_standin.writes(QStringLiteral("progress")).size(), 1);
        run(5);  // exactly 15 s: due
        QTRY_COMPARE(m_standin.writes(QStringLiteral("progress")).size(), 2);
        QCOMPARE(m_standin.writes(QStringLiteral("progress")).last().value("position").toString(), QStringLiteral("20"));
        // A seek ticks too, but is not due yet; the forced end report always goes.
        e->seek(50);
        settle();
        QTRY_COMPARE(m_standin.writes(QStringLiteral("progress")).size(), 2);
        // Called on the engine directly, so the clock stands still and no regular report can
        // become due. From 50 s, 60 s more reaches the end at 100 s, and the third report can only
        // be the forced one.
        e->run(60);
        settle();
        QTRY_COMPARE(m_standin.writes(QStringLiteral("progress")).size(), 3);
        const auto w = m_standin.writes(QStringLiteral("progress"));
        QCOMPARE(w.last().value("position").toString(), QStringLiteral("100"));
        QCOMPARE(w.last().value("duration").toString(), QStringLiteral("100"));
        QCOMPARE(w.last().value("id").toString(), QString::number(kMovie));
        QCOMPARE(w.last().value("episode").toString(), QStringLiteral("0"));
        // This field belongs to the start report of a page; a stream's reports must not carry it.
        QVERIFY(!w.last().contains("started"));
        // A movie's end starts no countdown.
        QCOMPARE(m->countdown(), 0);
    }

    void noReportBeforeStart()
    {
        QVERIFY(signInDemo(*m_api));
        auto m = makeModel();
        Answer a;
        a.sources = {source(kStream)};
        load(*m, a);
        // load() returns before the engine has started, and the test depends on that gap: even a
        // forced save sends nothing until playback has begun.
        QVERIFY(!m->started());
        QCoro::waitFor(m->saveProgress(true));
        settle();
        QVERIFY(m_standin.writes(QStringLiteral("progress")).isEmpty());
    }

    // A page gives no playback position, so its start is reported once with placeholder numbers:
    // position 1, duration 0 and the started flag.
    void embedStartReport()
    {
        QVERIFY(signInDemo(*m_api));
        auto m = makeModel();
        Answer a = seriesEpisode();
        a.season = 1;
        a.sources = {source(kPage, QStringLiteral("embed"))};
        load(*m, a);
        QTRY_COMPARE(m_standin.writes(QStringLiteral("progress")).size(), 1);
        const QJsonObject w = m_standin.writes(QStringLiteral("progress")).first();
        QCOMPARE(w.value("started").toString(), QStringLiteral("1"));
        QCOMPARE(w.value("position").toString(), QStringLiteral("1"));
        QCOMPARE(w.value("duration").toString(), QStringLiteral("0"));
        QCOMPARE(w.value("episode").toString(), QString::number(kEpisode));
    }

    // Goes through each way of sending in turn: ticks, the end, a page's start, marking as watched
    // and stopping. Only marking tells the user to sign in; the rest stay silent.
    void signedOutSendsNothing()
    {
        QVERIFY(!m_api->signedIn());
        auto m = makeModel();
        Answer a = seriesEpisode(kNextEpisode);
        a.sources = {source(kStream), source(kPage, QStringLiteral("embed"))};
        startPlaying(*m, a);
        m_journal->current->run(100);  // ticks and the forced end report
        m->play(1);                    // the embedded start
        m->markWatched();
        QCOMPARE(m->toast(), PlayerModel::signInToTrack);
        m->stop();
        settle();
        QVERIFY(m_standin.writes(QStringLiteral("progress")).isEmpty());
        QVERIFY(m_standin.writes(QStringLiteral("mark_watched")).isEmpty());
    }

    void countdownRunsOut()
    {
        QVERIFY(signInDemo(*m_api));
        auto m = makeModel();
        Answer a = seriesEpisode(kNextEpisode);
        a.season = 1;
        startPlaying(*m, a);
        // Empties the log, so that the counts and the order below start from the end of the
        // episode. The service forgets the session with it, hence the second sign-in.
        m_standin.reset();
        QVERIFY(signInDemo(*m_api));
        m_journal->current->run(100);
        QCOMPARE(m->countdown(), 10);
        // Nine turns of one second bring the count from 10 to 1, with no request so far. The tenth
        // turn, further down, reaches 0 and loads the next episode.
        for (int left = 9; left >= 1; --left) {
            m_timers->advance(1000);
            QCOMPARE(m->countdown(), left);
        }
        QCOMPARE(m_standin.count(QStringLiteral("sources")), 0);
        // Has to be scripted before the tenth turn, which sends the request. The copied source
        // list is still empty, so no playback follows to add reports to the log; the episode id is
        // taken from the answer all the same.
        Answer next = a;
        next.episode = kNextEpisode;
        next.next = 0;
        next.number = 2;
        QVERIFY(m_standin.script(QStringLiteral("sources"), body(next)));
        m_timers->advance(1000);
        QCOMPARE(m->countdown(), 0);
        QTRY_COMPARE(m->episode(), kNextEpisode);
        // The first tick's report, the forced one at the end, and one forced report before the
        // next episode's sources.
        QStringList order;
        for (const auto &v : m_standin.log()) {
            const QString act = v.toObject().value("action").toString();
            if (act == QLatin1String("progress") || act == QLatin1String("sources"))
                order << act;
        }
        QCOMPARE(order, (QStringList{"progress", "progress", "progress", "sources"}));
        const QJsonObject q = m_standin.log().last().toObject().value("query").toObject();
        QCOMPARE(q.value("episode").toString(), QString::number(kNextEpisode));
    }

    // Six turns leave 10 - 6 = 4. After stay(), 20 s more must neither resume the count nor load
    // anything, so the one sources request is that of the first load.
    void countdownStay()
    {
        auto m = makeModel();
        Answer a = seriesEpisode(kNextEpisode);
        startPlaying(*m, a);
        m_journal->current->run(100);
        m_timers->advance(6000);
        QCOMPARE(m->countdown(), 4);
        m->stay();
        QCOMPARE(m->countdown(), 0);
        m_timers->advance(20000);
        settle();
        QCOMPARE(m->countdown(), 0);
        QCOMPARE(m_standin.count(QStringLiteral("sources")), 1);
        QVERIFY(m->engine());  // the finished episode stays
    }

    void nextEpisodeAtOnce()
    {
        auto m = makeModel();
        Answer a = seriesEpisode(kNextEpisode);
        startPlaying(*m, a);
        m_journal->current->run(100);
        m_timers->advance(3000);
        QCOMPARE(m->countdown(), 7);
        Answer next = a;
        next.episode = kNextEpisode;
        QVERIFY(m_standin.script(QStringLiteral("sources"), body(next)));
        m->playNext();
        // The countdown ends within playNext() itself, before the answer arrives. Otherwise the
        // remaining 7 s could run out and load the next episode a second time; the count of 2 at
        // the end, the first load and this one, rules that out.
        QCOMPARE(m->countdown(), 0);
        QVERIFY(!m->countdownRunning());
        QTRY_COMPARE(m->episode(), kNextEpisode);
        m_timers->advance(20000);
        QCOMPARE(m_standin.count(QStringLiteral("sources")), 2);
    }

    void noNextEpisodeNoCard()
    {
        auto m = makeModel();
        Answer a = seriesEpisode();
        startPlaying(*m, a);
        m_journal->current->run(100);
        QCOMPARE(m->countdown(), 0);
        // With next at 0 this does nothing: no request is sent and the finished episode stays.
        m->playNext();  // nothing to play
        settle();
        QCOMPARE(m_standin.count(QStringLiteral("sources")), 1);
    }

    // The first call sends the mark; the second sends no other but moves on to the next episode if
    // there is one. The watched flag belongs to the episode, so it is cleared after the move and
    // kept when there is nowhere to go.
    void markWatchedTwice_data()
    {
        QTest::addColumn<qint64>("next");
        QTest::newRow("with a next episode") << kNextEpisode;
        QTest::newRow("last episode") << qint64(0);
    }
    void markWatchedTwice()
    {
        QFETCH(qint64, next);
        QVERIFY(signInDemo(*m_api));
        auto m = makeModel();
        Answer a = seriesEpisode(next);
        a.sources = {source(kPage, QStringLiteral("embed"))};
        load(*m, a);
        QCoro::waitFor(m->markWatchedTask());
        QVERIFY(m->embedWatched());
        QCOMPARE(m->toast(), PlayerModel::markedAsWatched);
        const auto w = m_standin.writes(QStringLiteral("mark_watched"));
        QCOMPARE(w.size(), 1);
        QCOMPARE(w.first().value("episode").toString(), QString::number(kEpisode));
        QCOMPARE(w.first().value("watched").toString(), QStringLiteral("1"));
        Answer following = a;
        following.episode = next;
        following.next = 0;
        if (next)
            QVERIFY(m_standin.script(QStringLiteral("sources"), body(following)));
        QCoro::waitFor(m->markWatchedTask());
        settle();
        QTRY_COMPARE(m_standin.writes(QStringLiteral("mark_watched")).size(), 1);
        if (next) {
            QTRY_COMPARE(m->episode(), next);
            QVERIFY(!m->embedWatched());
        } else {
            QCOMPARE(m_standin.count(QStringLiteral("sources")), 1);
            QVERIFY(m->embedWatched());
        }
    }

    void markWatchedFailureIsSilent()
    {
        QVERIFY(signInDemo(*m_api));
        auto m = makeModel();
        Answer a = seriesEpisode();
        a.sources = {source(kPage, QStringLiteral("embed"))};
        load(*m, a);
        m_timers->advance(5000);
        QVERIFY(m_standin.script(QStringLiteral("mark_watched"), {{"status", 500}, {"body", "{}"}}));
        QCoro::waitFor(m->markWatchedTask());
        // The flag is set only by a successful write, and the failure itself is not shown to the
        // user.
        QVERIFY(!m->embedWatched());
        QVERIFY(!m->hasToast());
    }

    // A toast is cleared 2.6 s after it was shown, and that clearing removes whatever toast is
    // there. "first" appears at 0 and clears at 2600 ms, taking "second" with it although that
    // came at 1000. The clearing of "second" falls at 3600 and takes "third", shown at 2600.
    void twoToasts()
    {
        auto m = makeModel();
        m->showToast(QStringLiteral("first"));
        m_timers->advance(1000);
        m->showToast(QStringLiteral("second"));
        m_timers->advance(1599);
        QCOMPARE(m->toast(), QStringLiteral("second"));
        m_timers->advance(1);  // the first one's clearing
        QVERIFY(!m->hasToast());
        m->showToast(QStringLiteral("third"));
        m_timers->advance(1000);  // the second one's clearing
        QVERIFY(!m->hasToast());
    }

    void stopOrder()
    {
        QVERIFY(signInDemo(*m_api));
        auto m = makeModel();
        Answer a = seriesEpisode(kNextEpisode);
        startPlaying(*m, a);
        m_journal->current->run(100);  // ended: the countdown runs
        m_timers->advance(2000);
        settle();
        // The end's forced report must land before the service forgets the session: a refusal
        // arriving after the new sign-in would sign the client out again.
        const auto endReported = [&] {
            // Looks through all the reports rather than at the last one, since they travel on
            // separate connections and can land in another order.
            const auto w = m_standin.writes(QStringLiteral("progress"));
            return std::any_of(w.begin(), w.end(), [](const QJsonObject &o) {
                return o.value("position").toString() == QLatin1String("100");
            });
        };
        QTRY_VERIFY(endReported());
        m_standin.reset();
        QVERIFY(signInDemo(*m_api));
        // Gives stop() a position that differs from the 100 already reported, so its own report
        // can be told apart. Clearing the calls afterwards leaves only what stop() causes in the
        // journal.
        m_journal->current->seek(42);  // as if the viewer went back
        m_journal->calls.clear();
        m->stop();
        QCOMPARE(m->countdown(), 0);
        QVERIFY(!m->countdownRunning());
        QVERIFY(m->embedUrl().isEmpty());
        // The report reads the position before the engine is paused and released.
        QTRY_VERIFY(!m->engine());
        QTRY_VERIFY(m_journal->calls.contains(QStringLiteral("destroy")));
        const int read = m_journal->calls.indexOf(QStringLiteral("position 42"));
        // indexOf() gives -1 for a missing entry, which would pass as "before pause", so its
        // presence is checked first.
        QVERIFY(read >= 0);
        QVERIFY(read < m_journal->calls.indexOf(QStringLiteral("pause")));
        QVERIFY(m_journal->calls.indexOf(QStringLiteral("pause")) < m_journal->calls.indexOf(QStringLiteral("destroy")));
        // (Earlier reports may still be arriving on a busy machine: look at the last one.)
        QTRY_VERIFY(!m_standin.writes(QStringLiteral("progress")).isEmpty());
        QTRY_COMPARE(m_standin.writes(QStringLiteral("progress")).last().value("position").toString(), QStringLiteral("42"));
        // Nothing starts after the screen went away.
        m_timers->advance(20000);
        settle();
        QCOMPARE(m_standin.count(QStringLiteral("sources")), 0);
    }

    // Destroys the model while its load is waiting for a delayed answer and a toast is waiting to
    // be cleared. The task must still finish, no engine may be made for the late answer, and the
    // toast's timer must find nothing left to act on.
    void modelGoneWhileWaiting()
    {
        auto m = makeModel();
        Answer a;
        a.sources = {source(kStream)};
        QVERIFY(m_standin.script(QStringLiteral("sources"), body(a)));
        QVERIFY(m_standin.script(QStringLiteral("sources"), {{"delay_ms", 200}}));
        // Kept rather than waited for: the load runs up to its first wait and returns here, so the
        // model can be destroyed in between. A task can only be moved, hence the std::move below.
        auto task = m->load(kMovie, 0);
        m->showToast(QStringLiteral("x"));
        m.reset();
        QCoro::waitFor(std::move(task));
        m_timers->advance(5000);
        QCOMPARE(m_journal->made, 0);
    }
};

QTEST_GUILESS_MAIN(TestPlayerModel)
#include "tst_playermodel.moc"
