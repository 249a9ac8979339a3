// Hostile numbers in requests to the stand-in service: every number field of every action
// is refused with a 400 envelope, and the service keeps answering.
#include "StandinFixture.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <limits>
#include <optional>

namespace {

// What a test looks at in one reply. Both members keep their defaults when nothing usable came
// back: status 0 when there was no HTTP status, an empty body when the reply was not a JSON
// object.
struct Answer
{
    int status = 0;
    QJsonObject body;
};

// The ranges the service accepts.
constexpr qint64 maxId = 9007199254740991;
// The limits below serve twice: the data tables build their bad and edge values from them, and the
// expected error text quotes them. A limit changed in the service must be changed here too.
constexpr qint64 maxPage = 100000;
constexpr qint64 maxSeason = 10000;
// Position and duration use this on both sides of zero, so -1000000000 is accepted and -1000000001
// is not.
constexpr qint64 maxSeconds = 1000000000;

// Texts that are not in [lo, hi]: overflowing, huge, negative, and not numbers at all.
QStringList outOfRange(qint64 lo, qint64 hi)
{
    // The first two are one step past either end of a signed 64-bit number, so they fail in
    // parsing, not in the range check. "12abc", "1e3" and "4.5" begin with digits and would slip
    // through a parser that stops at the first odd character. The last two sit right beside the
    // range: for 1 to 100000 they are 0 and 100001.
    QStringList out{QStringLiteral("9223372036854775808"), QStringLiteral("-9223372036854775809"),
                    QStringLiteral("99999999999999999999999"), QStringLiteral("abc"),
                    QStringLiteral("12abc"), QStringLiteral("1e3"), QStringLiteral("0x10"),
                    QStringLiteral("4.5"), QStringLiteral("--1"), QString::number(lo - 1),
                    QString::number(hi + 1)};
    // These all fit in 64 bits, so they parse and only the range check can refuse them. They are
    // filtered because a range may contain some: -1 is fine for a field from -1000000000 to
    // 1000000000 and is then left out.
    for (qint64 v : {std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min(),
                     qint64(1537228672809129302), qint64(-1), qint64(-4611686018427387904)})
        if (v < lo || v > hi)
            out.append(QString::number(v));
    return out;
}

} // namespace

// The tests share one signed-in session. initTestCase() starts the service, signs in and looks up
// real ids; the slots after it send their requests through action() or send(), which both end in
// exchange(). The data tables name ids by placeholders, and the test bodies put in the numbers
// found at the start.
class TestStandinNumbers : public QObject
{
    Q_OBJECT

    StandinFixture m_standin;
    QNetworkAccessManager m_nam;  // keeps the session cookie between calls
    bool m_live = false;
    // Sent with each POST that action() makes. It is empty for the bootstrap call, then holds that
    // answer's token for the login, then the one the login returned.
    QString m_csrf;
    // The ids stay 0 until initTestCase() has read them from the service, and it fails if one is
    // still 0 afterwards.
    qint64 m_movie = 0;
    qint64 m_series = 0;
    qint64 m_episode = 0;
    // The second series of the catalog. Pairing it with m_episode, which belongs to m_series,
    // gives an episode that exists but under the wrong title.
    qint64 m_otherSeries = 0;

    // Sends one request and waits for it in a local event loop, so a test slot can read as
    // straight-line code. GET and POST take the same way; a GET simply has an empty form.
    Answer exchange(const QByteArray &method, const QString &path, const QByteArray &form = {})
    {
        QNetworkRequest req(QUrl(m_standin.baseUrl() + path));
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.addCaCertificates(QSslCertificate::fromPath(StandinFixture::certDir() + QStringLiteral("/cert.pem")));
        req.setSslConfiguration(ssl);
        req.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
        QNetworkReply *reply = m_nam.sendCustomRequest(req, method, form);
        QEventLoop loop;
        connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // Ends the wait after 15 seconds if the reply never finishes. With the loop as context,
        // the timer goes away with it when the reply comes first. A request that got no response
        // in time shows up as status 0, so the status comparison fails instead of the program
        // hanging.
        QTimer::singleShot(15000, &loop, &QEventLoop::quit);
        loop.exec();
        Answer a;
        a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Error replies carry a body as well, and the tests read the envelope of a 400 or 404 from
        // here.
        a.body = QJsonDocument::fromJson(reply->readAll()).object();
        reply->deleteLater();
        return a;
    }

