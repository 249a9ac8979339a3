/*
 * Checks how AppModel handles tabs, page navigation, toasts, saving, liking and link copying, and
 * that the tab tables agree with the sidebar and menu models. The model talks through an Api to a
 * local service, whose answers a test can script and whose request log it can read. The service is
 * started once, then reset before each test, which also gets a new Api and builds its own model,
 * so no test depends on another's state. Functions ending in _data supply the rows for the test of
 * the same name.
 */
#include "ApiTestSupport.h"
#include "AppModel.h"
#include "StandinFixture.h"
#include "TabListModel.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QtTest>

class TestAppModel : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    StandinFixture m_standin;
    // Uses the host of m_standin, so it is declared after it and destroyed before it.
    std::unique_ptr<Api> m_api;

    // An item as a page would show it before a click: `saved` and `liked` are the old state that a
    // toggle starts from. Other fields keep their defaults.
    static Item titleItem(qint64 id, bool saved = false, bool liked = false)
    {
        Item i;
        i.id = id;
        i.saved = saved;
        i.liked = liked;
        return i;
    }

    // Runs a coroutine to its end from ordinary test code. waitFor spins an event loop meanwhile,
    // so network replies and timers still arrive.
    template<typename T>
    static T run(QCoro::Task<T> task)
    {
        return QCoro::waitFor(std::move(task));
    }

