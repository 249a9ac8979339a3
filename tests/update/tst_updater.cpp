/*
 * Runs the update checker against a scripted server and a clock that the tests set, then compares
 * the offer it shows, the settings it leaves and the number of requests it made. A typical test
 * queues an answer, runs check() to its end and reads the state. Two settings carry over between
 * runs of the application: the required offer, restored when an updater is made, and the postponed
 * build. init() clears them along with the server's state, so the tests do not depend on their
 * order.
 */
#include "ApiTestSupport.h"
#include "StandinFixture.h"
#include "Updater.h"

#include <QSettings>
#include <QtTest>

namespace {

// Without `withRelease` the update object still carries both flags but no release, which is a
// different case from an answer that has no update object at all.
QByteArray releaseAnswer(bool required, bool available, qint64 build, bool withRelease = true)
{
    QJsonObject update{{"required", required}, {"available", available}};
    if (withRelease)
        update.insert("release", QJsonObject{{"version", QStringLiteral("3.%1").arg(build)},
                                             {"build", build},
                                             {"notes", "New: Faster start"},
                                             {"size_text", "48 MB"},
                                             {"download_url", "https://dl.example/b.zip"},
                                             {"page_url", "https://example/page"}});
    return QJsonDocument(QJsonObject{{"ok", true}, {"data", QJsonObject{{"update", update}}}})
        .toJson(QJsonDocument::Compact);
}

// Notes and addresses stay empty; tests that need them fill them in before handing the offer over.
UpdateOffer offerOfBuild(qint64 build, bool required)
{
    UpdateOffer o;
    o.required = required;
    o.version = QStringLiteral("9");
    o.build = build;
    return o;
}

} // namespace

class TestUpdater : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    StandinFixture m_standin;
    std::unique_ptr<Api> m_api;
    QDateTime m_now;

    std::unique_ptr<Updater> makeUpdater(qint64 running = 330)
    {
        // The updater works with the Api that m_api owns, so it has to be gone before init()
        // replaces that one. Keeping it in a local of the test does this.
        auto u = std::make_unique<Updater>(m_api.get(), running);
        // The clock reads m_now at each call, so a test moves time by changing m_now and the same
        // updater sees it without any waiting.
        u->setClock([this] { return m_now; });
        return u;
    }

    void answerNext(const QByteArray &body) { QVERIFY(m_standin.script("app_release", {{"body", QString::fromUtf8(body)}})); }
    // Runs the event loop until the coroutine has finished, so the lines after a check can read
    // its results directly.
    static void check(Updater &u, bool force) { QCoro::waitFor(u.check(force)); }

