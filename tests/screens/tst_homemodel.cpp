#include "ApiTestSupport.h"
#include "AppModel.h"
#include "HomeModel.h"
#include "ServiceKeys.h"
#include "ClientFixture.h"
#include "ImageLoader.h"
#include "SharedTextures.h"

#include <QJsonDocument>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <QSignalSpy>
#include <QtTest>

Q_IMPORT_QML_PLUGIN(BrinvalePlugin)

namespace {
J json(const QByteArray &text) { return J(QJsonDocument::fromJson(text).object()); }

QString entries(std::initializer_list<int> ids)
{
    QStringList out;
    for (int id : ids)
        out.append(QStringLiteral("{\"id\":%1,\"title\":\"T%1\"}").arg(id));
    return QLatin1Char('[') + out.join(QLatin1Char(',')) + QLatin1Char(']');
}

// "title|kind|seeAll|count" of each row.
QStringList describe(const QList<HomeRow> &rows)
{
    QStringList out;
    for (const HomeRow &r : rows)
        out.append(QStringLiteral("%1|%2|%3|%4")
                       .arg(r.title)
                       .arg(int(r.kind))
                       .arg(r.seeAll ? TabNS::rawValue(*r.seeAll) : QStringLiteral("-"))
                       .arg(r.items.size()));
    return out;
}

Item hero(qint64 id)
{
    Item i;
    i.id = id;
    i.name = QStringLiteral("Hero %1").arg(id);
    return i;
}
}

class TestHomeModel : public QObject, ClientFixture
{
    Q_OBJECT


    // A model on the live stand-in with a hand-fired clock, shown and loaded once.
    // Home's next answer carries `count` heroes named H1, H2, ...
    bool scriptHeroes(int count)
    {
        QStringList list;
        for (int i = 1; i <= count; ++i)
            list.append(QStringLiteral("{\"id\":%1,\"title\":\"H%1\"}").arg(i));
        return m_standin.script(QStringLiteral("home"),
                                {{"body", QStringLiteral("{\"ok\":true,\"data\":{\"featured\":[%1]}}").arg(list.join(','))}});
    }

    std::unique_ptr<HomeModel> shownModel(ScreenTimer **ticker = nullptr)
    {
        auto m = std::make_unique<HomeModel>();
        ScreenTimer *t = m->carouselTimer();
        t->setManual(true);
        m->setApi(m_api.get());
        m->setAppModel(m_app.get());
        QSignalSpy loaded(m.get(), &HomeModel::loaded);
        m->setShown(true);
        if (!loaded.wait(10000))
            return nullptr;
        if (ticker)
            *ticker = t;
        return m;
    }

    // Home's hero in a window, on the stand-in's six heroes with their backdrops.
    struct HeroWindow
    {
        std::unique_ptr<HomeModel> model;
        QQmlEngine engine;
        std::unique_ptr<QQuickItem> hero;
        QQuickWindow window;

        QQuickItem *find(QQuickItem *item, const QString &name) const
        {
            // Slides made by a Repeater are the page's visual children, not its QObject children.
            if (item->objectName() == name)
                return item;
            for (QQuickItem *child : item->childItems())
                if (QQuickItem *found = find(child, name))
                    return found;
            return nullptr;
        }
        QQuickItem *find(const QString &name) const { return find(hero.get(), name); }
        ImageLoader *loaderOf(int i) const
        {
            QQuickItem *art = find(QStringLiteral("heroArt%1").arg(i));
            return art ? art->findChild<ImageLoader *>() : nullptr;
        }
        // The memory key of a slide's picture, also while its loader holds none.
        QString keyOf(int i) const
        {
            const ImageLoader *l = loaderOf(i);
            return ImageShape{l->pixelSize(), l->radius(), l->alignment()}.key(l->url());
        }
    };
    // `prepare` runs once the model has its heroes, before the hero page is made.
    std::unique_ptr<HeroWindow> heroWindow(const std::function<bool(HomeModel *)> &prepare = {})
    {
        // Nothing in memory from an earlier test.
        ImageStore::shared()->clear();
        auto w = std::make_unique<HeroWindow>();
        w->model = shownModel();
        if (!w->model || w->model->heroes()->count() < 3 || (prepare && !prepare(w->model.get())))
            return nullptr;
        w->engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent c(&w->engine);
        c.setData("import Brinvale\nimport QtQuick\nHomeHero { width: 640; height: 360 }",
                  QUrl(QStringLiteral("qrc:/test/Hero.qml")));
        w->hero.reset(qobject_cast<QQuickItem *>(
            c.createWithInitialProperties({{QStringLiteral("home"), QVariant::fromValue(w->model.get())}})));
        if (!w->hero) {
            qWarning() << c.errorString();
            return nullptr;
        }
        w->window.resize(640, 360);
        w->hero->setParentItem(w->window.contentItem());
        w->window.show();
        if (!QTest::qWaitForWindowExposed(&w->window))
            return nullptr;
        return w;
    }

private slots:
    void initTestCase() { QVERIFY(startStandin()); }

