// needs-display
// plain-build-only: the web engine's own code trips AddressSanitizer (new-delete-type-mismatch
// inside QtWebEngineCore when a view is destroyed), not ours.
// The web engine only when a web page shows: a program started as main() starts the client
// draws the root view with none of the engine's libraries loaded; the first trailer loads
// them through the web module's plugin and plays, the engine content with the shared OpenGL
// context the application object made.
#include "ApiTestSupport.h"
#include "AppOnStandin.h"
#include "Processes.h"
#include "StandinFixture.h"
#include "TrailerController.h"
#include "WebModule.h"

#include <QGuiApplication>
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
        AppOnStandin client(m_standin.host());
        QQuickWindow window;
        window.resize(1360, 860);
        const std::unique_ptr<QQuickItem> root =
            client.rootView(engine, window, QUrl(QStringLiteral("qrc:/tst_webondemand_root.qml")));
        QVERIFY(root);
        QSignalSpy swapped(&window, &QQuickWindow::frameSwapped);
        window.show();
        QTRY_VERIFY_WITH_TIMEOUT(swapped.size() > 0, 20000);
        QVERIFY2(webLibrariesMapped().isEmpty(), qPrintable(webLibrariesMapped().join(QLatin1String(", "))));

        TitleModel *model = client.openTitle(root.get(), 1);
        QVERIFY(model);
        QTRY_VERIFY_WITH_TIMEOUT(model->trailer()->playing(), 30000);
        const QStringList mapped = webLibrariesMapped();
        QVERIFY2(mapped.join(QLatin1Char(' ')).contains(QLatin1String("libQt6WebEngineCore")), qPrintable(mapped.join(", ")));
        client.app.model()->goBack();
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
