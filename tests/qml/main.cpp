#include "Api.h"
#include "ApiTestSupport.h"
#include "CachePaths.h"
#include "ItemListModel.h"
#include "PlayerModel.h"
#include "../player/FakeEngine.h"
#include "StandinFixture.h"
#include "TessaronApp.h"
#include "Updater.h"
#include "WebModule.h"

#include <QDir>
#include <QJsonObject>
#include <QJsonValue>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QTcpSocket>
#include <memory>

#include <QQmlContext>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(BrinvalePlugin)

// A plain-HTTP listener on loopback that only notes the paths asked of it (and answers 404):
// what a view must never reach.
class PlainListener : public QObject
{
public:
    int port()
    {
        if (!m_server.isListening()) {
            m_server.listen(QHostAddress::LocalHost);
            connect(&m_server, &QTcpServer::newConnection, this, [this] {
                while (QTcpSocket *s = m_server.nextPendingConnection()) {
                    connect(s, &QTcpSocket::readyRead, s, [this, s] {
                        if (!s->canReadLine())
                            return;
                        const QList<QByteArray> words = s->readLine().split(' ');
                        m_paths.append(QString::fromUtf8(words.value(1)));
                        s->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                        s->disconnectFromHost();
                    });
                    connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
                }
            });
        }
        return m_server.serverPort();
    }
    QStringList paths() const { return m_paths; }

private:
    QTcpServer m_server;
    QStringList m_paths;
};

// An application object whose service client talks to a stand-in started for it.
struct LiveApp
{
    StandinFixture standin;
    std::unique_ptr<Api> api;
    std::unique_ptr<Updater> updater;
    std::unique_ptr<TessaronApp> app;
};

// What the view tests get as the context property "fixture": an application object whose
// service client points at no service, and a way to put offers in front of the views; and,
// made on first use, a live application against the stand-in with its test control.
class Fixture : public QObject
{
    Q_OBJECT
    Q_PROPERTY(TessaronApp *app READ app CONSTANT)
    Q_PROPERTY(TessaronApp *live READ live CONSTANT)
    Q_PROPERTY(QString lastOpened READ lastOpened NOTIFY opened)
    Q_PROPERTY(bool shooting READ shooting CONSTANT)

public:
    Fixture()
        : m_api(QStringLiteral("localhost:9")),
          m_updater(&m_api, 330),
          m_app(&m_api, &m_updater)
    {
        m_updater.setUrlOpener([this](const QUrl &url) {
            m_lastOpened = url.toString();
            emit opened();
            return m_openAccepted;
        });
    }

    TessaronApp *app() { return &m_app; }

    TessaronApp *live()
    {
        if (!m_live) {
            m_live = std::make_unique<LiveApp>();
            if (!m_live->standin.start())
                qFatal("the stand-in did not start");
            m_live->api = std::make_unique<Api>(m_live->standin.host());
            m_live->updater = std::make_unique<Updater>(m_live->api.get(), 330);
            // No browser opens from a test: the address is only noted.
            m_live->updater->setUrlOpener([this](const QUrl &url) {
                m_lastOpened = url.toString();
                emit opened();
                return m_openAccepted;
            });
            m_live->app = std::make_unique<TessaronApp>(m_live->api.get(), m_live->updater.get());
        }
        return m_live->app.get();
    }
    // The stand-in's test control (see StandinFixture).
    Q_INVOKABLE bool script(const QString &action, const QJsonObject &answer)
    {
        live();
        return m_live->standin.script(action, answer);
    }
    Q_INVOKABLE bool resetService()
    {
        live();
        return m_live->standin.reset();
    }
    Q_INVOKABLE bool config(const QJsonObject &settings)
    {
        live();
        return m_live->standin.config(settings);
    }
    // Signs the live application in as the demo account, or out; watch api.signedIn.
    Q_INVOKABLE void signInDemo()
    {
        [](QPointer<Api> api) -> QCoro::Task<void> {
            try {
                co_await api->post(QStringLiteral("login"), demoLogin());
            } catch (...) {
            }
        }(live()->api());
    }
    Q_INVOKABLE void signOut()
    {
        [](QPointer<Api> api) -> QCoro::Task<void> {
            if (api)
                co_await api->logout();
        }(live()->api());
    }
    // Forgets every stored answer, so the next cacheable read goes to the service.
    Q_INVOKABLE void clearAnswerCache() { QDir(CachePaths::apiDirectory()).removeRecursively(); }
    Q_INVOKABLE int requests(const QString &actionOrPath)
    {
        live();
        return m_live->standin.count(actionOrPath);
    }
    // Opens a title page of the live application by id, as a card would (without a preview).
    Q_INVOKABLE void openLiveTitle(qint64 id)
    {
        live();
        m_live->app->model()->push(Route::title(id));
    }