    void init()
    {
        QDir(m_home.path() + QStringLiteral("/cache")).removeRecursively();
        QVERIFY(newClient());
        m_app->setToastDuration(50);
    }

    void cleanup() { dropClient(); }

    void composeRows_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("rows");
        const QString trending = QString::fromLatin1(ServiceKeys::trendingKey);
        const QString latest = QString::fromLatin1(ServiceKeys::latestMoviesKey);
        const QString recMovies = QString::fromLatin1(ServiceKeys::recommendedMoviesKey);
        const QString recShows = QString::fromLatin1(ServiceKeys::recommendedShowsKey);
        const QString because = QString::fromLatin1(ServiceKeys::becauseItemsKey);
        const QString trendingTitle = QString::fromUtf8(ServiceKeys::trendingTitle);
        const QString seriesTitle = QString::fromUtf8(ServiceKeys::seriesRowTitle);

        QTest::newRow("only featured: no rows")
            << QStringLiteral("{\"featured\":%1}").arg(entries({1, 2, 3})) << QStringList{};
        QTest::newRow("all ten rows in their fixed order, whatever the key order")
            << QStringLiteral("{\"top\":%1,\"series\":%1,\"because\":{\"seed_title\":\"Dune\",\"%2\":%1},"
                              "\"top10\":%1,\"top10_source\":\"activity\",\"continue\":%1,\"%3\":%1,"
                              "\"%4\":%1,\"%5\":%1,\"%6\":%1,\"picks\":%1}")
                   .arg(entries({1, 2}), because, recShows, recMovies, latest, trending)
            << QStringList{QString::fromUtf8("Today’s pick|0|spotlight|2"),
                           trendingTitle + QStringLiteral("|1|movies|2"),
                           QStringLiteral("Latest movies|0|movies|2"),
                           QStringLiteral("Recommended movies|0|movies|2"),
                           QStringLiteral("Recommended shows|0|series|2"),
                           QStringLiteral("Continue watching|1|library|2"),
                           QStringLiteral("Top 10 this week|2|-|2"),
                           QStringLiteral("Because you watched Dune|1|-|2"),
                           seriesTitle + QStringLiteral("|0|series|2"),
                           QStringLiteral("Top rated|0|-|2")};
        QTest::newRow("series listed before picks: picks still first")
            << QStringLiteral("{\"series\":%1,\"picks\":%2}").arg(entries({5}), entries({6, 7}))
            << QStringList{QString::fromUtf8("Today’s pick|0|spotlight|2"), seriesTitle + QStringLiteral("|0|series|1")};
        QTest::newRow("no top10 source: one Top rated row with rank cards, top unread")
            << QStringLiteral("{\"top10\":%1,\"top\":%2}").arg(entries({1, 2, 3}), entries({4}))
            << QStringList{QStringLiteral("Top rated|2|-|3")};
        QTest::newRow("another source: the same")
            << QStringLiteral("{\"top10_source\":\"rating\",\"top10\":%1,\"top\":%2}").arg(entries({1}), entries({4}))
            << QStringList{QStringLiteral("Top rated|2|-|1")};
        QTest::newRow("source differing in case only is not activity")
            << QStringLiteral("{\"top10_source\":\"Activity\",\"top10\":%1,\"top\":%2}").arg(entries({1}), entries({4}))
            << QStringList{QStringLiteral("Top rated|2|-|1")};
        QTest::newRow("activity with an empty top10: only the top row")
            << QStringLiteral("{\"top10_source\":\"activity\",\"top\":%1}").arg(entries({4}))
            << QStringList{QStringLiteral("Top rated|0|-|1")};
        QTest::newRow("because as an array: no row")
            << QStringLiteral("{\"because\":%1}").arg(entries({1, 2})) << QStringList{};
        QTest::newRow("because without seed title keeps the trailing blank")
            << QStringLiteral("{\"because\":{\"%1\":%2}}").arg(because, entries({1}))
            << QStringList{QStringLiteral("Because you watched |1|-|1")};
        QTest::newRow("because with an empty list: no row")
            << QStringLiteral("{\"because\":{\"seed_title\":\"X\",\"%1\":[]}}").arg(because) << QStringList{};
        QTest::newRow("entries with id 0, negative or missing are dropped; a list of only those gives no row")
            << QStringLiteral("{\"picks\":[{\"id\":0},{\"id\":-3},{\"title\":\"x\"},{\"id\":9}],"
                              "\"series\":[{\"id\":0},{\"id\":-1}]}")
            << QStringList{QString::fromUtf8("Today’s pick|0|spotlight|1")};
        QTest::newRow("values of the wrong form read as empty")
            << QStringLiteral("{\"picks\":{\"id\":3},\"continue\":\"x\",\"top10\":7}") << QStringList{};
    }
    void composeRows()
    {
        QFETCH(QString, answer);
        QFETCH(QStringList, rows);
        QCOMPARE(describe(HomeModel::composeRows(json(answer.toUtf8()))), rows);
    }

    void composeFotd_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("present");
        QTest::addColumn<qint64>("id");
        QTest::newRow("object") << QByteArray(R"({"fotd":{"id":4,"title":"F"}})") << true << qint64(4);
        QTest::newRow("empty object gives id 0") << QByteArray(R"({"fotd":{}})") << true << qint64(0);
        QTest::newRow("array gives none") << QByteArray(R"({"fotd":[{"id":4}]})") << false << qint64(0);
        QTest::newRow("missing gives none") << QByteArray(R"({"featured":[]})") << false << qint64(0);
    }
    void composeFotd()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, present);
        QFETCH(qint64, id);
        const HomeContent c = HomeModel::compose(json(answer));
        QCOMPARE(c.fotd.has_value(), present);
        if (present)
            QCOMPARE(c.fotd->id, id);
    }

    void featuredOnly()
    {
        const HomeContent c = HomeModel::compose(
            json(QStringLiteral("{\"featured\":%1}").arg(entries({1, 2, 3})).toUtf8()));
        QCOMPARE(c.heroes.size(), 3);
        QVERIFY(!c.fotd);
        QVERIFY(c.rows.isEmpty());
    }

    void heroHeight_data()
    {
        QTest::addColumn<double>("page");
        QTest::addColumn<double>("hero");
        QTest::newRow("1000") << 1000.0 << 820.0;
        QTest::newRow("lower bound") << 600.0 << 520.0;
        QTest::newRow("upper bound") << 1500.0 << 1100.0;
    }
    void heroHeight()
    {
        QFETCH(double, page);
        QFETCH(double, hero);
        HomeModel m;
        QCOMPARE(m.heroHeight(), 660.0);
        m.measureHeight(page);
        QCOMPARE(m.heroHeight(), hero);
    }

    void metaLine_data()
    {
        QTest::addColumn<QString>("genres");
        QTest::addColumn<QString>("year");
        QTest::addColumn<double>("rating");  // negative: none
        QTest::addColumn<QString>("line");
        QTest::newRow("nothing") << QString() << QString() << -1.0 << QString();
        QTest::newRow("all three") << QStringLiteral("Drama, Crime") << QStringLiteral("2021") << 8.0
                                   << QString::fromUtf8("Drama • Crime   •   2021   •   ★ 8");
        QTest::newRow("rating only") << QString() << QString() << 7.5 << QString::fromUtf8("★ 7.5");
    }
    void metaLine()
    {
        QFETCH(QString, genres);
        QFETCH(QString, year);
        QFETCH(double, rating);
        QFETCH(QString, line);
        Item i;
        i.genres = genres;
        i.year = year;
        if (rating >= 0)
            i.rating = rating;
        QCOMPARE(HomeModel::metaLine(i), line);
    }

    // The locale's own order and separators, and no word of the year.
    void fotdKicker_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("date");
        QTest::newRow("es") << QString::fromUtf8("es_ES") << QString::fromUtf8("JUE, 17 DIC");
        QTest::newRow("pt_BR") << QString::fromUtf8("pt_BR") << QString::fromUtf8("QUI., 17 DE DEZ.");
        QTest::newRow("ru") << QString::fromUtf8("ru_RU") << QString::fromUtf8("ЧТ, 17 ДЕК.");
        QTest::newRow("ja") << QString::fromUtf8("ja_JP") << QString::fromUtf8("12月17日(木)");
        QTest::newRow("zh") << QString::fromUtf8("zh_CN") << QString::fromUtf8("12月17日周四");
        QTest::newRow("ko") << QString::fromUtf8("ko_KR") << QString::fromUtf8("12월 17일 (목)");
        // Lithuanian writes this month in digits.
        QTest::newRow("lt") << QString::fromUtf8("lt_LT") << QString::fromUtf8("12-17, KT");
        QTest::newRow("lv") << QString::fromUtf8("lv_LV") << QString::fromUtf8("CETURTD., 17. DEC.");
        QTest::newRow("en_US") << QString::fromUtf8("en_US") << QString::fromUtf8("THU, DEC 17");
        QTest::newRow("en_GB") << QString::fromUtf8("en_GB") << QString::fromUtf8("THU, 17 DEC");
    }
    void fotdKicker()
    {
        QFETCH(QString, locale);
        QFETCH(QString, date);
        const QString text = HomeModel::fotdKickerFor(QDate(2026, 12, 17), QLocale(locale));
        QCOMPARE(text, QString::fromUtf8("FILM OF THE DAY · ") + date);
    }

    // The date is taken when the card shows, and again at midnight while it stays on screen.
    void fotdDateFollowsTheClock()
    {
        QVERIFY(m_standin.script(QStringLiteral("home"),
                                 {{"body", QStringLiteral("{\"ok\":true,\"data\":{\"fotd\":{\"id\":7,\"title\":\"F\"}}}")}}));
        const QLocale here = QLocale::system();
        QDateTime now(QDate(2026, 12, 17), QTime(23, 59, 30));
        auto m = std::make_unique<HomeModel>();
        m->setClock([&now] { return now; });
        m->midnightTimer()->setManual(true);
        m->setApi(m_api.get());
        m->setAppModel(m_app.get());
        QSignalSpy loaded(m.get(), &HomeModel::loaded);
        m->setShown(true);
        QVERIFY(loaded.wait(10000));
        QVERIFY(m->hasFotd());
        QCOMPARE(m->fotdKicker(), HomeModel::fotdKickerFor(QDate(2026, 12, 17), here));

        // Past midnight on an open page: the new day.
        now = QDateTime(QDate(2026, 12, 18), QTime(0, 0, 1));
        m->midnightTimer()->advance(31 * 1000);
        QCOMPARE(m->fotdKicker(), HomeModel::fotdKickerFor(QDate(2026, 12, 18), here));

        // Hidden over a day, then shown again: the date of the showing, before any answer.
        m->setShown(false);
        QVERIFY(!m->midnightTimer()->isActive());
        now = QDateTime(QDate(2026, 12, 20), QTime(9, 0));
        m->setShown(true);
        QCOMPARE(m->fotdKicker(), HomeModel::fotdKickerFor(QDate(2026, 12, 20), here));
        // The cached answer may come back before setShown returns.
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 2, 10000);
        QCOMPARE(m->fotdKicker(), HomeModel::fotdKickerFor(QDate(2026, 12, 20), here));
    }

    // The clock, with heroes put in place through a scripted answer.
    void carousel_data()
    {
        QTest::addColumn<int>("heroes");
        QTest::addColumn<int>("ticks");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("kicker");
        QTest::newRow("one hero: the clock changes nothing") << 1 << 3 << 0 << QStringLiteral("FEATURED TONIGHT");
        QTest::newRow("three heroes, one tick (8 s)") << 3 << 1 << 1 << QStringLiteral("ALSO ON BRINVALE");
        QTest::newRow("three heroes, three ticks (24 s): back to the first") << 3 << 3 << 0 << QStringLiteral("FEATURED TONIGHT");
        QTest::newRow("no heroes") << 0 << 2 << 0 << QStringLiteral("FEATURED TONIGHT");
    }
    void carousel()
    {
        QFETCH(int, heroes);
        QFETCH(int, ticks);
        QFETCH(int, index);
        QFETCH(QString, kicker);
        QVERIFY(scriptHeroes(heroes));
        ScreenTimer *t = nullptr;
        auto m = shownModel(&t);
        QVERIFY(m);
        QVERIFY(t->isActive());
        QCOMPARE(m->heroes()->count(), heroes);
        for (int i = 0; i < ticks; ++i)
            t->advance(HomeModel::carouselIntervalMs);
        QCOMPARE(m->index(), index);
        QCOMPARE(m->heroKicker(), kicker);
        m->setShown(false);
        QVERIFY(!t->isActive());
    }

    void selectDotKeepsTheClock()
    {
        QVERIFY(m_standin.script(QStringLiteral("home"),
                                 {{"body", QStringLiteral("{\"ok\":true,\"data\":{\"featured\":%1}}").arg(entries({1, 2, 3}))}}));
        ScreenTimer *t = nullptr;
        auto m = shownModel(&t);
        QVERIFY(m);
        // Half a period in, a dot click does not restart the clock: the tick comes at its time.
        t->advance(HomeModel::carouselIntervalMs / 2);
        m->selectDot(2);
        QCOMPARE(m->index(), 2);
        QCOMPARE(m->fadeDuration(), 350);
        QVERIFY(t->isActive());
        t->advance(HomeModel::carouselIntervalMs / 2);
        QCOMPARE(m->index(), 0);
        QCOMPARE(m->fadeDuration(), 700);
    }

    // The hero the clock shows next is named only once the change now fading in is over, so
    // its artwork is made ready in a quiet frame and not in the cross-fade's first ones.
    void nextHeroNamedAfterTheFade_data()
    {
        QTest::addColumn<int>("heroes");
        QTest::addColumn<int>("dot");      // -1: the clock's tick
        QTest::addColumn<int>("fade");
        QTest::addColumn<int>("before");   // named while the change fades
        QTest::addColumn<int>("after");
        QTest::newRow("tick") << 3 << -1 << 700 << 1 << 2;
        QTest::newRow("tick to the last") << 2 << -1 << 700 << 1 << 0;
        QTest::newRow("dot") << 4 << 2 << 350 << 1 << 3;
        QTest::newRow("one hero") << 1 << -1 << 0 << -1 << -1;
    }
    void nextHeroNamedAfterTheFade()
    {
        QFETCH(int, heroes);
        QFETCH(int, dot);
        QFETCH(int, fade);
        QFETCH(int, before);
        QFETCH(int, after);
        QVERIFY(scriptHeroes(heroes));
        auto m = std::make_unique<HomeModel>();
        m->carouselTimer()->setManual(true);
        ScreenTimer *ahead = m->aheadTimer();
        ahead->setManual(true);
        m->setApi(m_api.get());
        m->setAppModel(m_app.get());
        QSignalSpy loaded(m.get(), &HomeModel::loaded);
        m->setShown(true);
        QVERIFY(loaded.wait(10000));
        // Nothing is named before the first hero has had its moment.
        QCOMPARE(m->aheadIndex(), -1);
        ahead->advance(HomeModel::aheadDelayMs);
        QCOMPARE(m->aheadIndex(), heroes >= 2 ? 1 : -1);

        if (dot >= 0)
            m->selectDot(dot);
        else
            m->carouselTimer()->advance(HomeModel::carouselIntervalMs);
        QCOMPARE(m->fadeDuration(), fade);
        // Still the one named before while the new hero fades in.
        ahead->advance(fade);
        QCOMPARE(m->aheadIndex(), before);
        ahead->advance(HomeModel::aheadDelayMs);
        QCOMPARE(m->aheadIndex(), after);
        // Its texts as the hero block will show them.
        QCOMPARE(m->aheadHero().name, after >= 0 ? QStringLiteral("H%1").arg(after + 1) : QString());
        QCOMPARE(m->aheadKicker(), after < 0 ? QString() : after == 0 ? QStringLiteral("FEATURED TONIGHT")
                                                                        : QStringLiteral("ALSO ON BRINVALE"));
    }

    // The hero page's carousel in a window: the slide the clock shows next has its texture
    // made while the shown one stands, not in the first frame of its own cross-fade; hidden
    // under a pushed page, the carousel holds no texture of a hidden slide.
    void nextSlideTextureMadeBeforeItsFade()
    {
        auto w = heroWindow();
        QVERIFY(w);
        HomeModel *m = w->model.get();
        const auto textures = SharedTextures::of(&w->window);
        QTRY_VERIFY(w->loaderOf(2));
        for (int i = 0; i < 2; ++i)
            QTRY_VERIFY_WITH_TIMEOUT(w->loaderOf(i)->hasImage(), 10000);
        QTRY_VERIFY(textures->contains(w->keyOf(0)));
        // Before the tick: the next slide's texture is there, the one after it is not.
        QTRY_VERIFY_WITH_TIMEOUT(textures->contains(w->keyOf(1)), 5000);
        QVERIFY(!textures->contains(w->keyOf(2)));
        // Its texts are laid out, unseen, so their glyphs are made with it.
        QQuickItem *aheadTitle = w->find(QStringLiteral("aheadTitle"));
        QVERIFY(aheadTitle);
        QCOMPARE(aheadTitle->property("text").toString(), m->heroes()->at(1).name.toUpper());
        QVERIFY(aheadTitle->isVisible());

        m->carouselTimer()->advance(HomeModel::carouselIntervalMs);
        QCOMPARE(m->shownIndex(), 1);
        // During the cross-fade nothing new is made for the slide after it.
        QTest::qWait(100);
        QVERIFY(!textures->contains(w->keyOf(2)));
        QTRY_VERIFY_WITH_TIMEOUT(textures->contains(w->keyOf(2)), 5000);
        // The slide faded out lets its texture go.
        QTRY_VERIFY(!textures->contains(w->keyOf(0)));

        w->hero->setVisible(false);
        for (int i = 0; i < 3; ++i)
            QTRY_VERIFY(!textures->contains(w->keyOf(i)));
    }

    // Only the shown slide, the one fading out and the next hold their picture: the others'
    // are neither in their loaders nor in the store's memory. A slide faded out lets its
    // picture go; a dot pressed for a far slide has it read from the disk then.
    void farSlidesHoldNoPicture()
    {
        auto w = heroWindow();
        QVERIFY(w);
        HomeModel *m = w->model.get();
        const int n = m->heroes()->count();
        ImageStore *store = ImageStore::shared();
        auto holds = [&](int i) {
            return w->loaderOf(i)->hasImage() || !store->cachedByKey(w->keyOf(i)).isNull();
        };
        QTRY_VERIFY(w->loaderOf(n - 1));
        QTRY_VERIFY_WITH_TIMEOUT(w->loaderOf(0)->hasImage(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(m->aheadIndex(), 1, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(w->loaderOf(1)->hasImage(), 10000);
        // Time for any other load to have come in.
        QTest::qWait(300);
        for (int i = 2; i < n; ++i)
            QVERIFY2(!holds(i), qPrintable(QStringLiteral("slide %1 holds its picture").arg(i)));

        m->carouselTimer()->advance(HomeModel::carouselIntervalMs);
        QTRY_COMPARE_WITH_TIMEOUT(m->aheadIndex(), 2, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(w->loaderOf(2)->hasImage(), 10000);
        QTRY_VERIFY(!holds(0));
        QVERIFY(holds(1));

        m->selectDot(n - 1);
        QTRY_VERIFY_WITH_TIMEOUT(w->loaderOf(n - 1)->hasImage(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(m->aheadIndex(), 0, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(w->loaderOf(0)->hasImage(), 10000);
        QTRY_VERIFY(!holds(1));
        QTRY_VERIFY(!holds(2));
    }

    // The next slide's picture is not read while the shown one's is still on its way: the
    // shown hero's comes first.
    void nextSlideReadOnceTheShownOneIsIn()
    {
        QString shownPath, nextPath;
        auto w = heroWindow([&](HomeModel *m) {
            shownPath = QUrl(m->heroes()->at(0).backdrop).path();
            nextPath = QUrl(m->heroes()->at(1).backdrop).path();
            return m_standin.script(shownPath, {{"delay_ms", 1200}});
        });
        QVERIFY(w);
        HomeModel *m = w->model.get();
        QTRY_COMPARE_WITH_TIMEOUT(m->aheadIndex(), 1, 5000);
        QTest::qWait(200);
        QVERIFY(!w->loaderOf(0)->hasImage());
        QCOMPARE(m_standin.count(nextPath), 0);
        QVERIFY(!w->loaderOf(1)->hasImage());
        QTRY_VERIFY_WITH_TIMEOUT(w->loaderOf(0)->hasImage(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(w->loaderOf(1)->hasImage(), 10000);
        QCOMPARE(m_standin.count(shownPath), 1);
    }

    void zoomRestartsOnTheNextTurn()
    {
        HomeModel m;
        m.zoomOn();
        QVERIFY(m.push());
        m.heroZoomRestart();
        QVERIFY(!m.push());
        QTRY_VERIFY(m.push());
    }

    // Live: the demo account's Home has all ten rows; a new read restarts at the first hero.
    void liveSignedInRows()
    {
        QVERIFY(signInDemo(*m_api));
        ScreenTimer *t = nullptr;
        auto m = shownModel(&t);
        QVERIFY(m);
        QVERIFY(!m->loading());
        QVERIFY(!m->hasError());
        QCOMPARE(m->rows()->count(), 10);
        QVERIFY(m->hasFotd());
        QVERIFY(m->heroes()->count() >= 2);
        t->advance(HomeModel::carouselIntervalMs);
        QCOMPARE(m->index(), 1);
        QSignalSpy loaded(m.get(), &HomeModel::loaded);
        m->setShown(false);
        m->setShown(true);
        // The cached answer may come back before setShown returns.
        QVERIFY(loaded.count() > 0 || loaded.wait(10000));
        QCOMPARE(m->index(), 0);
    }

    void liveTop10SourceSwitch()
    {
        QVERIFY(m_standin.config({{"top10_source", "rating"}}));
        auto m = shownModel();
        QVERIFY(m);
        QStringList titles;
        for (const HomeRow &r : m->rows()->rows())
            titles.append(r.title);
        QCOMPARE(titles.count(QStringLiteral("Top rated")), 1);
        QVERIFY(!titles.contains(QStringLiteral("Top 10 this week")));
        QVERIFY(!titles.contains(QStringLiteral("Continue watching")));  // signed out
    }

    // Signing in while shown reads again; while hidden it does not.
    void reloadsOnSignIn()
    {
        auto m = shownModel();
        QVERIFY(m);
        QCOMPARE(m->rows()->count(), 8);  // signed out: no Continue watching, no because
        QSignalSpy loaded(m.get(), &HomeModel::loaded);
        QVERIFY(signInDemo(*m_api));
        QVERIFY(loaded.wait(10000));
        QCOMPARE(m->rows()->count(), 10);
        m->setShown(false);
        loaded.clear();
        finish(m_api->logout());
        QTest::qWait(50);
        QCOMPARE(loaded.count(), 0);
    }

    void failureKeepsContentAndRetryClearsTheMessage()
    {
        auto m = shownModel();
        QVERIFY(m);
        const int rows = m->rows()->count();
        QVERIFY(rows > 0);
        // The cached answer would come back at once: no cache for the next read.
        QDir(m_home.path() + QStringLiteral("/cache")).removeRecursively();
        QVERIFY(m_standin.script(QStringLiteral("home"), {{"status", 500}, {"body", "{\"ok\":false,\"error\":\"Down for maintenance.\"}"}}));
        QSignalSpy loaded(m.get(), &HomeModel::loaded);
        m->retry();
        QVERIFY(loaded.wait(10000));
        QVERIFY(m->hasError());
        QCOMPARE(m->error(), QStringLiteral("Down for maintenance."));
        QCOMPARE(m->rows()->count(), rows);
        QVERIFY(!m->loading());
        m->retry();
        QVERIFY(!m->hasError());  // cleared as the read starts
        QVERIFY(!m->loading());   // and no skeletons
        QVERIFY(loaded.wait(10000));
        QVERIFY(!m->hasError());
    }

    void firstFailureShowsAnEmptyPage()
    {
        QVERIFY(m_standin.script(QStringLiteral("home"), {{"drop", true}, {"times", 4}}));
        auto m = shownModel();
        QVERIFY(m);
        QVERIFY(m->hasError());
        QVERIFY(!m->loading());
        QVERIFY(!m->showHeroSkeleton());
        QVERIFY(!m->showRowSkeletons());
        QCOMPARE(m->rows()->count(), 0);
    }

    // The hero's My List button writes its answer to the hero shown at the press.
    void toggleSavedLandsOnItsHero()
    {
        QVERIFY(signInDemo(*m_api));
        ScreenTimer *t = nullptr;
        auto m = shownModel(&t);
        QVERIFY(m);
        QVERIFY(m->heroes()->count() >= 3);
        m->selectDot(1);
        const Item second = m->hero();
        const bool before = second.saved;
        const bool thirdBefore = m->heroes()->at(2).saved;
        QVERIFY(m_standin.script(QStringLiteral("watchlist"), {{"delay_ms", 300}}));
        auto task = m->toggleSaved(second);
        t->advance(HomeModel::carouselIntervalMs);  // the carousel moves on before the answer
        QCOMPARE(m->shownIndex(), 2);
        QCoro::waitFor(std::move(task));
        QCOMPARE(m->heroes()->at(1).saved, !before);
        QCOMPARE(m->heroes()->at(2).saved, thirdBefore);
        QCOMPARE(m_app->toast(), before ? QStringLiteral("Removed from My List") : QStringLiteral("Added to My List"));
    }

    void toggleSavedSignedOut()
    {
        auto m = shownModel();
        QVERIFY(m);
        const Item h = m->hero();
        QCoro::waitFor(m->toggleSaved(h));
        QCOMPARE(m->hero().saved, h.saved);
        QCOMPARE(m_app->tab(), Tab::Account);
        QCOMPARE(m_app->toast(), QStringLiteral("Sign in to build your list."));
    }

    void playAndOpen()
    {
        HomeModel m;
        m.setAppModel(m_app.get());
        m.playItem(hero(7));
        QCOMPARE(m_app->path()->count(), 1);
        m.openItem(hero(9));
        QCOMPARE(m_app->path()->count(), 2);
        QVERIFY(m_app->hasPreview(9));
        QVERIFY(!m_app->hasPreview(7));
    }

    void scrollToTopOnTheToken()
    {
        HomeModel m;
        m.setAppModel(m_app.get());
        QSignalSpy spy(&m, &HomeModel::scrollToTopRequested);
        m_app->select(Tab::Home);
        QCOMPARE(spy.count(), 1);
    }

    // A model destroyed while its read waits must not be touched when the answer comes.
    void destroyedWhileLoading()
    {
        QVERIFY(m_standin.script(QStringLiteral("home"), {{"delay_ms", 200}}));
        auto m = std::make_unique<HomeModel>();
        m->setApi(m_api.get());
        m->setShown(true);
        m.reset();
        QTest::qWait(400);
    }
};

QTEST_MAIN(TestHomeModel)
#include "tst_homemodel.moc"
