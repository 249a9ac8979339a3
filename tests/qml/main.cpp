#include "Api.h"
#include "ItemListModel.h"
#include "TessaronApp.h"
#include "Updater.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(BrinvalePlugin)

// What the view tests get as the context property "fixture": an application object whose
// service client points at no service, and a way to put offers in front of the views.
class Fixture : public QObject
{
    Q_OBJECT
    Q_PROPERTY(TessaronApp *app READ app CONSTANT)
    Q_PROPERTY(QString lastOpened READ lastOpened NOTIFY opened)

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
    Api m_api;
    Updater m_updater;
    TessaronApp m_app;
    QString m_lastOpened;
    bool m_openAccepted = false;
};

class Setup : public QObject
{
    Q_OBJECT
public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        engine->rootContext()->setContextProperty(QStringLiteral("fixture"), &m_fixture);
    }

private:
    Fixture m_fixture;
};

QUICK_TEST_MAIN_WITH_SETUP(views, Setup)
#include "main.moc"