    // Makes the player model play through fake engines that behave like mpv (nothing is drawn).
    // Call it before the model's "sources" answer arrives.
    Q_INVOKABLE void useFakeEngines(PlayerModel *player)
    {
        if (player)
            player->setEngineFactory([j = std::make_shared<FakeJournal>()] {
                return static_cast<PlayerEngine *>(new FakeEngine(j));
            });
    }

    // Pictures: only when BRINVALE_SHOTS_DIR is set (the Xvfb run); otherwise an empty path.
    bool shooting() const { return !shotsDir().isEmpty(); }
    Q_INVOKABLE QString shotPath(const QString &name) const
    {
        const QString dir = shotsDir();
        if (dir.isEmpty())
            return {};
        QDir().mkpath(dir);
        const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".png");
        QFile::remove(path);
        return path;
    }
    Q_INVOKABLE bool exists(const QString &path) const { return QFile::exists(path); }
    // The plain-HTTP listener (started on first use) and the paths it was asked for.
    Q_INVOKABLE int plainPort() { return m_plain.port(); }
    Q_INVOKABLE QStringList plainRequests() const { return m_plain.paths(); }
    QString lastOpened() const { return m_lastOpened; }

    Q_INVOKABLE void setOffer(bool required, const QString &version, const QString &notes,
                              const QString &size, const QString &pageURL)
    {
        UpdateOffer o;
        o.required = required;
        o.version = version;
        o.build = 400;
        o.notes = notes;
        o.size = size;
        o.pageURL = pageURL;
        m_updater.setOffer(o);
    }
    Q_INVOKABLE void clearOffer() { m_updater.setOffer(std::nullopt); }
    // The same offer put in front of the live application's views.
    Q_INVOKABLE void setLiveOffer(bool required, const QString &version, const QString &pageURL)
    {
        live();
        UpdateOffer o;
        o.required = required;
        o.version = version;
        o.build = 400;
        o.pageURL = pageURL;
        m_live->updater->setOffer(o);
    }
    Q_INVOKABLE void clearLiveOffer()
    {
        if (m_live)
            m_live->updater->setOffer(std::nullopt);
    }
    Q_INVOKABLE void acceptOpen(bool accept) { m_openAccepted = accept; }
    // Fills a row's list with `count` titles whose ids start at `firstId`.
    Q_INVOKABLE void fillItems(ItemListModel *model, int count, int firstId)
    {
        QList<Item> items;
        for (int i = 0; i < count; ++i) {
            Item it;
            it.id = firstId + i;
            it.name = QStringLiteral("Title %1").arg(firstId + i);
            items.append(it);
        }
        model->setItems(items);
    }

signals:
    void opened();

private:
    static QString shotsDir() { return qEnvironmentVariable("BRINVALE_SHOTS_DIR"); }

    Api m_api;
    Updater m_updater;
    TessaronApp m_app;
    QString m_lastOpened;
    bool m_openAccepted = false;
    std::unique_ptr<LiveApp> m_live;
    PlainListener m_plain;
};

class Setup : public QObject
{
    Q_OBJECT
public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        WebModule::addImportPath(engine);
        engine->rootContext()->setContextProperty(QStringLiteral("fixture"), &m_fixture);
    }

private:
    Fixture m_fixture;
};

// The scene graph is set up before the application object, as the application does, so a view
// that shows a trailer can load the web module (nothing of it loads until one does).
int main(int argc, char **argv)
{
    WebModule::prepare();
    QTEST_SET_MAIN_SOURCE_PATH
    Setup setup;
    return quick_test_main_with_setup(argc, argv, "views", nullptr, &setup);
}
#include "main.moc"