private slots:
    void initTestCase() { QVERIFY(startIsolated(m_home, m_standin)); }

    // Qt Test calls this before each test and each data row. The reset forgets sessions, so a test
    // that needs a user signs in itself.
    void init()
    {
        QVERIFY(m_standin.reset());
        m_api = std::make_unique<Api>(m_standin.host());
    }

    void select_data()
    {
        // `pushed` is the number of pages opened on Home before `chosen` is selected; the other
        // columns are the expected results. The token rises only in the first row, where Home is
        // chosen again with nothing to pop.
        QTest::addColumn<int>("pushed");
        QTest::addColumn<Tab>("chosen");
        QTest::addColumn<Tab>("tab");
        QTest::addColumn<int>("path");
        QTest::addColumn<qint64>("token");
        QTest::newRow("same tab at root scrolls to top") << 0 << Tab::Home << Tab::Home << 0 << qint64(1);
        QTest::newRow("same tab with pages pops them") << 2 << Tab::Home << Tab::Home << 0 << qint64(0);
        QTest::newRow("other tab starts at its screen") << 2 << Tab::Movies << Tab::Movies << 0 << qint64(0);
    }
    void select()
    {
        QFETCH(int, pushed);
        QFETCH(Tab, chosen);
        AppModel model(m_api.get());
        for (int i = 0; i < pushed; ++i)
            model.openTitle(titleItem(10 + i));
        // Created after the pages are opened, so it counts just the signals of select().
        QSignalSpy tabSpy(&model, &AppModel::tabChanged);
        model.select(chosen);
        QTEST(model.tab(), "tab");
        QTEST(model.path()->count(), "path");
        QTEST(model.scrollTopToken(), "token");
        QCOMPARE(tabSpy.count(), chosen == Tab::Home ? 0 : 1);
    }

    void tabRawValues()
    {
        for (Tab t : TabNS::allTabs)
            QCOMPARE(TabNS::fromRawValue(TabNS::rawValue(t)), std::optional<Tab>(t));
        // Raw values are case-sensitive: "home" is the tab's value, so "Home" gives nothing.
        QVERIFY(!TabNS::fromRawValue(QStringLiteral("Home")).has_value());
        QCOMPARE(TabNS::title(Tab::Library), QStringLiteral("My List"));
    }

    // One table gives every section's title, icon and Go menu shortcut, in sidebar order.
    void tabTable_data()
    {
        QTest::addColumn<Tab>("tab");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("shortcut");
        // The row names are data too: tabTable compares each with the tab's raw value, so renaming
        // a row breaks the test.
        QTest::newRow("home") << Tab::Home << "Home" << "house" << "Ctrl+1";
        QTest::newRow("spotlight") << Tab::Spotlight << "Spotlight" << "sparkles" << "Ctrl+2";
        QTest::newRow("movies") << Tab::Movies << "Movies" << "film" << "Ctrl+3";
        QTest::newRow("series") << Tab::Series << "TV Series" << "tv" << "Ctrl+4";
        QTest::newRow("search") << Tab::Search << "Search" << "search" << "Ctrl+F";
        QTest::newRow("library") << Tab::Library << "My List" << "bookmark" << "Ctrl+L";
        QTest::newRow("account") << Tab::Account << "Account" << "circle-user" << "";
    }

    void tabTable()
    {
        QFETCH(Tab, tab);
        QFETCH(QString, shortcut);
        QTEST(TabNS::title(tab), "title");
        QTEST(TabNS::icon(tab), "icon");
        QCOMPARE(TabNS::shortcut(tab), shortcut);
        QCOMPARE(TabNS::rawValue(tab), QString::fromLatin1(QTest::currentDataTag()));

        // The sidebar lists every section at its place; the Go menu those with a shortcut.
        TabListModel sidebar;
        // The enum's numeric value is the sidebar row, so the order of the enum and of the sidebar
        // must change together.
        const int row = int(tab);
        QCOMPARE(sidebar.data(sidebar.index(row), TabListModel::TabRole).toInt(), int(tab));
        QTEST(sidebar.data(sidebar.index(row), TabListModel::TitleRole).toString(), "title");
        QTEST(sidebar.data(sidebar.index(row), TabListModel::IconRole).toString(), "icon");
        TabListModel menu;
        menu.setMenuOnly(true);
        bool listed = false;
        // The menu leaves out tabs without a shortcut, so rows can shift and the tab is searched
        // for. Account, with its empty shortcut, must not be found.
        for (int r = 0; r < menu.rowCount(); ++r)
            if (menu.data(menu.index(r), TabListModel::TabRole).toInt() == int(tab)) {
                listed = true;
                QCOMPARE(menu.data(menu.index(r), TabListModel::ShortcutRole).toString(), shortcut);
                QCOMPARE(menu.data(menu.index(r), TabListModel::ShortcutTextRole).toString(), shortcut);
            }
        QCOMPARE(listed, !shortcut.isEmpty());
    }

    void openTitleStoresPreviewAndGoBackPops()
    {
        AppModel model(m_api.get());
        Item item = titleItem(42);
        item.name = QStringLiteral("Dune");
        model.openTitle(item);
        QVERIFY(model.hasPreview(42));
        QCOMPARE(model.preview(42).name, QStringLiteral("Dune"));
        QCOMPARE(model.path()->routes(), QList<Route>{Route::title(42)});
        // Pushes a second page above the title page, so the first two goBack() calls empty the
        // path and the third meets an empty one.
        model.play(42, 7);
        QCOMPARE(model.path()->routes().last(), Route::play({42, 7}));
        model.goBack();
        model.goBack();
        model.goBack(); // nothing left: does nothing
        QCOMPARE(model.path()->count(), 0);
    }

    // The newer toast replaces the current one at once and gets the whole time.
    void newerToastWins()
    {
        AppModel model(m_api.get());
        // A fixed time makes the waits countable: the check comes about 1100 ms after the first
        // toast, but 600 ms after the second.
        model.setToastDuration(1000);
        QElapsedTimer clock;
        clock.start();
        model.showToast(QStringLiteral("first"));
        QTest::qWait(500);
        model.showToast(QStringLiteral("second"));
        const qint64 second = clock.elapsed();
        QCOMPARE(model.toast(), QStringLiteral("second"));
        QTest::qWait(600); // past the first toast's time, within the second's
        // On a slow machine the wait may outlast the second toast too; the check is then skipped
        // rather than failing wrongly.
        if (clock.elapsed() - second < 1000)
            QVERIFY(model.hasToast());
        QTRY_VERIFY_WITH_TIMEOUT(!model.hasToast(), 2000);
    }

    void signedOutTogglesSendNothing()
    {
        AppModel model(m_api.get());
        // Signed out, a toggle returns the item's own state unchanged: true here, false for the
        // like below.
        QCOMPARE(run(model.toggleSaved(titleItem(5, true))), true);
        QCOMPARE(model.toast(), QStringLiteral("Sign in to build your list."));
        QCOMPARE(model.tab(), Tab::Account);
        // Leaves Account again, so the next check proves that the like moves there by itself.
        model.select(Tab::Home);
        QCOMPARE(run(model.toggleLiked(titleItem(5, false, false))), false);
        QCOMPARE(model.toast(), QStringLiteral("Sign in to like titles."));
        QCOMPARE(model.tab(), Tab::Account);
        QCOMPARE(m_standin.count(QStringLiteral("watchlist")) + m_standin.count(QStringLiteral("like")), 0);
    }

    void toggleSavedFollowsTheService()
    {
        QVERIFY(signInDemo(*m_api));
        AppModel model(m_api.get());
        QCOMPARE(run(model.toggleSaved(titleItem(3, false))), true);
        QCOMPARE(model.toast(), QStringLiteral("Added to My List"));
        // The last log entry is the toggle's request. The item was not saved, so the wanted state,
        // "1", is sent.
        const QJsonObject sent = m_standin.log().last().toObject();
        QCOMPARE(sent.value("form").toObject().value("saved").toString(), QStringLiteral("1"));
        QCOMPARE(sent.value("form").toObject().value("id").toString(), QStringLiteral("3"));

        // An answer without "saved" reads as removed.
        QVERIFY(m_standin.script(QStringLiteral("watchlist"), {{"body", R"({"ok":true,"data":{}})"}}));
        // The result follows the answer and not the request: saving was asked for, yet false comes
        // back.
        QCOMPARE(run(model.toggleSaved(titleItem(3, false))), false);
        QCOMPARE(model.toast(), QStringLiteral("Removed from My List"));

        // A failure shows the service's message and keeps the item as it was.
        QVERIFY(m_standin.script(QStringLiteral("watchlist"),
                                 {{"status", 500}, {"body", R"({"ok":false,"error":"List is full"})"}}));
        QCOMPARE(run(model.toggleSaved(titleItem(3, true))), true);
        QCOMPARE(model.toast(), QStringLiteral("List is full"));
    }

    void toggleLiked()
    {
        QVERIFY(signInDemo(*m_api));
        AppModel model(m_api.get());
        // Unliking sends "0" and, unlike saving, shows no toast when it succeeds.
        QCOMPARE(run(model.toggleLiked(titleItem(3, false, true))), false);
        QCOMPARE(m_standin.log().last().toObject().value("form").toObject().value("value").toString(),
                 QStringLiteral("0"));
        QVERIFY(!model.hasToast());
        // The network stack resends a few times on fresh connections: drop them all.
        QVERIFY(m_standin.script(QStringLiteral("like"), {{"drop", true}, {"times", 10}}));
        // No answer arrives, so the old state, false, is returned; a flip kept despite the failure
        // would give true.
        const bool liked = run(model.toggleLiked(titleItem(3, false, false)));
        QCOMPARE(liked, false);
        QCOMPARE(model.toast(), QStringLiteral("Can’t reach Brinvale. Check your internet connection."));
    }

    void copyLink()
    {
        AppModel model(m_api.get());
        model.copyLink(titleItem(42));
        const QString link = QStringLiteral("https://") + m_standin.host() + QStringLiteral("/web/title.php?id=42");
        QCOMPARE(model.titleLink(42), link);
        QCOMPARE(QGuiApplication::clipboard()->text(), link);
        QCOMPARE(model.toast(), QStringLiteral("Link copied"));
    }
};

// With Qt Gui linked, this macro creates the GUI application that copyLink needs for the
// clipboard.
QTEST_MAIN(TestAppModel)
#include "tst_appmodel.moc"
