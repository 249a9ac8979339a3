#include "ApiTestSupport.h"
#include "SidebarModel.h"
#include "StandinFixture.h"
#include "TessaronApp.h"

#include <QSettings>
#include <QtTest>

class TestTessaronApp : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    StandinFixture m_standin;

    // The service's answer to app_release for a required update, with the build number put in
    // place of %1.
    static QByteArray required(qint64 build)
    {
        return QStringLiteral(R"({"ok":true,"data":{"update":{"required":true,"available":true,"release":{"version":"9","build":%1}}}})")
            .arg(build).toUtf8();
    }

private slots:
    void initTestCase() { QVERIFY(startIsolated(m_home, m_standin)); }

    void init()
    {
        QVERIFY(m_standin.reset());
        QSettings().clear();
    }

    void startupBootstrapsThenChecksForUpdates()
    {
        Api api(m_standin.host());
        Updater updater(&api, 330);
        TessaronApp app(&api, &updater);
        QCoro::waitFor(app.startup());
        QStringList actions;
        for (const auto &v : m_standin.log())
            actions << v.toObject().value("action").toString();
        // The whole list is compared, so a request too many fails as well as a wrong order.
        QCOMPARE(actions, (QStringList{"bootstrap", "app_release"}));
        QVERIFY(!api.csrf().isEmpty());
    }

    void failedBootstrapStillChecks()
    {
        Api api(m_standin.host());
        Updater updater(&api, 330);
        TessaronApp app(&api, &updater);
        // A server error with a body that is not JSON, so the bootstrap yields nothing usable.
        QVERIFY(m_standin.script("bootstrap", {{"status", 500}, {"body", "<html>"}}));
        QCoro::waitFor(app.startup());
        // The update check needs no token and goes out anyway.
        QCOMPARE(m_standin.count("app_release"), 1);
    }

    void requiredOfferEmptiesThePath()
    {
        Api api(m_standin.host());
        Updater updater(&api, 330);
        TessaronApp app(&api, &updater);
        Item item;
        item.id = 5;
        // Opening a title and playing it push one entry each, which gives the count of 2 below.
        app.model()->openTitle(item);
        app.model()->play(5, 0);

        // The control case: build 400 is newer than the running 330, yet an offer not marked as
        // required leaves the path alone.
        UpdateOffer optional;
        optional.build = 400;
        updater.setOffer(optional);
        QCOMPARE(app.model()->path()->count(), 2);

        QVERIFY(m_standin.script("app_release", {{"body", QString::fromUtf8(required(401))}}));
        QCoro::waitFor(updater.check(true));
        QVERIFY(updater.required());
        QCOMPARE(app.model()->path()->count(), 0);
    }

    void goMenu()
    {
        Api api(m_standin.host());
        // The menu actions are used here without an updater.
        TessaronApp app(&api, nullptr);
        app.goBack(); // nothing pushed: nothing happens
        QCOMPARE(app.model()->path()->count(), 0);
        app.goTo(Tab::Home);
        QCOMPARE(app.model()->scrollTopToken(), 1);
        app.goTo(Tab::Search);
        QCOMPARE(app.model()->tab(), Tab::Search);
        Item item;
        item.id = 8;
        app.model()->openTitle(item);
        app.goBack();
        QCOMPARE(app.model()->path()->count(), 0);
    }

    // Whatever the order of enter and leave events, exactly the row last entered stays lit.
    void lateLeaveKeepsTheNewRow()
    {
        SidebarModel s;
        s.rowEntered(1);
        s.rowEntered(2);
        s.rowExited(1); // late leave of the first row
        QCOMPARE(s.hovered(), 2);
        // Leaving the row that is lit clears it to -1, while leaving another row, as with 1 above
        // and 3 below, changes nothing.
        s.rowExited(2);
        QCOMPARE(s.hovered(), -1);
        s.rowExited(3);
        QCOMPARE(s.hovered(), -1);
    }

    void chipTexts_data()
    {
        // The chip is the name with outer white space trimmed. The letter is the first one of
        // that, in upper case, or "?" when nothing is left: "  Bo  " gives "Bo" and "B".
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("chip");
        QTest::addColumn<QString>("letter");
        QTest::newRow("empty") << "" << "" << "?";
        QTest::newRow("blank") << " \t " << "" << "?";
        QTest::newRow("lower case") << "ada" << "ada" << "A";
        QTest::newRow("padded") << "  Bo  " << "Bo" << "B";
        QTest::newRow("accented") << "élodie" << "élodie" << "É";
    }
    void chipTexts()
    {
        QFETCH(QString, name);
        // QTEST compares with the data column of the given name, so chip and letter need no
        // QFETCH.
        QTEST(SidebarModel::chipName(name), "chip");
        QTEST(SidebarModel::avatarLetter(name), "letter");
    }
};

QTEST_MAIN(TestTessaronApp)
#include "tst_tessaronapp.moc"
