// needs-display
// Real playback: libmpv drawing into the player screen, against the stand-in over TLS.
#include "ApiTestSupport.h"
#include "AppOnStandin.h"
#include "PictureInPicture.h"
#include "PlayerModel.h"
#include "StandinFixture.h"
#include "VideoModule.h"
#include "WebModule.h"

#include <QJsonDocument>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>
#include <clocale>

Q_IMPORT_QML_PLUGIN(BrinvalePlugin)

namespace {

constexpr qint64 kMovie = 1;     // plays media/feature.mp4 (40 s) first
constexpr qint64 kSeries = 86;   // plays media/episode.mp4 (8 s) first

QString shotPath(const QString &name)
{
    QString dir = qEnvironmentVariable("BRINVALE_SHOTS_DIR");
    if (dir.isEmpty())
        dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../shots");
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name + QStringLiteral(".png");
}

// An item by name anywhere under `in`, by its place in the scene.
QQuickItem *itemNamed(QQuickItem *in, const QString &name)
{
    if (in->objectName() == name)
        return in;
    for (QQuickItem *child : in->childItems())
        if (QQuickItem *found = itemNamed(child, name))
            return found;
    return nullptr;
}

} // namespace

class TestPlayback : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    StandinFixture m_standin;
    std::unique_ptr<AppOnStandin> m_client;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    QQuickItem *m_page = nullptr;

    PlayerModel *player() const { return m_page->property("player").value<PlayerModel *>(); }

    // The player screen as the root view makes it, with engines that need no audio device.
    QQuickItem *openPlayer(qint64 id, qint64 episode, int countdownStepMs = 1000)
    {
        QQmlComponent c(m_engine.get());
        c.setData("import Brinvale\nPlayerView { anchors.fill: parent }", QUrl(QStringLiteral("qrc:/test/Player.qml")));
        QObject *o = c.beginCreate(m_engine->rootContext());
        if (!o) {
            qWarning() << c.errors();
            return nullptr;
        }
        c.setInitialProperties(o, {{"app", QVariant::fromValue(&m_client->app)},
                                   {"playId", id},
                                   {"playEpisode", episode}});
        auto *model = o->property("player").value<PlayerModel *>();
        model->setEngineFactory([engine = m_engine.get()] {
            return VideoModule::makeEngine(engine, {{"audioOutput", "null"}, {"hardwareDecoding", "no"}});
        });
        model->setCountdownStep(countdownStepMs);
        auto *item = qobject_cast<QQuickItem *>(o);
        item->setParentItem(m_window->contentItem());
        c.completeCreate();
        return item;
    }

    void closePlayer()
    {
        delete m_page;
        m_page = nullptr;
    }

    void shoot(const QString &name)
    {
        const QImage image = m_window->grabWindow();
        QVERIFY(!image.isNull());
        QVERIFY(image.save(shotPath(name)));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        isolateUserFolders(m_home);
        // With the plain-HTTP server beside it, which must never be asked for anything.
        QVERIFY(m_standin.start({QStringLiteral("--plain-port"), QStringLiteral("0")}));
        QVERIFY(m_standin.plainPort() > 0);
        TessaronApp::registerFonts();
    }

    void init()
    {
        QVERIFY(m_standin.reset());
        m_client = std::make_unique<AppOnStandin>(m_standin.host());
        m_engine = std::make_unique<QQmlEngine>();
        WebModule::addImportPath(m_engine.get());
        m_window = std::make_unique<QQuickWindow>();
        m_window->resize(1280, 760);
        m_window->setColor(Qt::black);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanup()
    {
        closePlayer();
        m_window.reset();
        m_engine.reset();
        m_client.reset();
    }

    // Plays the mp4 from the stored position, reports progress while playing, and the screen
    // shows the picture with its controls.
    void resumesAndReports()
    {
        QVERIFY(signInDemo(m_client->api));
        // A stored position of 8 s in the 40 s feature (8 < 40 - 30).
        QVERIFY(finish(m_client->api.post(QStringLiteral("progress"), {{"id", QString::number(kMovie)},
                                                                  {"episode", "0"},
                                                                  {"position", "8"},
                                                                  {"duration", "40"}})).ok());
        // The stream's first bytes come late, so the loading overlay can be seen.
        QVERIFY(m_standin.script(QStringLiteral("/media/feature.mp4"), {{"delay_ms", 1500}}));
        m_page = openPlayer(kMovie, 0);
        QVERIFY(m_page);
        QVERIFY(m_client->app.model()->playing());
        PlayerModel *p = player();
        QTRY_VERIFY_WITH_TIMEOUT(p->engine() != nullptr && !p->loaderTitle().isEmpty(), 10000);
        QVERIFY(p->loading());
        QTest::qWait(300);  // let the overlay draw
        shoot(QStringLiteral("player-loading"));

        QTRY_VERIFY_WITH_TIMEOUT(p->started(), 15000);
        QVERIFY(!p->loading());
        QCOMPARE(p->toast(), QStringLiteral("Resuming at 0:08"));
        const double at = p->engine()->position();
        QVERIFY2(at >= 7.5 && at <= 9.0, qPrintable(QString::number(at)));
        auto *picture = m_page->findChild<QQuickItem *>(QStringLiteral("videoPicture"));
        QVERIFY(picture);
        QTRY_VERIFY_WITH_TIMEOUT(picture->property("framesShown").toInt() > 2, 5000);
        shoot(QStringLiteral("player-playing"));

        // The first tick after the start (the resume seek counts) sends a report with the position.
        QTRY_VERIFY_WITH_TIMEOUT(!m_standin.writes(QStringLiteral("progress")).isEmpty(), 10000);
        const QJsonObject w = m_standin.writes(QStringLiteral("progress")).last();
        QVERIFY(!w.contains("started"));
        QVERIFY(w.value("position").toString().toInt() >= 8);
        QCOMPARE(w.value("duration").toString(), QStringLiteral("40"));

        // Leaving sends the final report and releases the engine.
        m_standin.reset();
        QVERIFY(signInDemo(m_client->api));
        closePlayer();
        QVERIFY(!m_client->app.model()->playing());
        QTRY_VERIFY_WITH_TIMEOUT(!m_standin.writes(QStringLiteral("progress")).isEmpty(), 5000);
    }

    // The transport's button moves the video into the small window, which draws its frames,
    // plays and pauses, moves and keeps its aspect ratio; its back button returns the video to
    // the screen, where frames are drawn again with no reload and the position running on.
    // Closing the window brings the video back too, and leaving the player ends it.
    void pictureInPicture()
    {
        m_page = openPlayer(kMovie, 0);
        PlayerModel *p = player();
        QTRY_VERIFY_WITH_TIMEOUT(p->started(), 15000);
        auto *picture = m_page->findChild<QQuickItem *>(QStringLiteral("videoPicture"));
        QTRY_VERIFY_WITH_TIMEOUT(picture->property("framesShown").toInt() > 2, 5000);
        auto *pip = m_page->property("pip").value<PictureInPicture *>();
        QVERIFY(pip);
        PlayerEngine *engine = p->engine();
        QSignalSpy reloads(engine, &PlayerEngine::ready);
        const auto centre = [](QQuickItem *i) { return i->mapToScene(QPointF(i->width() / 2, i->height() / 2)).toPoint(); };

        auto *button = m_page->findChild<QQuickItem *>(QStringLiteral("pipButton"));
        QVERIFY(button);
        QTest::mouseMove(m_window.get(), centre(button));
        QTRY_VERIFY(button->isVisible());
        const double before = engine->position();
        QElapsedTimer handover;
        handover.start();
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, centre(button));
        QVERIFY(pip->active());
        QVERIFY(m_page->findChild<QQuickItem *>(QStringLiteral("pipPlaceholder"))->isVisible());
        QTRY_VERIFY(pip->window() && pip->window()->isExposed());
        QQuickWindow *small = pip->window();
        QVERIFY(small->flags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(small->flags().testFlag(Qt::WindowStaysOnTopHint));
        QCOMPARE(small->size(), QSize(400, 225));  // the test picture is 16:9
        auto *smallPicture = itemNamed(small->contentItem(), QStringLiteral("pipPicture"));
        QVERIFY(smallPicture);
        QTRY_VERIFY_WITH_TIMEOUT(smallPicture->property("framesShown").toInt() > 0, 10000);
        qInfo("first frame in the small window %lld ms after the click", handover.elapsed());
        QTRY_VERIFY_WITH_TIMEOUT(smallPicture->property("framesShown").toInt() > 6, 10000);
        QCOMPARE(pip->mainEngine(), nullptr);
        const QImage drawn = small->grabWindow();
        QVERIFY(qGray(drawn.pixel(drawn.width() / 2, drawn.height() / 2)) > 20 || qGray(drawn.pixel(drawn.width() / 4, drawn.height() / 4)) > 20);

        // The pointer over it shows its controls; play/pause works from there.
        QTest::mouseMove(small, QPoint(200, 60));
        auto *playPause = itemNamed(small->contentItem(), QStringLiteral("pipPlayPause"));
        QTRY_VERIFY(playPause->isVisible());
        {
            const QImage screen = small->screen()->grabWindow(0).toImage();
            if (!screen.isNull())
                QVERIFY(screen.save(shotPath(QStringLiteral("player-pip"))));
        }
        QTest::mouseClick(small, Qt::LeftButton, {}, centre(playPause));
        QTRY_VERIFY(engine->paused());
        QTest::mouseClick(small, Qt::LeftButton, {}, centre(playPause));
        QTRY_VERIFY(!engine->paused());

        // Dragged from anywhere; resized from the corner with the aspect ratio kept.
        const QPoint at = small->position();
        QTest::mousePress(small, Qt::LeftButton, {}, QPoint(100, 100));
        QTest::mouseMove(small, QPoint(80, 90));
        QTest::mouseRelease(small, Qt::LeftButton, {}, QPoint(80, 90));
        // (The test's pointer is placed relative to the window, which moves under it: only the
        // direction is certain.)
        QTRY_VERIFY(small->x() < at.x() && small->y() < at.y());
        auto *grip = itemNamed(small->contentItem(), QStringLiteral("pipGrip"));
        const QPoint g = centre(grip);
        QTest::mouseMove(small, g);
        QTRY_VERIFY(grip->isVisible());
        QTest::mousePress(small, Qt::LeftButton, {}, g);
        // (It sits near the screen's corner: made smaller, the width leading.)
        QTest::mouseMove(small, g - QPoint(80, 5));
        QTest::mouseRelease(small, Qt::LeftButton, {}, g - QPoint(80, 5));
        QTRY_COMPARE(small->size(), QSize(320, 180));

        // Back: the screen draws the video again, from where it was.
        auto *back = itemNamed(small->contentItem(), QStringLiteral("pipBack"));
        QTest::mouseMove(small, centre(back));
        handover.restart();
        QTest::mouseClick(small, Qt::LeftButton, {}, centre(back));
        QTRY_VERIFY(!pip->active());
        QCOMPARE(pip->mainEngine(), engine);
        QTRY_VERIFY_WITH_TIMEOUT(picture->property("framesShown").toInt() > 0, 10000);
        qInfo("first frame on the screen %lld ms after the click", handover.elapsed());
        QTRY_VERIFY_WITH_TIMEOUT(picture->property("framesShown").toInt() > 6, 10000);
        QTRY_VERIFY(!pip->window());
        QVERIFY(!m_page->findChild<QQuickItem *>(QStringLiteral("pipPlaceholder"))->isVisible());
        QCOMPARE(reloads.size(), 0);
        QCOMPARE(p->engine(), engine);
        QVERIFY(!p->hasError());
        QVERIFY2(engine->position() > before, qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(engine->position())));

        // Closing the small window brings the video back.
        pip->start();
        QTRY_VERIFY(pip->window() && pip->pipEngine() == engine);
        QTRY_VERIFY_WITH_TIMEOUT(itemNamed(pip->window()->contentItem(), QStringLiteral("pipPicture"))
                                         ->property("framesShown").toInt() > 0, 10000);
        pip->window()->close();
        QTRY_VERIFY(!pip->active());
        QTRY_VERIFY_WITH_TIMEOUT(picture->property("framesShown").toInt() > 0, 10000);

        // Leaving the player ends it, window and all.
        pip->start();
        QTRY_VERIFY(pip->window() && pip->pipEngine() == engine);
        QPointer<QQuickWindow> gone = pip->window();
        closePlayer();
        QTRY_VERIFY(!gone);
    }

    // An episode's end starts the countdown; running out loads the next episode.
    void countdownLoadsNext()
    {
        QVERIFY(signInDemo(m_client->api));
        const Outcome first = finish(m_client->api.get(QStringLiteral("sources"), {{"id", QString::number(kSeries)}, {"episode", "0"}}));
        QVERIFY(first.ok());
        const qint64 next = (*first.data)["next_episode"].toInt();
        QVERIFY(next > 0);
        m_page = openPlayer(kSeries, 0, 150);
        PlayerModel *p = player();
        QTRY_VERIFY_WITH_TIMEOUT(p->started(), 15000);
        // The 8 s episode plays to its end.
        QTRY_VERIFY_WITH_TIMEOUT(p->countdown() >= 1, 20000);
        QTest::qWait(100);
        if (p->countdown() >= 5)
            shoot(QStringLiteral("player-upnext"));
        QTRY_COMPARE_WITH_TIMEOUT(p->episode(), next, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(p->started(), 15000);
    }

    // The HLS stream (a playlist and its segments) plays over TLS like the mp4.
    void hlsPlays()
    {
        const QJsonArray sources{
            QJsonObject{{"kind", "stream"}, {"url", m_standin.baseUrl() + QStringLiteral("/media/stream.m3u8")}}};
        QVERIFY(scriptMovieSources(m_standin, sources));
        m_page = openPlayer(kMovie, 0);
        PlayerModel *p = player();
        QTRY_VERIFY_WITH_TIMEOUT(p->started(), 15000);
        QVERIFY(!p->hasError());
        QCOMPARE(p->selected(), 0);
        QVERIFY2(std::abs(p->engine()->duration() - 12) < 1, qPrintable(QString::number(p->engine()->duration())));
        auto *picture = m_page->findChild<QQuickItem *>(QStringLiteral("videoPicture"));
        QTRY_VERIFY_WITH_TIMEOUT(picture->property("framesShown").toInt() > 0, 5000);
    }

    // A source that leaves TLS after its first address, by a redirect or by a segment of its
    // playlist, fails over to the next source, and nothing is fetched over plain HTTP.
    void plainHttpIsNeverFetched_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("how");
        QTest::newRow("redirect to http") << QStringLiteral("/media/moved.mp4") << "redirect";
        QTest::newRow("playlist with http segments") << QStringLiteral("/media/mixed.m3u8") << "segments";
        QTest::newRow("segment redirected to http") << QStringLiteral("/media/mixed.m3u8") << "segment redirect";
    }
    void plainHttpIsNeverFetched()
    {
        QFETCH(QString, path);
        QFETCH(QString, how);
        const QString plain = m_standin.plainBaseUrl();
        // The stand-in's own playlist, its segments moved to the plain server (which has the
        // same media, so each case would play) or to https addresses that redirect there.
        const StandinFixture::Reply list = m_standin.call("GET", QStringLiteral("/media/stream.m3u8"));
        QCOMPARE(list.status, 200);
        QStringList lines = QString::fromUtf8(list.body).split(QLatin1Char('\n'));
        QVERIFY(lines.contains(QStringLiteral("stream0.ts")));
        for (QString &line : lines) {
            if (!line.endsWith(QLatin1String(".ts")))
                continue;
            if (how == QLatin1String("segment redirect"))
                line = m_standin.baseUrl() + QStringLiteral("/media/moved-") + line;
            else
                line = plain + QStringLiteral("/media/") + line;
        }
        const QJsonObject playlist{{"body", lines.join(QLatin1Char('\n'))},
                                   {"headers", QJsonObject{{"Content-Type", "application/vnd.apple.mpegurl"}}}};
        const auto redirectTo = [](const QString &to) {
            return QJsonObject{{"status", 302}, {"headers", QJsonObject{{"Location", to}}}};
        };
        QVERIFY(m_standin.reset());
        if (how == QLatin1String("redirect")) {
            QVERIFY(m_standin.script(path, redirectTo(plain + QStringLiteral("/media/episode.mp4"))));
        } else {
            QVERIFY(m_standin.script(path, playlist));
            if (how == QLatin1String("segment redirect"))
                QVERIFY(m_standin.script(QStringLiteral("/media/moved-stream0.ts"),
                                         redirectTo(plain + QStringLiteral("/media/stream0.ts"))));
        }
        const QJsonArray sources{
            QJsonObject{{"kind", "stream"}, {"url", m_standin.baseUrl() + path}},
            QJsonObject{{"kind", "stream"}, {"url", m_standin.baseUrl() + QStringLiteral("/media/episode.mp4")}}};
        QVERIFY(scriptMovieSources(m_standin, sources));
        m_page = openPlayer(kMovie, 0);
        PlayerModel *p = player();
        QTRY_VERIFY_WITH_TIMEOUT(p->started() || p->hasError(), 20000);
        QVERIFY(!p->hasError());
        QCOMPARE(p->selected(), 1);
        QVERIFY(m_standin.count(path) >= 1);  // the first address was asked for
        QStringList plainRequests;
        for (const auto &v : m_standin.log()) {
            if (v.toObject().value("scheme").toString() != QLatin1String("https"))
                plainRequests << v.toObject().value("path").toString();
        }
        QCOMPARE(plainRequests, QStringList());
    }

    // Every arrival at the end is an end: after "Stay", playing to the end again counts down
    // again.
    void secondEndCountsDownAgain()
    {
        // Steps long enough that no countdown runs out during the test.
        m_page = openPlayer(kSeries, 0, 60000);
        PlayerModel *p = player();
        QTRY_VERIFY_WITH_TIMEOUT(p->started(), 15000);
        QVERIFY(p->nextEpisode() > 0);
        const qint64 episode = p->episode();
        p->engine()->seek(6.5);
        QTRY_VERIFY_WITH_TIMEOUT(p->countdown() >= 1, 15000);
        p->stay();
        QCOMPARE(p->countdown(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(p->engine()->paused(), 5000);
        p->engine()->seek(6.5);
        QTRY_VERIFY_WITH_TIMEOUT(p->engine()->position() < 7.5, 5000);
        p->engine()->play();
        QTRY_VERIFY_WITH_TIMEOUT(p->countdown() >= 1, 15000);
        QCOMPARE(p->episode(), episode);
    }

    // Plays and leaves again and again, each next play right after the last page went: a
    // movie, an episode, a source that falls back to the next, and leaving while the stream
    // still loads. A callback reaching a freed engine or picture shows here (sanitizer build).
    void playAndLeaveRepeatedly()
    {
        const int rounds = qEnvironmentVariableIsSet("BRINVALE_PLAY_ROUNDS")
            ? qEnvironmentVariableIntValue("BRINVALE_PLAY_ROUNDS") : 12;
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < rounds; ++i) {
            const int kind = i % 4;
            if (kind == 2) {
                QVERIFY(scriptMovieSources(m_standin, QJsonArray{
                    QJsonObject{{"kind", "stream"}, {"url", m_standin.baseUrl() + QStringLiteral("/media/missing.mp4")}},
                    QJsonObject{{"kind", "stream"}, {"url", m_standin.baseUrl() + QStringLiteral("/media/episode.mp4")}}}));
            } else if (kind == 3) {
                QVERIFY(m_standin.script(QStringLiteral("/media/episode.mp4"), {{"delay_ms", 1000}}));
            }
            m_page = openPlayer(kind == 0 || kind == 2 ? kMovie : kSeries, 0);
            QVERIFY(m_page);
            PlayerModel *p = player();
            if (kind == 3) {
                QTRY_VERIFY_WITH_TIMEOUT(p->engine() != nullptr, 10000);
                QVERIFY(!p->started());
            } else {
                QTRY_VERIFY2_WITH_TIMEOUT(p->started(), qPrintable(QStringLiteral("round %1").arg(i)), 15000);
                QVERIFY(!p->hasError());
                QCOMPARE(p->selected(), kind == 2 ? 1 : 0);
            }
            closePlayer();
        }
        qInfo("%d plays and leaves in %lld ms", rounds, static_cast<long long>(clock.elapsed()));
    }

    // A source whose server shows another certificate fails; the next one plays.
    void otherCertificateFallsBack()
    {
        QTemporaryDir certs;
        QVERIFY(certs.isValid());
        const QString cert = certs.filePath(QStringLiteral("cert.pem"));
        const QString key = certs.filePath(QStringLiteral("key.pem"));
        QCOMPARE(QProcess::execute(QStringLiteral("openssl"),
                                   {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=localhost",
                                    "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1", "-keyout", key, "-out", cert}),
                 0);
        StandinFixture other;
        QVERIFY(other.start({QStringLiteral("--cert"), cert, QStringLiteral("--key"), key}));
        const QJsonArray sources{
            QJsonObject{{"kind", "stream"}, {"url", other.baseUrl() + QStringLiteral("/media/episode.mp4")}},
            QJsonObject{{"kind", "stream"}, {"url", m_standin.baseUrl() + QStringLiteral("/media/episode.mp4")}}};
        QVERIFY(scriptMovieSources(m_standin, sources));
        m_page = openPlayer(kMovie, 0);
        PlayerModel *p = player();
        QTRY_VERIFY_WITH_TIMEOUT(p->started(), 15000);
        QCOMPARE(p->selected(), 1);
        QVERIFY(!p->hasError());
    }
};

int main(int argc, char *argv[])
{
    WebModule::prepare();  // a failing stream falls back to the embedded page
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    TestPlayback t;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&t, argc, argv);
}

#include "tst_playback.moc"
