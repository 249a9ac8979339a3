#include "ApiTestSupport.h"
#include "AppModel.h"
#include "CachePaths.h"
#include "ClientFixture.h"
#include "TitleLists.h"
#include "TitleModel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

// The title page's rules: credits, seasons, the trailer key and the title read, against the
// stand-in with scripted answers where a case needs a particular one.
class TestTitleModel : public QObject, ClientFixture
{
    Q_OBJECT


    static J json(const char *text) { return *J::parse(QByteArray(text)); }

    // Wraps data as {"ok":true,"data":{...}} in compact text, ready to be the "body" of a scripted
    // answer.
    static QString okBody(const QJsonObject &data)
    {
        return QString::fromUtf8(QJsonDocument(QJsonObject{{"ok", true}, {"data", data}}).toJson(QJsonDocument::Compact));
    }
    // Text that does not parse gives an empty object and no error, so a typo in a literal shows up
    // as fields missing from the model.
    static QJsonObject object(const char *text) { return QJsonDocument::fromJson(text).object(); }

    // Queues a single answer, since "times" is left at its default of 1. A test that loads twice
    // has to script each load.
    void scriptTitle(const QJsonObject &data) { QVERIFY(m_standin.script("title", {{"body", okBody(data)}})); }

    // A model whose inline start is recorded instead of timed.
    struct Probe
    {
        // The two lists grow together: entry i of delays is the wait asked for before entry i of
        // pending may run.
        QList<int> delays;
        QList<std::function<void()>> pending;
    };
    // The lambda holds p by reference, so p has to stay alive for as long as m may still schedule
    // something.
    static void attach(TitleModel &m, Probe &p)
    {
        m.setScheduler([&p](int ms, std::function<void()> fire) {
            p.delays.append(ms);
            p.pending.append(std::move(fire));
        });
    }

    // Runs the event loop until the load() coroutine ends, so the model can be checked on the very
    // next line without polling.
    void loadNow(TitleModel &m) { QCoro::waitFor(m.load()); }

    // Keeps the log's oldest-first order, so first() is the earliest request. Unlike count(), it
    // matches the action only and returns the whole entries, query included.
    QJsonArray requests(const QString &action)
    {
        QJsonArray out;
        for (const QJsonValue &v : m_standin.log())
            if (v.toObject().value("action").toString() == action)
                out.append(v);
        return out;
    }

private slots:
    // Runs once before everything else; if it fails, QtTest runs none of the test functions.
    void initTestCase() { QVERIFY(startStandin()); }

    void init()
    {
        // Every case reads afresh: no answer of an earlier case comes from the disk cache.
        QDir(CachePaths::apiDirectory()).removeRecursively();
        // Several tests compare exact request counts, so a case depends on a log that holds only
        // its own requests as well as on an empty cache.
        QVERIFY(newClient());
    }

    // "people" is the size of the whole list, cast and crew together; "crewPeople" is the crew's
    // part of it.
    void credits_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("people");
        QTest::addColumn<int>("crewPeople");

        // The limit of four applies to the text line only: the list still holds all five people.
        QTest::newRow("five cast: four names")
            << R"({"cast":[{"name":"A"},{"name":"B"},{"name":"C"},{"name":"D"},{"name":"E"}]})"
            << QStringList{"Starring: A, B, C, D"} << 5 << 0;
        // An ordinary literal is used so that \\t reaches the parser as the JSON escape for a tab,
        // which a name may then really contain.
        QTest::newRow("blank name counts nowhere, names trimmed of spaces and tabs")
            << "{\"cast\":[{\"name\":\"   \"},{\"name\":\"\\tAnn \"},{\"name\":\"Bo\"}]}"
            << QStringList{"Starring: Ann, Bo"} << 2 << 0;
        QTest::newRow("one director: singular")
            << R"({"crew":[{"name":"Dee","job":"Director"}]})" << QStringList{"Director: Dee"} << 1 << 1;
        QTest::newRow("two directors: plural, both")
            << R"({"crew":[{"name":"D1","job":"Director"},{"name":"D2","job":"Director"}]})"
            << QStringList{"Directors: D1, D2"} << 2 << 2;
        // The plural depends on how many directors there are, and the line stops at three names,
        // while D4 still appears among the people.
        QTest::newRow("four directors: plural, three names")
            << R"({"crew":[{"name":"D1","job":"Director"},{"name":"D2","job":"Director"},{"name":"D3","job":"Director"},{"name":"D4","job":"Director"}]})"
            << QStringList{"Directors: D1, D2, D3"} << 4 << 4;
        // Job names are matched with their case. A job that matches no line still puts its person
        // in the list.
        QTest::newRow("lower-case job gives no line")
            << R"({"crew":[{"name":"Dee","job":"director"}]})" << QStringList{} << 1 << 1;
        // The creator is sent before the director, which shows that the lines follow a fixed order
        // and not the order of the crew array.
        QTest::newRow("cast, director then creator")
            << R"({"cast":[{"name":"A"}],"crew":[{"name":"Cy","job":"Creator"},{"name":"Dee","job":"Director"}]})"
            << QStringList{"Starring: A", "Director: Dee", "Creator: Cy"} << 3 << 2;