private slots:
    void initTestCase() { QVERIFY(startIsolated(m_home, m_standin)); }

    void init()
    {
        QVERIFY(m_standin.reset());
        // A required offer or postponed build left by the previous test would otherwise be picked
        // up by the next updater.
        QSettings().clear();
        m_api = std::make_unique<Api>(m_standin.host());
        m_now = QDateTime::currentDateTimeUtc();
    }

    void startupRestore_data()
    {
        QTest::addColumn<qint64>("running");
        QTest::addColumn<bool>("shown");
        QTest::newRow("older build shows the gate") << qint64(119) << true;
        QTest::newRow("same build removes it") << qint64(120) << false;
        QTest::newRow("newer build removes it") << qint64(121) << false;
    }
    void startupRestore()
    {
        QFETCH(qint64, running);
        QFETCH(bool, shown);
        // The offer has to be stored before the updater is made, as it is read then. It is for
        // build 120, so only a running build below 120 still needs it: 119 shows the gate, 120 and
        // 121 remove the stored copy. No request takes part in this.
        QSettings().setValue(Updater::requiredKey, offerOfBuild(120, true).encode());
        auto u = makeUpdater(running);
        QCOMPARE(u->hasOffer(), shown);
        QCOMPARE(u->required(), shown);
        QCOMPARE(QSettings().contains(Updater::requiredKey), shown);
        QCOMPARE(m_standin.count("app_release"), 0);
    }

    void unreadableStoredOfferIsRemoved()
    {
        // The build is a string, not a number, so the offer cannot be decoded. The running build
        // of 1 rules out the other reason for removal, an update that is already installed.
        QSettings().setValue(Updater::requiredKey, QByteArray(R"({"required":true,"build":"120"})"));
        auto u = makeUpdater(1);
        QVERIFY(!u->hasOffer());
        QVERIFY(!QSettings().contains(Updater::requiredKey));
    }

    void throttle()
    {
        auto u = makeUpdater();
        check(*u, false);
        QCOMPARE(m_standin.count("app_release"), 1);
        // After a success the wait is 1800 s: 1799 s later nothing is sent, and one second more
        // lets the request through.
        m_now = m_now.addSecs(1799);
        check(*u, false);
        QCOMPARE(m_standin.count("app_release"), 1);
        m_now = m_now.addSecs(1);
        check(*u, false);
        QCOMPARE(m_standin.count("app_release"), 2);
        check(*u, true); // forced: any time
        QCOMPARE(m_standin.count("app_release"), 3);

        // After a failure the next unforced check may run 300 s later.
        QVERIFY(m_standin.script("app_release", {{"status", 500}, {"body", "<html>"}}));
        check(*u, true);
        m_now = m_now.addSecs(299);
        check(*u, false);
        // The fourth request is the forced one that failed; the unforced check 299 s later adds
        // none.
        QCOMPARE(m_standin.count("app_release"), 4);
        m_now = m_now.addSecs(1);
        check(*u, false);
        QCOMPARE(m_standin.count("app_release"), 5);
    }

    void secondCheckWhileBusyReturnsAtOnce()
    {
        auto u = makeUpdater();
        // The delay holds the first answer back long enough for a second check to start while the
        // first is still waiting.
        QVERIFY(m_standin.script("app_release", {{"delay_ms", 300}}));
        auto first = u->check(true);
        QVERIFY(u->busy());
        // Forcing passes over the time limit but not over a running check: this one ends without a
        // request, so the count stays at 1.
        check(*u, true);
        // The first check still uses the updater, so it is waited for before `u` goes out of
        // scope.
        QCoro::waitFor(std::move(first));
        QVERIFY(!u->busy());
        QCOMPARE(m_standin.count("app_release"), 1);
    }

    void requiredOffers()
    {
        auto u = makeUpdater();
        answerNext(releaseAnswer(true, true, 400));
        check(*u, true);
        QVERIFY(u->required());
        QCOMPARE(UpdateOffer::decode(QSettings().value(Updater::requiredKey).toByteArray())->build, 400);

        // An answer without an update object keeps the stored offer and the gate.
        answerNext(R"({"ok":true,"data":{}})");
        check(*u, true);
        QVERIFY(u->required());
        QVERIFY(QSettings().contains(Updater::requiredKey));

        // Required without a release: the gate goes and nothing new shows.
        answerNext(releaseAnswer(true, true, 401, false));
        check(*u, true);
        QVERIFY(!u->hasOffer());
        QVERIFY(!QSettings().contains(Updater::requiredKey));
    }

    void optionalOffers()
    {
        auto u = makeUpdater();
        // Build 0 is not shown while nothing was postponed (0 reads as the postponed build).
        answerNext(releaseAnswer(false, true, 0));
        check(*u, true);
        QVERIFY(!u->hasOffer());

        answerNext(releaseAnswer(false, true, 400));
        check(*u, true);
        QCOMPARE(u->offer()->build, 400);
        QVERIFY(!u->required());

        // A shown optional offer is not replaced by another optional one...
        answerNext(releaseAnswer(false, true, 401));
        check(*u, true);
        QCOMPARE(u->offer()->build, 400);
        // ...but a required one replaces it.
        answerNext(releaseAnswer(true, true, 402));
        check(*u, true);
        QCOMPARE(u->offer()->build, 402);
        QVERIFY(u->required());
        // Both calls leave a required offer as it is; only for an optional one do they have an
        // effect.
        u->dismissOffer();
        u->postpone();
        QVERIFY(u->hasOffer()); // a required offer cannot be dismissed or postponed
    }

    void postponedBuildIsNotOfferedAgain()
    {
        auto u = makeUpdater();
        answerNext(releaseAnswer(false, true, 400));
        check(*u, true);
        // Postponing hides the offer and stores its build, 400. The same build then stays hidden
        // even on a forced check, while 401 is shown.
        u->postpone();
        QVERIFY(!u->hasOffer());
        QCOMPARE(QSettings().value(Updater::skipKey).toLongLong(), 400);
        answerNext(releaseAnswer(false, true, 400));
        check(*u, true);
        QVERIFY(!u->hasOffer());
        answerNext(releaseAnswer(false, true, 401));
        check(*u, true);
        QCOMPARE(u->offer()->build, 401);
    }

    void sendsPlatformAndInstalledBuild()
    {
        auto u = makeUpdater(330);
        check(*u, true);
        const QJsonObject q = m_standin.log().last().toObject().value("query").toObject();
        QCOMPARE(q.value("installed").toString(), QStringLiteral("330"));
        QCOMPARE(q.value("platform").toString(), QStringLiteral("linux"));
    }

    void noteLines()
    {
        UpdateOffer o;
        // The lone "*" before the line separator is a line with only a bullet and disappears.
        // "Changed" is kept because no colon or dash follows it, so it is plain text and not a
        // label.
        o.notes = QStringLiteral("• New: Faster start\n\n  - Fixed \u2013 crash on exit\r\n*\u2028Changed memory use");
        QCOMPARE(o.noteLines(), (QStringList{"Faster start", "crash on exit", "Changed memory use"}));
        QCOMPARE(UpdateOffer::cleanNoteLine(QStringLiteral("Fixed \u2014 crash")), std::optional<QString>("Fixed \u2014 crash"));
        QCOMPARE(UpdateOffer::cleanNoteLine(QStringLiteral("IMPROVED:speed")), std::optional<QString>("speed"));
        QVERIFY(!UpdateOffer::cleanNoteLine(QStringLiteral(" -•* ")).has_value());
    }

    void storedFormRoundTrips()
    {
        // The largest qint64 cannot be held exactly in a double, so this passes only if the build
        // is stored and read as a whole number.
        UpdateOffer o = offerOfBuild(9223372036854775807LL, true);
        o.notes = QStringLiteral("a\nb");
        QCOMPARE(UpdateOffer::decode(o.encode()), std::optional<UpdateOffer>(o));
        // Each field is present and only the build is a fraction, so it is the 1.5 that makes
        // decoding fail.
        QVERIFY(!UpdateOffer::decode(R"({"required":true,"version":"1","build":1.5,"notes":"","size":"","downloadURL":"","pageURL":""})").has_value());
    }

    void openDownload_data()
    {
        QTest::addColumn<QString>("download");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("opened");
        // The first https address wins, download before page. Plain http, ftp and empty ones are
        // passed over, and when neither fits, the service's own download page is opened.
        QTest::newRow("download") << "https://dl/x.zip" << "https://page" << "https://dl/x.zip";
        QTest::newRow("plain download, https page") << "http://dl/x.zip" << "https://page" << "https://page";
        QTest::newRow("neither") << "" << "ftp://page" << "SERVICE/web/apps.php#download-linux";
    }
    void openDownload()
    {
        QFETCH(QString, download);
        QFETCH(QString, page);
        QFETCH(QString, opened);
        // The server's host is known only at run time, so the table holds a word that is replaced
        // here.
        opened.replace("SERVICE", "https://" + m_standin.host());
        auto u = makeUpdater();
        QUrl seen;
        u->setUrlOpener([&](const QUrl &url) { seen = url; return true; });
        QVERIFY(!u->openDownload()); // no offer
        UpdateOffer o = offerOfBuild(400, false);
        o.downloadURL = download;
        o.pageURL = page;
        u->setOffer(o);
        QVERIFY(u->openDownload());
        QCOMPARE(seen.toString(), opened);
        // Opening the download leaves the offer in place; taking it away is left to
        // updateFromCard().
        QVERIFY(u->hasOffer());
    }

    void gateAndCardActions()
    {
        auto u = makeUpdater();
        bool accept = false;
        // `accept` is captured by reference, so changing it later decides whether the next attempt
        // to open the browser succeeds.
        u->setUrlOpener([&](const QUrl &) { return accept; });
        UpdateOffer req = offerOfBuild(400, true);
        u->setOffer(req);
        // This offer has no page address, so the message falls back to the root of the service's
        // host; once pageURL is set, that address is named instead.
        QCOMPARE(u->downloadFromGate(), QStringLiteral("Couldn’t open your browser. Download the new version from https://")
                                            + m_standin.host() + "/");
        req.pageURL = QStringLiteral("https://page");
        u->setOffer(req);
        QCOMPARE(u->downloadFromGate(), QStringLiteral("Couldn’t open your browser. Download the new version from https://page"));
        accept = true;
        QVERIFY(u->downloadFromGate().startsWith("The new version is downloading in your browser."));

        // The card's toast goes out as a signal; the application shows it.
        QSignalSpy toasts(u.get(), &Updater::toastRequested);
        u->setOffer(offerOfBuild(401, false));
        accept = false;
        // The card's offer goes away whether or not the browser opened, which is why it is set
        // again before the second attempt.
        u->updateFromCard();
        QCOMPARE(toasts.takeLast().at(0).toString(), QStringLiteral("Couldn’t open your browser."));
        QVERIFY(!u->hasOffer());
        u->setOffer(offerOfBuild(401, false));
        accept = true;
        u->updateFromCard();
        QCOMPARE(toasts.takeLast().at(0).toString(),
                 QStringLiteral("The new version is downloading in your browser — open it to update."));
        QVERIFY(!u->hasOffer());
    }
};

QTEST_MAIN(TestUpdater)
#include "tst_updater.moc"