    static QString query(const QList<std::pair<QString, QString>> &fields)
    {
        QStringList pairs;
        for (const auto &[k, v] : fields)
            pairs.append(k + u'=' + QString::fromLatin1(QUrl::toPercentEncoding(v)));
        return pairs.join(u'&');
    }

    // Calls one action of the mobile interface. The action name always comes first. A GET carries
    // the fields in the address; a POST carries them in the form, with the token added at the end.
    Answer action(const QString &name, bool post, QList<std::pair<QString, QString>> fields)
    {
        fields.prepend({QStringLiteral("action"), name});
        if (!post)
            return exchange("GET", QStringLiteral("/api/mobile.php?") + query(fields));
        fields.append({QStringLiteral("csrf"), m_csrf});
        return exchange("POST", QStringLiteral("/api/mobile.php"), query(fields).toLatin1());
    }

    // The same with the fields as "k=v&k=v", the ids "@movie", "@series", "@other" (another
    // series) and "@episode" filled in.
    Answer send(const QString &name, bool post, QString fields)
    {
        fields.replace(QLatin1String("@movie"), QString::number(m_movie))
            .replace(QLatin1String("@series"), QString::number(m_series))
            .replace(QLatin1String("@other"), QString::number(m_otherSeries))
            .replace(QLatin1String("@episode"), QString::number(m_episode));
        QList<std::pair<QString, QString>> list;
        // The text is cut at each "&" and each pair at its first "=", so a value may contain "="
        // but not "&". With series 7 and episode 31, "id=@series&episode=@episode" becomes the
        // pairs id, 7 and episode, 31.
        for (const QString &pair : fields.split(u'&'))
            list.append({pair.section(u'=', 0, 0), pair.section(u'=', 1)});
        return action(name, post, list);
    }

    // JSON numbers are read as doubles, which hold whole numbers exactly up to maxId. An empty
    // list or a failed request falls through the chain of empty values and gives 0.
    qint64 firstId(const QString &type)
    {
        const Answer a = action(QStringLiteral("catalog"), false, {{QStringLiteral("type"), type}});
        return qint64(a.body.value("data").toObject().value("items").toArray().first().toObject().value("id").toDouble());
    }

private slots:
    void initTestCase()
    {
        m_live = m_standin.start();
        // A skip in initTestCase() skips the whole program, so a machine where the service cannot
        // start reports no failures.
        if (!m_live)
            QSKIP("the stand-in service did not start");
        // The order matters: the login is a POST and needs the token from bootstrap, and the token
        // in the login's answer then replaces it for the later POSTs.
        m_csrf = action(QStringLiteral("bootstrap"), false, {}).body.value("data").toObject().value("csrf").toString();
        const Answer in = action(QStringLiteral("login"), true,
                                 {{QStringLiteral("email"), QStringLiteral("demo@brinvale.test")},
                                  {QStringLiteral("password"), QStringLiteral("brinvale-demo")}});
        QCOMPARE(in.status, 200);
        m_csrf = in.body.value("data").toObject().value("csrf").toString();
        m_movie = firstId(QStringLiteral("movie"));
        m_series = firstId(QStringLiteral("series"));
        const QJsonArray series = action(QStringLiteral("catalog"), false, {{QStringLiteral("type"), QStringLiteral("series")}})
                                      .body.value("data").toObject().value("items").toArray();
        // at(1) is undefined when the catalog has fewer than two series; the id is then 0 and the
        // check at the end of this method reports it.
        m_otherSeries = qint64(series.at(1).toObject().value("id").toDouble());
        const Answer eps = action(QStringLiteral("episodes"), false, {{QStringLiteral("id"), QString::number(m_series)}});
        m_episode = qint64(eps.body.value("data").toObject().value("items").toArray().first().toObject().value("id").toDouble());
        // A zero id would make the later cases fail for the wrong reason, so the run stops here:
        // when initTestCase() fails, no test slot is run.
        QVERIFY(m_movie > 0 && m_series > 0 && m_episode > 0 && m_otherSeries > 0);
    }