        // Builds the arrays by hand; %1 becomes a comma before each entry but the first, so the
        // JSON stays valid.
        QString many = "{\"cast\":[";
        for (int i = 0; i < 30; ++i)
            many += QStringLiteral("%1{\"name\":\"C%2\",\"role\":\"R\"}").arg(i ? "," : "").arg(i);
        many += "],\"crew\":[";
        for (int i = 0; i < 10; ++i)
            many += QStringLiteral("%1{\"name\":\"K%2\",\"job\":\"Editor\"}").arg(i ? "," : "").arg(i);
        many += "]}";
        // Cast is cut at 20 and crew at 8, which makes 28 people. "Editor" has no line of its own,
        // so only the cast line appears.
        QTest::newRow("thirty cast and ten crew: 20 + 8 people") << many
            << QStringList{"Starring: C0, C1, C2, C3"} << 28 << 8;
    }
    void credits()
    {
        QFETCH(QString, answer);
        QFETCH(QStringList, lines);
        QFETCH(int, people);
        QFETCH(int, crewPeople);

        // A model built without a client is enough here, because applyCredits() is given its data
        // directly.
        TitleModel m;
        m.applyCredits(*J::parse(answer.toUtf8()));
        QCOMPARE(m.credits(), lines);
        const QList<Person> &list = m.people()->people();
        QCOMPARE(list.size(), people);
        const auto crew = std::count_if(list.begin(), list.end(), [](const Person &p) { return p.isCrew; });
        QCOMPARE(int(crew), crewPeople);
        // Cast first, then crew.
        for (int i = 0; i + 1 < list.size(); ++i)
            QVERIFY(!list[i].isCrew || list[i + 1].isCrew);
    }

    void creditsKeptWhenBothEmpty()
    {
        TitleModel m;
        m.applyCredits(json("{\"cast\":[{\"name\":\" Ann\",\"role\":\"Lead\",\"photo\":\"https://x/p.png\"}]}"));
        // The id is kept to tell an untouched list from one rebuilt with equal contents.
        const QUuid before = m.people()->people().first().id;
        // An answer with both lists empty means "nothing new": the earlier line and the earlier
        // person, identity included, have to survive it.
        m.applyCredits(json(R"({"cast":[],"crew":[]})"));
        QCOMPARE(m.credits(), QStringList{"Starring: Ann"});
        QCOMPARE(m.people()->people().size(), 1);
        QCOMPARE(m.people()->people().first().id, before);
        // The stored name is not trimmed; the role and photo come as sent.
        QCOMPARE(m.people()->people().first().name, QStringLiteral(" Ann"));
        QCOMPARE(m.people()->people().first().image, QStringLiteral("https://x/p.png"));
        // A new run gives new identities.
        m.applyCredits(json(R"({"cast":[{"name":" Ann"}]})"));
        QVERIFY(m.people()->people().first().id != before);
    }

    // "accepted" says whether the key is kept, "starts" whether a delayed start is scheduled. They
    // differ under reduce motion, where the key is kept but nothing starts by itself.
    void trailerKey_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("reduceMotion");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("starts");
        QTest::newRow("10 characters") << "abcdefghij" << false << false << false;
        QTest::newRow("11 characters") << "abcdefghijk" << false << true << true;
        QTest::newRow("12 characters") << "abcdefghijkl" << false << false << false;
        QTest::newRow("11 with reduce motion") << "abcdefghijk" << true << true << false;
        // The last letter is an e followed by a combining accent: 12 UTF-16 units but 11
        // characters as a reader sees them. Measuring with QString::size() would reject this key.
        QTest::newRow("11 perceived, 12 code units") << QString("abcdefghije\u0301") << false << true << true;
        QTest::newRow("empty") << "" << false << false << false;
    }
    void trailerKey()
    {
        QFETCH(QString, key);
        QFETCH(bool, reduceMotion);
        QFETCH(bool, accepted);
        QFETCH(bool, starts);

        TitleModel m;
        Probe p;
        attach(m, p);
        // Set before the key, because setTrailer() is where the start is scheduled or left out.
        m.setReduceMotion(reduceMotion);
        m.setTrailer(key);
        QCOMPARE(m.trailerKey(), accepted ? key : QString());
        QCOMPARE(p.delays, starts ? QList<int>{1400} : QList<int>{});
        // Scheduling alone must not start the trailer; the flag may change only once the recorded
        // callback runs.
        QVERIFY(!m.trailerStarted());
        for (auto &fire : p.pending)
            fire();
        QCOMPARE(m.trailerStarted(), starts);
        // The same key again changes nothing and starts nothing more.
        m.setTrailer(key);
        QCOMPARE(p.delays.size(), starts ? 1 : 0);
    }

    void laterKeyStartsAnotherDelay()
    {
        TitleModel m;
        Probe p;
        attach(m, p);
        m.setTrailer("aaaaaaaaaaa");
        // Takes the first callback out of the queue and runs it, so the first trailer has started
        // before the second key arrives.
        p.pending.takeFirst()();
        m.setTrailer("bbbbbbbbbbb");
        QCOMPARE(m.trailerKey(), QStringLiteral("bbbbbbbbbbb"));
        QCOMPARE(p.delays.size(), 2);
        // Only the first callback has run, so the flag is still set from the first key: a new key
        // does not clear it while its own delay is pending.
        QVERIFY(m.trailerStarted());
    }

    // "season" is the one the page opens on, "seasons" the list it offers, and "episodeReads" the
    // number of episode requests that one load may send.
    void startingSeason_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<qint64>("season");
        QTest::addColumn<QList<qint64>>("seasons");
        QTest::addColumn<int>("episodeReads");
        // The first arg() fills %1 with the id and the second fills %2 with an optional resume
        // part. Season 0 is in the data to show that it is left out of the offered list.
        const QString base = R"({"id":%1,"title":"Show","type":"series","seasons":[0,2,3]%2})";
        QTest::newRow("resume season") << base.arg(9101).arg(R"(,"resume":{"season":3})") << qint64(3) << QList<qint64>{2, 3} << 1;
        QTest::newRow("no resume: first season above 0") << base.arg(9102).arg("") << qint64(2) << QList<qint64>{2, 3} << 1;
        // The resume season wins even when the list lacks it: season 7 is opened and read although
        // only 2 and 3 are offered.
        QTest::newRow("resume season not listed") << base.arg(9103).arg(R"(,"resume":{"season":7})") << qint64(7) << QList<qint64>{2, 3} << 1;
        // A resume season of 0 counts as none, so the choice falls back to 2, the first season
        // above 0.
        QTest::newRow("resume season 0") << base.arg(9104).arg(R"(,"resume":{"season":0})") << qint64(2) << QList<qint64>{2, 3} << 1;
        // Both 0 and -1 are dropped, which leaves no season to open and so no request to send.
        QTest::newRow("no seasons: no episodes read")
            << QString(R"({"id":9105,"title":"Show","type":"series","seasons":[0,-1]})") << qint64(0) << QList<qint64>{} << 0;
        // The type decides before the seasons do: a movie ignores its season list and its resume
        // season alike.
        QTest::newRow("movie never reads episodes")
            << QString(R"({"id":9106,"title":"Film","type":"movie","seasons":[1,2],"resume":{"season":2}})") << qint64(0) << QList<qint64>{} << 0;
    }
    void startingSeason()
    {
        QFETCH(QString, answer);
        QFETCH(qint64, season);
        QFETCH(QList<qint64>, seasons);
        QFETCH(int, episodeReads);

        const QJsonObject data = QJsonDocument::fromJson(answer.toUtf8()).object();
        scriptTitle(data);
        // The id comes from the scripted data, so the model asks for the same title that the
        // answer describes.
        TitleModel m(m_api.get(), m_app.get(), data.value("id").toInteger());
        loadNow(m);
        QVERIFY(m.hasItem());
        QCOMPARE(m.season(), season);
        QCOMPARE(m.seasons(), seasons);
        // load() covers the episode read as well, so the request is already in the log at this
        // point.
        const QJsonArray reads = requests("episodes");
        QCOMPARE(reads.size(), episodeReads);
        if (episodeReads) {
            // Query values are logged as text, hence the comparison with QString::number().
            QCOMPARE(reads.first().toObject().value("query").toObject().value("season").toString(), QString::number(season));
            QVERIFY(!m.episodesLoading());
        }
    }

    void seriesEpisodesFromTheStandin()
    {
        // The stand-in's own series: its first season's episodes, in order.
        TitleModel m(m_api.get(), m_app.get(), 85);
        loadNow(m);
        QCOMPARE(m.season(), qint64(1));
        QCOMPARE(m.seasons(), (QList<qint64>{1, 2, 3}));
        QCOMPARE(m.episodes()->count(), 7);
        QCOMPARE(m.episodes()->episodes().first().id, qint64(5001));
        m.selectSeason(3);
        // selectSeason() is a plain call with nothing to await, so the end of its read is polled
        // for.
        QTRY_VERIFY(!m.episodesLoading());
        QCOMPARE(m.episodes()->count(), 4);
    }

    // The two pending flags of the title answer decide which further reads follow. The read counts
    // are given apart from them, so the failing row can show that a failed trailer read is neither
    // repeated nor a reason to skip the people.
    void followUps_data()
    {
        QTest::addColumn<bool>("trailerPending");
        QTest::addColumn<bool>("peoplePending");
        QTest::addColumn<bool>("trailerFails");
        QTest::addColumn<int>("trailerReads");
        QTest::addColumn<int>("peopleReads");
        QTest::newRow("nothing pending") << false << false << false << 0 << 0;
        QTest::newRow("people only") << false << true << false << 0 << 1;
        QTest::newRow("trailer only") << true << false << false << 1 << 0;
        QTest::newRow("both") << true << true << false << 1 << 1;
        QTest::newRow("both, trailer read fails") << true << true << true << 1 << 1;
    }
    void followUps()
    {
        QFETCH(bool, trailerPending);
        QFETCH(bool, peoplePending);
        QFETCH(bool, trailerFails);
        QFETCH(int, trailerReads);
        QFETCH(int, peopleReads);

        // Adds the code of the row name's first letter, so "people only" gives 9200 + 112 = 9312.
        // Both rows starting with "both" share 9298, which works because init() empties the cache
        // between rows.
        const qint64 id = 9200 + QTest::currentDataTag()[0];
        // The trailer and both people lists are sent empty, so a key or a credit seen later can
        // only come from the follow-up reads.
        scriptTitle(QJsonObject{{"id", id}, {"title", "Film"}, {"type", "movie"},
                                {"trailer", ""}, {"trailer_pending", trailerPending},
                                {"people_pending", peoplePending}, {"cast", QJsonArray()}, {"crew", QJsonArray()}});
        if (trailerFails)
            QVERIFY(m_standin.script("trailer", {{"status", 500}, {"body", R"({"ok":false,"error":"Later."})"}}));
        else
            QVERIFY(m_standin.script("trailer", {{"body", okBody({{"trailer", "kkkkkkkkkkk"}})}}));
        // Queued for each row, even those that should not read it; the request count shows whether
        // it was used.
        QVERIFY(m_standin.script("people", {{"body", okBody(object(R"({"cast":[{"name":"Late Star"}],"crew":[]})"))}}));

        TitleModel m(m_api.get(), m_app.get(), id);
        Probe p;
        attach(m, p);
        loadNow(m);
        QCOMPARE(m_standin.count("trailer"), trailerReads);
        QCOMPARE(m_standin.count("people"), peopleReads);
        // A failed trailer read leaves the key empty and, as checked below, does not put the page
        // into its error state.
        QCOMPARE(m.trailerKey(), trailerReads && !trailerFails ? QStringLiteral("kkkkkkkkkkk") : QString());
        QCOMPARE(m.credits(), peopleReads ? QStringList{"Starring: Late Star"} : QStringList{});
        QVERIFY(!m.hasError());
        // The trailer read comes before the people read.
        if (trailerReads && peopleReads) {
            // The log is oldest first, so comparing the positions of the two entries compares the
            // order of arrival.
            const QJsonArray log = m_standin.log();
            int t = -1, pe = -1;
            for (int i = 0; i < log.size(); ++i) {
                const QString a = log[i].toObject().value("action").toString();
                if (a == "trailer") t = i;
                if (a == "people") pe = i;
            }
            QVERIFY(t >= 0 && t < pe);
        }
    }

    void stillPendingAfterFollowUpStaysMissing()
    {
        // The stand-in's series 107 has both pending; its follow-ups complete them, once.
        TitleModel m(m_api.get(), m_app.get(), 107);
        Probe p;
        attach(m, p);
        loadNow(m);
        QCOMPARE(m_standin.count("trailer"), 1);
        QCOMPARE(m_standin.count("people"), 1);
        QCOMPARE(m.trailerKey().size(), 11);
        QVERIFY(!m.credits().isEmpty());
        QVERIFY(m.people()->count() > 0);
        // A key that arrives through a follow-up schedules one start, as a key passed to
        // setTrailer() does.
        QCOMPARE(p.delays.size(), 1);
    }

    void failedLoadKeepsThePage()
    {
        scriptTitle(object(R"({"id":9301,"title":"Kept","type":"movie","cast":[{"name":"Ann"}],"trailer":"abcdefghijk"})"));
        TitleModel m(m_api.get(), m_app.get(), 9301);
        Probe p;
        attach(m, p);
        loadNow(m);
        QVERIFY(m.hasItem());
        QVERIFY(!m.hasError());

        // Without this the second load could be answered from the disk cache and would never meet
        // the scripted failure.
        QDir(CachePaths::apiDirectory()).removeRecursively();
        QVERIFY(m_standin.script("title", {{"status", 500}, {"body", R"({"ok":false,"error":"The service is resting."})"}}));
        loadNow(m);
        QVERIFY(m.hasError());
        // The message shown is the service's own "error" text and not a wording derived from
        // status 500.
        QCOMPARE(m.error(), QStringLiteral("The service is resting."));
        QVERIFY(m.hasItem());
        QCOMPARE(m.item().name, QStringLiteral("Kept"));
        QCOMPARE(m.credits(), QStringList{"Starring: Ann"});
        QCOMPARE(m.trailerKey(), QStringLiteral("abcdefghijk"));

        // Try again clears the message as the read starts, and a good answer replaces the page.
        scriptTitle(object(R"({"id":9301,"title":"Back","type":"movie"})"));
        QSignalSpy errors(&m, &TitleModel::errorChanged);
        // Attached before retry(), since a signal sent before the spy exists would be missed.
        QSignalSpy done(&m, &TitleModel::loadFinished);
        m.retry();
        // Checked before the event loop runs again, so the message has to be cleared inside
        // retry() itself and not when the answer arrives.
        QVERIFY(!m.hasError());
        QVERIFY(done.wait(5000));
        QVERIFY(!m.hasError());
        QCOMPARE(m.item().name, QStringLiteral("Back"));
    }

    // The counterpart of a failed reload: with no earlier answer to keep, the model has an error
    // and no item.
    void firstLoadFailingShowsNothingBehind()
    {
        QVERIFY(m_standin.script("title", {{"status", 404}, {"body", R"({"ok":false,"error":"This title is no longer available."})"}}));
        TitleModel m(m_api.get(), m_app.get(), 9302);
        loadNow(m);
        QVERIFY(!m.hasItem());
        QCOMPARE(m.error(), QStringLiteral("This title is no longer available."));
    }

    void likedFromLikes_data()
    {
        QTest::addColumn<QString>("likes");
        QTest::addColumn<bool>("liked");
        QTest::newRow("mine 1 over item's false") << R"({"mine":1})" << true;
        QTest::newRow("mine 0 over item's true") << R"({"mine":0})" << false;
        QTest::newRow("absent") << "{}" << false;
    }
    void likedFromLikes()
    {
        QFETCH(QString, likes);
        QFETCH(bool, liked);
        const qint64 id = 9400 + QTest::currentDataTag()[0];
        // The item's own "liked" is set to the opposite of the expected result, so a model that
        // read that field would fail each row. With "likes" empty, an item sent as liked still
        // ends up not liked.
        QJsonObject data{{"id", id}, {"title", "Film"}, {"type", "movie"}, {"liked", !liked}};
        data.insert("likes", QJsonDocument::fromJson(likes.toUtf8()).object());
        scriptTitle(data);
        TitleModel m(m_api.get(), m_app.get(), id);
        loadNow(m);
        QCOMPARE(m.item().liked, liked);
    }

    void texts_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("play");
        QTest::addColumn<qint64>("episode");
        QTest::addColumn<QString>("kicker");
        // This row and the next fix the limit: one second watched still says "Play", two seconds
        // say "Resume".
        QTest::newRow("movie at 1 s") << R"({"type":"movie","resume":{"position_seconds":1}})" << "Play" << qint64(0) << "MOVIE";
        QTest::newRow("movie at 2 s") << R"({"type":"movie","resume":{"position_seconds":2}})" << "Resume" << qint64(0) << "MOVIE";
        // "finished" overrides the position for the label, but the episode id is still passed on
        // for playing.
        QTest::newRow("finished, episode kept") << R"({"type":"movie","resume":{"position_seconds":2,"finished":true,"episode_id":77}})" << "Play" << qint64(77) << "MOVIE";
        QTest::newRow("series S2 E5") << R"({"type":"series","episode_count":12,"resume":{"position_seconds":300,"season":2,"episode":5}})"
                                      << QString("Resume S2 \u00B7 E5") << qint64(0) << QString("TV SERIES \u00B7 12 EPISODES");
        // Season 0 gives no "S... E..." suffix, and a missing episode count leaves the kicker
        // without its second part.
        QTest::newRow("series season 0") << R"({"type":"series","resume":{"position_seconds":300,"season":0}})" << "Resume" << qint64(0) << "TV SERIES";
    }
    void texts()
    {
        QFETCH(QString, answer);
        QFETCH(QString, play);
        QFETCH(qint64, episode);
        QFETCH(QString, kicker);
        QJsonObject data = QJsonDocument::fromJson(answer.toUtf8()).object();
        // First letter plus name length keeps most rows apart: "series S2 E5" gives 9500 + 115 +
        // 12 = 9627. The two "movie at" rows both give 9621 and rely on the cache being emptied
        // between rows.
        const qint64 id = 9500 + QTest::currentDataTag()[0] + QString(QTest::currentDataTag()).size();
        data.insert("id", id);
        data.insert("title", "T");
        scriptTitle(data);
        TitleModel m(m_api.get(), m_app.get(), id);
        loadNow(m);
        QCOMPARE(m.playLabel(), play);
        QCOMPARE(m.playEpisode(), episode);
        QCOMPARE(m.kicker(), kicker);
    }

    // Runaway texts are cut to what their boxes can show before anything lays them out.
    void serviceTextsAreBounded()
    {
        // Far longer than the limits checked below, so a text that is passed on uncut fails its
        // size check.
        const QString huge(200000, QLatin1Char('w'));
        scriptTitle({{"id", 9801}, {"title", huge}, {"type", "series"}, {"description", huge}, {"genres", huge},
                     {"language", huge}, {"seasons", QJsonArray{1}},
                     {"reviews", QJsonArray{QJsonObject{{"name", huge}, {"rating", huge}, {"body", huge}}}},
                     {"cast", QJsonArray{QJsonObject{{"name", huge}, {"role", huge}}}},
                     {"crew", QJsonArray{QJsonObject{{"name", huge}, {"job", "Director"}}}}});
        // The season listed above makes the load read episodes too, so their names are checked for
        // the same cut.
        QVERIFY(m_standin.script("episodes", {{"body", okBody({{"items", QJsonArray{QJsonObject{
                                                  {"id", 5}, {"season", 1}, {"episode", 1}, {"name", huge}}}}})}}));
        TitleModel m(m_api.get(), m_app.get(), 9801);
        loadNow(m);
        QVERIFY(m.hasItem());
        // The ellipsis counts towards the limit: nameChars - 1 letters plus one character make
        // exactly nameChars.
        const QString cut = QString(TitleModel::nameChars - 1, QLatin1Char('w')) + QChar(0x2026);
        QCOMPARE(m.item().name, cut);
        QCOMPARE(m.item().description.size(), TitleModel::descriptionChars);
        QVERIFY(m.item().genres.size() <= TitleModel::nameChars);
        // This text joins several fields, so it may exceed the limit for one name but has to stay
        // under twice that.
        QVERIFY(m.metaText().size() < 2 * TitleModel::nameChars);
        const QVariantMap review = m.reviews().first().toMap();
        QCOMPARE(review.value("name").toString(), cut);
        QCOMPARE(review.value("rating").toString(), cut);
        QCOMPARE(review.value("body").toString().size(), TitleModel::reviewChars);
        QCOMPARE(m.people()->people().first().name, cut);
        QCOMPARE(m.people()->people().first().role, cut);
        // Each credits line holds a label as well as a name, hence the same doubled bound.
        for (const QString &line : m.credits())
            QVERIFY(line.size() < 2 * TitleModel::nameChars);
        QCOMPARE(m.episodes()->count(), 1);
        QCOMPARE(m.episodes()->episodes().first().name, cut);
    }

    // A person card's texts: initials from the first two words, a photo only from an https
    // address, the job as the crew's role.
    void personCards_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("initials");
        QTest::addColumn<bool>("photo");
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("crew");
        // Only the first two words count and their letters are made upper case, so "ann lee brown"
        // gives "AL".
        QTest::newRow("three words, https photo")
            << R"({"cast":[{"name":"ann lee brown","role":"Mara","photo":"https://img.example/a.png"}]})"
            << "AL" << true << "Mara" << false;
        QTest::newRow("one word") << R"({"cast":[{"name":"Cher","role":"Herself"}]})" << "C" << false << "Herself" << false;
        QTest::newRow("plain http photo") << R"({"cast":[{"name":"Bo Ek","photo":"http://img.example/b.png"}]})"
                                          << "BE" << false << "" << false;
        QTest::newRow("empty photo") << R"({"cast":[{"name":"Bo Ek","photo":""}]})" << "BE" << false << "" << false;
        // A test for the scheme alone would accept this address; the row requires the slashes
        // after "https:" as well.
        QTest::newRow("https without slashes") << R"({"cast":[{"name":"Bo Ek","photo":"https:b.png"}]})"
                                               << "BE" << false << "" << false;
        QTest::newRow("a file") << R"({"cast":[{"name":"Bo Ek","photo":"file:///etc/b.png"}]})"
                                << "BE" << false << "" << false;
        // Crew entries carry "job" where cast entries carry "role", and both are read through the
        // same RoleRole.
        QTest::newRow("crew: the job") << R"({"crew":[{"name":"Dee Dee","job":"Director","photo":"https://i/d.png"}]})"
                                       << "DD" << true << "Director" << true;
    }
    void personCards()
    {
        QFETCH(QString, answer);
        QFETCH(QString, initials);
        QFETCH(bool, photo);
        QFETCH(QString, role);
        QFETCH(bool, crew);
        TitleModel m;
        m.applyCredits(*J::parse(answer.toUtf8()));
        PersonListModel *people = m.people();
        QCOMPARE(people->rowCount(), 1);
        // The values are read through index() and data(), the way a view gets them, and not from
        // the Person objects.
        const QModelIndex i = people->index(0);
        QCOMPARE(people->data(i, PersonListModel::InitialsRole).toString(), initials);
        QCOMPARE(people->data(i, PersonListModel::HasPhotoRole).toBool(), photo);
        QCOMPARE(people->data(i, PersonListModel::RoleRole).toString(), role);
        QCOMPARE(people->data(i, PersonListModel::IsCrewRole).toBool(), crew);
    }

    // Reviews as the page reads them from the service: the first ten in order, each rating as
    // its decimal text, a text rating unchanged, a missing field empty.
    void reviews_data()
    {
        QTest::addColumn<QString>("reviews");
        QTest::addColumn<QStringList>("ratings");
        QTest::addColumn<bool>("any");
        QTest::newRow("whole number") << R"([{"name":"A","rating":8,"body":"b"}])" << QStringList{"8"} << true;
        QTest::newRow("half") << R"([{"name":"A","rating":8.5}])" << QStringList{"8.5"} << true;
        QTest::newRow("text unchanged") << R"([{"rating":"nine-ish"}])" << QStringList{"nine-ish"} << true;
        // A review without a rating still counts as a review: its text is empty and hasReviews()
        // is true.
        QTest::newRow("missing") << R"([{"name":"A"}])" << QStringList{""} << true;
        QTest::newRow("none") << "[]" << QStringList{} << false;
        // Writes ratings 1 to 12, each the same number as in its reviewer's name, and expects 1 to
        // 10 back. %2 stands twice in the pattern and one arg() call fills both places.
        QString twelve = "[";
        QStringList first10;
        for (int i = 1; i <= 12; ++i) {
            twelve += QStringLiteral("%1{\"name\":\"R%2\",\"rating\":%2}").arg(i > 1 ? "," : "").arg(i);
            if (i <= 10)
                first10.append(QString::number(i));
        }
        QTest::newRow("twelve: the first ten") << twelve + "]" << first10 << true;
    }
    void reviews()
    {
        QFETCH(QString, reviews);
        QFETCH(QStringList, ratings);
        QFETCH(bool, any);
        // Built from the row name as in texts(): "half" gives 9600 + 104 + 4 = 9708.
        const qint64 id = 9600 + QTest::currentDataTag()[0] + QString(QTest::currentDataTag()).size();
        scriptTitle({{"id", id}, {"title", "T"}, {"type", "movie"},
                     {"reviews", QJsonDocument::fromJson(reviews.toUtf8()).array()}});
        TitleModel m(m_api.get(), m_app.get(), id);
        loadNow(m);
        QVERIFY(m.hasItem());
        QCOMPARE(m.hasReviews(), any);
        QStringList shown;
        for (const QVariant &r : m.reviews())
            shown.append(r.toMap().value("rating").toString());
        QCOMPARE(shown, ratings);
        // Only the row with twelve reviews expects ten ratings, so the names R1 and R10 are looked
        // for there alone.
        if (ratings.size() == 10) {
            QCOMPARE(m.reviews().first().toMap().value("name").toString(), QStringLiteral("R1"));
            QCOMPARE(m.reviews().last().toMap().value("name").toString(), QStringLiteral("R10"));
        }
    }

    // "More like this" keeps only titles with an id above 0, in the service's order.
    void similarDropsIdsOfZero()
    {
        // Covers an id of zero, a missing id and a negative one, placed around the two valid
        // entries so that their order is tested as well.
        scriptTitle(object(R"({"id":9701,"title":"T","type":"movie","similar":[
            {"id":0,"title":"zero"},{"id":5,"title":"five"},{"title":"none"},{"id":-3,"title":"minus"},{"id":7,"title":"seven"}]})"));
        TitleModel m(m_api.get(), m_app.get(), 9701);
        loadNow(m);
        QCOMPARE(m.similar()->count(), 2);
        QCOMPARE(m.similar()->items().at(0).id, 5);
        QCOMPARE(m.similar()->items().at(1).id, 7);

        // When nothing survives the filter the page itself still loads; only its list of similar
        // titles is empty.
        scriptTitle(object(R"({"id":9702,"title":"T","type":"movie","similar":[{"id":0},{"title":"none"}]})"));
        TitleModel none(m_api.get(), m_app.get(), 9702);
        loadNow(none);
        QVERIFY(none.hasItem());
        QCOMPARE(none.similar()->count(), 0);
    }

    // The middle row is 0.86 of the page height. The same share would be 430 for 500 and 1720 for
    // 2000, so the outer rows show the lower bound of 620 and the upper bound of 1100.
    void headerHeight_data()
    {
        QTest::addColumn<double>("page");
        QTest::addColumn<double>("hero");
        QTest::newRow("500") << 500.0 << 620.0;
        QTest::newRow("1000") << 1000.0 << 860.0;
        QTest::newRow("2000") << 2000.0 << 1100.0;
    }
    void headerHeight()
    {
        QFETCH(double, page);
        QFETCH(double, hero);
        TitleModel m;
        // The height in use before any page size has been reported.
        QCOMPARE(m.headerHeight(), 680.0);
        m.updateHeaderHeight(page);
        QCOMPARE(m.headerHeight(), hero);
    }

    // Rows of 70 and 80 (with a bar) and 10 between: every place is exact, the window covers
    // the rows that meet the view, and moving the view adds and removes only the rows that
    // came in or left.
    void episodeWindowPlaces()
    {
        EpisodeListModel episodes;
        QList<Episode> list;
        for (int i = 0; i < 100; ++i) {
            Episode e;
            e.id = i + 1;
            e.number = i + 1;
            e.duration = 1200;
            // Half of the 1200 seconds watched gives a row its progress bar and so the taller
            // height. Among 100 rows these are 2, 5, ... 98, which makes 33.
            e.position = i % 3 == 2 ? 600 : 0;  // rows 2, 5, 8, ... have a bar
            list.append(e);
        }
        episodes.setEpisodes(list);
        EpisodeWindowModel w;
        w.setSource(&episodes);
        w.setPlainHeight(70);
        w.setBarHeight(80);
        w.setSpacing(10);
        QCOMPARE(w.rowCount(), 0);  // no view yet
        // 7000 for plain heights, 330 for the bars and 990 for the 99 gaps give 8320. There is no
        // gap after the last row.
        QCOMPARE(w.totalHeight(), 100 * 70 + 33 * 10 + 99 * 10);
        QCOMPARE(w.rowTop(0), 0.0);
        // Each earlier row takes 70 + 10, and row 2 adds 10 for its bar: 240 + 10 = 250. Row 6 has
        // rows 2 and 5 before it, so it starts at 480 + 20 = 500.
        QCOMPARE(w.rowTop(3), 3 * 80.0 + 10);
        QCOMPARE(w.rowTop(6), 6 * 80.0 + 20);
        QCOMPARE(w.rowAt(0), 0);
        // Row 0 ends at 70, so 79.9 lies in the gap below it; a gap belongs to the row above. A
        // place far past the end gives the last row.
        QCOMPARE(w.rowAt(79.9), 0);
        QCOMPARE(w.rowAt(80), 1);
        QCOMPARE(w.rowAt(1e9), 99);

        w.setViewHeight(300);
        // The view's top is measured from the top of the list, so a negative value means that the
        // list begins further down. Here the view spans -1000 to -700 and meets no row.
        w.setViewTop(-1000);
        QCOMPARE(w.rowCount(), 0);  // the list is below the view
        // The view now ends at 200. Rows 0, 1 and 2 start at 0, 80 and 160, and row 3 starts at
        // 250, outside it.
        w.setViewTop(-100);
        QCOMPARE(w.first(), 0);
        QCOMPARE(w.rowCount(), 3);  // rows 0, 1, 2 start above 200
        w.setViewTop(250);  // 250..550: rows 3 (250) to 6 (500)
        QCOMPARE(w.first(), 3);
        QCOMPARE(w.top(), 250.0);
        QCOMPARE(w.rowCount(), 4);
        // Index 0 of the window is row 3 of the source, whose id is 4.
        QCOMPARE(w.data(w.index(0), EpisodeListModel::IdRole).toLongLong(), 4);

        // The spies are attached after the first placements, so they record only the single move
        // that follows.
        QSignalSpy inserted(&w, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&w, &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(&w, &QAbstractItemModel::modelReset);
        // The view spans 330 to 630. Row 3 ends at 320 and leaves, row 7 at 580 comes in, and row
        // 8 at 660 stays out.
        w.setViewTop(330);  // rows 4 (330) to 7 (580)
        QCOMPARE(w.first(), 4);
        QCOMPARE(w.rowCount(), 4);
        QCOMPARE(removed.count(), 1);
        // Arguments 1 and 2 are the first and last row removed, counted within the window: just
        // its top row.
        QCOMPARE(removed.at(0).at(1).toInt(), 0);
        QCOMPARE(removed.at(0).at(2).toInt(), 0);
        QCOMPARE(inserted.count(), 1);
        // The new row goes in at 3, behind the three rows that stayed, so the removal has to be
        // announced before the insertion.
        QCOMPARE(inserted.at(0).at(1).toInt(), 3);
        // A reset would give the same rows but make a view rebuild all its delegates, so the
        // counts alone would not notice it.
        QCOMPARE(reset.count(), 0);
        QCOMPARE(w.data(w.index(3), EpisodeListModel::IdRole).toLongLong(), 8);

        // The view reaches past the end of the list, and the window still has to stop at the last
        // of the 100 rows.
        w.setViewTop(w.totalHeight() - 100);
        QCOMPARE(w.first() + w.rowCount(), 100);
        w.setViewTop(w.totalHeight() + 1);
        QCOMPARE(w.rowCount(), 0);  // the list is above the view

        // A new list starts the window again.
        w.setViewTop(0);
        // Rows 0 and 1 have no bar, so the new total is 70 + 10 + 70 = 150 and both fit in the
        // view of 300.
        episodes.setEpisodes(list.mid(0, 2));
        QCOMPARE(w.totalHeight(), 150.0);
        QCOMPARE(w.rowCount(), 2);
    }

    void goneWhileReading()
    {
        // The page closes while its read waits: nothing touches it afterwards.
        QVERIFY(m_standin.script("title", {{"delay_ms", 300}}));
        auto *m = new TitleModel(m_api.get(), m_app.get(), 1);
        m->setOnScreen(true);
        // No event loop runs between the call above and this line, so the model goes away before
        // any answer can be handled.
        delete m;
        // The answer still arrives and is stored; the page it was for is gone.
        const QString file = m_api->cacheURL(QStringLiteral("title"), {{QStringLiteral("id"), QStringLiteral("1")}});
        // Polling keeps the event loop running, so the late answer is processed while the model no
        // longer exists; a use of the deleted object would happen here.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(file), 5000);
    }
};

// Supplies main() with the application object that the event loops above need. The moc file is
// included after it because a class with Q_OBJECT is defined in this source file.
QTEST_MAIN(TestTitleModel)
#include "tst_titlemodel.moc"
