// needs-display
// plain-build-only: the web engine's own code trips AddressSanitizer (new-delete-type-mismatch
// inside QtWebEngineCore when a view is destroyed), not ours.
// The web engine only when a web page shows: a program started as main() starts the client
// draws the root view with none of the engine's libraries loaded; the first trailer loads
// them through the web module's plugin and plays, the engine content with the shared OpenGL
// context the application object made.
#include "ApiTestSupport.h"
#include "Processes.h"
#include "StandinFixture.h"
#include "TessaronApp.h"
#include "TitleModel.h"
#include "TrailerController.h"
#include "Updater.h"
#include "WebModule.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

Q_IMPORT_QML_PLUGIN(BrinvalePlugin)

namespace {
// Files of the web engine, or of the client's web module, mapped into this process.
QStringList webLibrariesMapped()
{
    QStringList out;
    for (const QByteArray &line : procfs::read(QStringLiteral("/proc/self/maps")).split('\n')) {
        const qsizetype slash = line.indexOf('/');
        if (slash < 0)
            continue;
        const QString path = QString::fromLocal8Bit(line.mid(slash));
        if (path.contains(QLatin1String("WebEngine")) || path.contains(QLatin1String("brinvale_web")))
            out << path;
    }
    out.removeDuplicates();
    return out;
}

QQuickItem *shownTitlePage(QQuickItem *item)
{
    if (item->objectName() == QLatin1String("titlePage") && item->isVisible())
        return item;
    for (QQuickItem *child : item->childItems())
        if (QQuickItem *page = shownTitlePage(child))
            return page;
    return nullptr;
}
}

class TestWebOnDemand : public QObject
{
    Q_OBJECT
    QTemporaryDir m_home;
    StandinFixture m_standin;

private slots:
    void initTestCase() { QVERIFY(startIsolated(m_home, m_standin)); }

    void engineLoadsWithTheFirstTrailer()
    {
        // The engine finds the shared context: no complaint that it was set up too late.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("WebEngine seems to be initialized")));
        QQmlEngine engine;
        WebModule::addImportPath(&engine);
        Api api(m_standin.host());
        Updater updater(&api, 330);
        TessaronApp app(&api, &updater);
        QQuickWindow window;
        window.resize(1360, 860);
        QQmlComponent c(&engine);
        c.setData("import Brinvale\nimport QtQuick\nRootView {}", QUrl(QStringLiteral("qrc:/tst_webondemand_root.qml")));
        std::unique_ptr<QQuickItem> root(
            qobject_cast<QQuickItem *>(c.createWithInitialProperties({{"app", QVariant::fromValue(&app)}})));
        QVERIFY2(root, qPrintable(c.errorString()));
        root->setParentItem(window.contentItem());
        root->setSize(window.size());
        QSignalSpy swapped(&window, &QQuickWindow::frameSwapped);
        window.show();
        QTRY_VERIFY_WITH_TIMEOUT(swapped.size() > 0, 20000);
        QVERIFY2(webLibrariesMapped().isEmpty(), qPrintable(webLibrariesMapped().join(QLatin1String(", "))));

        Item item;
        item.id = 1;
        app.model()->openTitle(item);
        QQuickItem *page = shownTitlePage(root.get());
        QVERIFY(page);
        auto *model = page->property("model").value<TitleModel *>();
        QVERIFY(model);
        QTRY_VERIFY_WITH_TIMEOUT(model->trailer()->playing(), 30000);
        const QStringList mapped = webLibrariesMapped();
        QVERIFY2(mapped.join(QLatin1Char(' ')).contains(QLatin1String("libQt6WebEngineCore")), qPrintable(mapped.join(", ")));
        app.model()->goBack();
    }
};

int main(int argc, char **argv)
{
    // As main() does.
    WebModule::prepare();
    QGuiApplication app(argc, argv);
    TestWebOnDemand test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_webondemand.moc"