    void numberFields_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("post");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("range");  // "lo hi"

        // Ids are filled in at run time: "@movie", "@series", "@episode".
        struct Field { const char *action; bool post; const char *field; qint64 lo, hi; const char *id; };
        // One entry for each number field: the action, how it is sent, the field, its range, and
        // the title to send along. The title is null where the field is itself the id or where the
        // action is called without one. A new number field in the service needs an entry here to
        // be covered.
        const Field fields[] = {
            {"catalog", false, "page", 1, maxPage, nullptr},
            {"spotlight", false, "page", 0, maxPage, nullptr},
            {"title", false, "id", 1, maxId, nullptr},
            {"trailer", false, "id", 1, maxId, nullptr},
            {"people", false, "id", 1, maxId, nullptr},
            {"episodes", false, "id", 1, maxId, nullptr},
            {"episodes", false, "season", 0, maxSeason, "@series"},
            {"sources", false, "id", 1, maxId, nullptr},
            {"sources", false, "episode", 0, maxId, "@series"},
            {"app_release", false, "installed", -maxId, maxId, nullptr},
            {"watchlist", true, "id", 1, maxId, nullptr},
            {"like", true, "id", 1, maxId, nullptr},
            {"progress", true, "id", 1, maxId, nullptr},
            {"progress", true, "episode", 0, maxId, "@series"},
            {"progress", true, "position", -maxSeconds, maxSeconds, "@movie"},
            {"progress", true, "duration", -maxSeconds, maxSeconds, "@movie"},
            {"mark_watched", true, "id", 1, maxId, nullptr},
            {"mark_watched", true, "episode", 0, maxId, "@series"},
        };
        // Each field is crossed with each bad text for its range. The range column also carries
        // the title placeholder as a third word, as in "0 10000 @series"; without a title the text
        // ends in a space, which splits into an empty third part.
        for (const Field &s : fields)
            for (const QString &v : outOfRange(s.lo, s.hi))
                QTest::addRow("%s %s=%s", s.action, s.field, qPrintable(v))
                    << QString::fromLatin1(s.action) << s.post << QString::fromLatin1(s.field) << v
                    << QStringLiteral("%1 %2 %3").arg(s.lo).arg(s.hi).arg(QLatin1String(s.id ? s.id : ""));
    }

    void numberFields()
    {
        QFETCH(QString, action);
        QFETCH(bool, post);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, range);
        const QStringList r = range.split(u' ');
        // The title's real id goes in front, so that the field under test is the only bad number
        // in the request.
        QList<std::pair<QString, QString>> fields{{field, value}};
        if (r.value(2) == QLatin1String("@movie"))
            fields.prepend({QStringLiteral("id"), QString::number(m_movie)});
        else if (r.value(2) == QLatin1String("@series"))
            fields.prepend({QStringLiteral("id"), QString::number(m_series)});

        // The fetched column hides the method of the same name, hence the explicit this.
        const Answer a = this->action(action, post, fields);
        QCOMPARE(a.status, 400);
        // Compared as a JSON value, not through toBool(), so an envelope without "ok" fails as
        // well.
        QCOMPARE(a.body.value("ok"), QJsonValue(false));
        // The message must name the field and its limits, which proves the refusal came from this
        // field's check. For the catalog's page it reads “page” must be a whole number from 1 to
        // 100000.
        QCOMPARE(a.body.value("error").toString(),
                 QStringLiteral("“%1” must be a whole number from %2 to %3.").arg(field, r[0], r[1]));
        // Still serving.
        QCOMPARE(this->action(QStringLiteral("bootstrap"), false, {}).status, 200);
    }

    // The largest numbers in range are answered normally.
    void edgesInRange_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("post");
        QTest::addColumn<QString>("fields");  // k=v&k=v, "@series"/"@episode"/"@movie" replaced
        QTest::newRow("catalog last page") << "catalog" << false << QStringLiteral("page=%1").arg(maxPage);
        QTest::newRow("spotlight last page") << "spotlight" << false << QStringLiteral("page=%1").arg(maxPage);
        QTest::newRow("episodes last season") << "episodes" << false << QStringLiteral("id=@series&season=%1").arg(maxSeason);
        QTest::newRow("sources episode") << "sources" << false << "id=@series&episode=@episode";
        QTest::newRow("release, newest build") << "app_release" << false << QStringLiteral("installed=%1").arg(maxId);
        QTest::newRow("release, oldest build") << "app_release" << false << QStringLiteral("installed=-%1").arg(maxId);
        // Both places are filled by the one argument, so position and duration are each
        // 1000000000; the row after it sends the same pair negated.
        QTest::newRow("progress longest") << "progress" << true
                                          << QStringLiteral("id=@movie&position=%1&duration=%1").arg(maxSeconds);
        QTest::newRow("progress below zero") << "progress" << true
                                             << QStringLiteral("id=@movie&position=-%1&duration=-%1").arg(maxSeconds);
    }

    void edgesInRange()
    {
        QFETCH(QString, action);
        QFETCH(bool, post);
        QFETCH(QString, fields);
        const Answer a = send(action, post, fields);
        QCOMPARE(a.status, 200);
        QCOMPARE(a.body.value("ok"), QJsonValue(true));
        // A page far past the end is a valid request with nothing on it: an empty list and an
        // explicit false for has_more, not an error.
        if (action == QLatin1String("catalog") || action == QLatin1String("spotlight")) {
            QVERIFY(a.body.value("data").toObject().value("items").toArray().isEmpty());
            QCOMPARE(a.body.value("data").toObject().value("has_more"), QJsonValue(false));
        }
    }

    // An episode named with a title must be one of that title's: otherwise it is not found,
    // after the request's numbers were checked.
    void episodeOfTheTitle_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("post");
        QTest::addColumn<QString>("fields");  // as above; "@other": another series
        QTest::addColumn<int>("status");
        // The largest accepted id passes the number check and matches no episode, so these rows
        // reach the lookup and expect 404 rather than 400.
        const QString none = QString::number(maxId);
        QTest::newRow("sources, its own episode") << "sources" << false << "id=@series&episode=@episode" << 200;
        QTest::newRow("sources, another series' episode") << "sources" << false << "id=@other&episode=@episode" << 404;
        QTest::newRow("sources, no such episode") << "sources" << false << "id=@series&episode=" + none << 404;
        // Sources ignores the episode when the title is a film, while progress, further down,
        // answers 404 for the same pair.
        QTest::newRow("sources, a film reads no episode") << "sources" << false << "id=@movie&episode=@episode" << 200;
        QTest::newRow("progress, its own episode") << "progress" << true
                                                   << "id=@series&episode=@episode&position=10&duration=100" << 200;
        QTest::newRow("progress, a series' episode with a film") << "progress" << true
                                                                 << "id=@movie&episode=@episode&position=10&duration=100" << 404;
        // Two things are wrong here, a foreign episode and a duration that is no number. The 400
        // shows that the numbers are checked before the episode is looked up.
        QTest::newRow("progress, a bad duration is told first") << "progress" << true
                                                                << "id=@movie&episode=@episode&position=10&duration=x" << 400;
        QTest::newRow("mark watched, its own episode") << "mark_watched" << true << "id=@series&episode=@episode" << 200;
        QTest::newRow("mark watched, another series' episode") << "mark_watched" << true << "id=@other&episode=@episode" << 404;
        QTest::newRow("mark unwatched, no such episode") << "mark_watched" << true
                                                         << "id=@series&episode=" + none + "&watched=0" << 404;
    }

    void episodeOfTheTitle()
    {
        QFETCH(QString, action);
        QFETCH(bool, post);
        QFETCH(QString, fields);
        QFETCH(int, status);
        const Answer a = send(action, post, fields);
        QCOMPARE(a.status, status);
        // The envelope has to agree with the status: ok is true for 200 and false for both 400 and
        // 404.
        QCOMPARE(a.body.value("ok"), QJsonValue(status == 200));
        if (status == 404)
            QCOMPARE(a.body.value("error").toString(), QStringLiteral("This episode is no longer available."));
    }

    // Web pages: a number out of range names nothing, so the page is not found.
    void pagesOutOfRange_data()
    {
        QTest::addColumn<QString>("path");
        // The first number fits in 64 bits, the second is one too large, and the third is the
        // smallest that fits, so both the parsing and the lookup are tried.
        QTest::newRow("title huge") << "/web/title.php?id=1537228672809129302";
        QTest::newRow("title overflow") << "/web/title.php?id=9223372036854775808";
        QTest::newRow("title negative") << "/web/title.php?id=-9223372036854775808";
        QTest::newRow("embed overflow") << "/web/embed.php?id=9223372036854775808&episode=1";
        QTest::newRow("embed episode negative") << "/web/embed.php?id=@movie&episode=-1";
        QTest::newRow("embed episode overflow") << "/web/embed.php?id=@movie&episode=99999999999999999999";
        QTest::newRow("image long number") << "/img/poster/99999999999999999999.png";
    }

    void pagesOutOfRange()
    {
        QFETCH(QString, path);
        path.replace(QLatin1String("@movie"), QString::number(m_movie));
        // Goes straight to exchange(), since these are pages and an image outside the mobile
        // interface. Only the status is compared; no JSON envelope is expected.
        QCOMPARE(exchange("GET", path).status, 404);
        QCOMPARE(this->action(QStringLiteral("bootstrap"), false, {}).status, 200);
    }

    // The test control refuses numbers that would stall or exhaust it.
    void controlOutOfRange_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("error");
        // The numbers must be whole and must be JSON numbers: 1.5 and the text "3" are refused
        // with the same message as a value outside 0 to 10000.
        QTest::newRow("times huge") << R"({"action":"home","times":2147483647})" << "times must be from 0 to 10000";
        QTest::newRow("times negative") << R"({"action":"home","times":-5})" << "times must be from 0 to 10000";
        QTest::newRow("times fraction") << R"({"action":"home","times":1.5})" << "times must be from 0 to 10000";
        QTest::newRow("times text") << R"({"action":"home","times":"3"})" << "times must be from 0 to 10000";
        QTest::newRow("delay huge") << R"({"action":"home","delay_ms":1e300})" << "delay_ms must be from 0 to 600000";
        QTest::newRow("delay negative") << R"({"action":"home","delay_ms":-1})" << "delay_ms must be from 0 to 600000";
        // Status has a gap in its range: 0 is accepted, 1 to 99 are not, so 42 is refused just as
        // 70000 is.
        QTest::newRow("status huge") << R"({"action":"home","status":70000})" << "status must be 0 or from 100 to 599";
        QTest::newRow("status small") << R"({"action":"home","status":42})" << "status must be 0 or from 100 to 599";
    }

    void controlOutOfRange()
    {
        QFETCH(QString, script);
        QFETCH(QString, error);
        // The control is called through the fixture, not through the signed-in session that the
        // other requests use.
        const StandinFixture::Reply r = m_standin.call("POST", QStringLiteral("/__control/script"), script.toUtf8());
        QCOMPARE(r.status, 400);
        QCOMPARE(QJsonDocument::fromJson(r.body).object().value("error").toString(), error);
        // Nothing was queued: the next home answer is the normal one.
        QCOMPARE(this->action(QStringLiteral("home"), false, {}).status, 200);
    }
};

// Provides the application object that the network classes and the event loop in exchange() need.
QTEST_MAIN(TestStandinNumbers)
#include "tst_standinnumbers.moc"
