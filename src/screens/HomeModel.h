#pragma once
// State and rules of the Home page: the "home" read and when it runs, the hero carousel with
// its clock, the film of the day and the rows in their fixed order. HomeView.qml only draws it.
#include "HomeRowModel.h"
#include "Item.h"
#include "ItemListModel.h"
#include "J.h"
#include "ScreenRead.h"
#include "ScreenTimer.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <QCoro/QCoroTask>
#include <functional>
#include <memory>
#include <optional>

class Api;
class AppModel;

// What one answer to "home" shows.
struct HomeContent
{
    QList<Item> heroes;
    std::optional<Item> fotd;
    QList<HomeRow> rows;
};

class HomeModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Api *api READ api WRITE setApi NOTIFY apiChanged)
    Q_PROPERTY(AppModel *appModel READ appModel WRITE setAppModel NOTIFY appModelChanged)
    // Whether the page is on screen: reads run when it turns true, the carousel ticks while true.
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)
    Q_PROPERTY(ItemListModel *heroes READ heroes CONSTANT)
    Q_PROPERTY(HomeRowModel *rows READ rows CONSTANT)
    Q_PROPERTY(int index READ index NOTIFY indexChanged)
    Q_PROPERTY(int shownIndex READ shownIndex NOTIFY heroChanged)
    Q_PROPERTY(bool hasHero READ hasHero NOTIFY heroChanged)
    Q_PROPERTY(Item hero READ hero NOTIFY heroChanged)
    Q_PROPERTY(QString heroKicker READ heroKicker NOTIFY heroChanged)
    Q_PROPERTY(QString heroMeta READ heroMeta NOTIFY heroChanged)
    Q_PROPERTY(QString heroSavedLabel READ heroSavedLabel NOTIFY heroChanged)
    Q_PROPERTY(bool hasFotd READ hasFotd NOTIFY fotdChanged)
    Q_PROPERTY(Item fotd READ fotd NOTIFY fotdChanged)
    // "FILM OF THE DAY · " and today's date; today is taken again whenever the card shows
    // anew (each showing of the page, each answer) and at every midnight while it shows.
    Q_PROPERTY(QString fotdKicker READ fotdKicker NOTIFY fotdKickerChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY errorChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(bool push READ push NOTIFY pushChanged)
    // How long the hero's cross-fade of the latest change runs: 700 ms for the clock, the
    // default 350 ms for a dot, none after a read.
    Q_PROPERTY(int fadeDuration READ fadeDuration NOTIFY fadeDurationChanged)
    // The hero the clock shows next, named once the latest change has faded in (-1: none), so
    // its artwork can be made ready for the screen before its cross-fade starts.
    Q_PROPERTY(int aheadIndex READ aheadIndex NOTIFY aheadIndexChanged)
    // That hero and its texts as the hero block will show them (empty while none is named).
    Q_PROPERTY(Item aheadHero READ aheadHero NOTIFY aheadIndexChanged)
    Q_PROPERTY(QString aheadKicker READ aheadKicker NOTIFY aheadIndexChanged)
    Q_PROPERTY(QString aheadMeta READ aheadMeta NOTIFY aheadIndexChanged)
    Q_PROPERTY(double heroHeight READ heroHeight NOTIFY heroHeightChanged)
    // Top inset of the rows block: overlapping the hero, or just below the page's top.
    Q_PROPERTY(double rowsTopInset READ rowsTopInset NOTIFY heroChanged)
    Q_PROPERTY(bool showHeroSkeleton READ showHeroSkeleton NOTIFY skeletonChanged)
    Q_PROPERTY(bool showRowSkeletons READ showRowSkeletons NOTIFY skeletonChanged)

public:
    static constexpr int carouselIntervalMs = 8000;
    // How long after a change's cross-fade has ended the next hero is named.
    static constexpr int aheadDelayMs = 250;

    explicit HomeModel(QObject *parent = nullptr);
    ~HomeModel() override;

    // Answer data → heroes, film of the day and rows, by the page's fixed rules.
    static HomeContent compose(const J &data);
    static QList<HomeRow> composeRows(const J &data);
    // The hero's line of genres, year and rating.
    static QString metaLine(const Item &item);
    // 0.82 of the page's height, kept within 520…1100.
    static double heroHeightFor(double pageHeight);
    // The film of the day's kicker for a date: abbreviated weekday, day and abbreviated month
    // in the order and with the separators the locale writes them, upper-cased.
    static QString fotdKickerFor(const QDate &date, const QLocale &locale);
    QString fotdKicker() const { return m_fotdKicker; }

    Api *api() const { return m_api; }
    void setApi(Api *api);
    AppModel *appModel() const { return m_appModel; }
    void setAppModel(AppModel *model);
    bool shown() const { return m_shown; }
    void setShown(bool shown);
    // The carousel's 8 s tick (tests switch it to manual).
    ScreenTimer *carouselTimer() { return &m_carousel; }
    // The wall clock the date is read from, and the wait for the next midnight (tests).
    void setClock(std::function<QDateTime()> now);
    ScreenTimer *midnightTimer() { return &m_midnight; }
    // The wait before the next hero is named (tests).
    ScreenTimer *aheadTimer() { return &m_ahead; }

    ItemListModel *heroes() { return &m_heroes; }
    HomeRowModel *rows() { return &m_rows; }
    int index() const { return m_index; }
    int shownIndex() const;
    bool hasHero() const { return m_heroes.count() > 0; }
    Item hero() const;
    QString heroKicker() const;
    QString heroMeta() const { return metaLine(hero()); }
    QString heroSavedLabel() const;
    bool hasFotd() const { return m_fotd.has_value(); }
    Item fotd() const { return m_fotd.value_or(Item{}); }
    bool loading() const { return m_loading; }
    bool hasError() const { return m_error.has_value(); }
    QString error() const { return m_error.value_or(QString()); }
    bool push() const { return m_push; }
    int fadeDuration() const { return m_fadeDuration; }
    int aheadIndex() const { return m_aheadIndex; }
    Item aheadHero() const { return m_aheadIndex >= 0 && m_aheadIndex < m_heroes.count() ? m_heroes.at(m_aheadIndex) : Item{}; }
    QString aheadKicker() const { return m_aheadIndex >= 0 ? kickerAt(m_aheadIndex) : QString(); }
    QString aheadMeta() const { return m_aheadIndex >= 0 ? metaLine(aheadHero()) : QString(); }
    double heroHeight() const { return m_heroHeight; }
    double rowsTopInset() const { return hasHero() ? -60 : 14; }
    bool showHeroSkeleton() const { return !hasHero() && m_loading; }
    bool showRowSkeletons() const { return m_loading && m_rows.count() == 0; }

    // The read of the page; never throws.
    QCoro::Task<void> load();
    Q_INVOKABLE void retry();
    Q_INVOKABLE void advanceHero();
    Q_INVOKABLE void selectDot(int position);
    Q_INVOKABLE void zoomOn();
    Q_INVOKABLE void heroZoomRestart();
    Q_INVOKABLE void measureHeight(double pageHeight);
    Q_INVOKABLE void playItem(const Item &item);
    Q_INVOKABLE void openItem(const Item &item);
    Q_INVOKABLE void selectTab(int tab);
    // The hero's My List button: the new flag lands on the hero position shown at the press.
    QCoro::Task<void> toggleSaved(Item item);
    Q_INVOKABLE void requestToggleSaved(const Item &item) { toggleSaved(item); }

signals:
    void apiChanged();
    void appModelChanged();
    void shownChanged();
    void indexChanged();
    void heroChanged();
    void fotdChanged();
    void fotdKickerChanged();
    void loadingChanged();
    void errorChanged();
    void pushChanged();
    void fadeDurationChanged();
    void aheadIndexChanged();
    void heroHeightChanged();
    void skeletonChanged();
    // The page asks its view to scroll back to the top (the section was chosen again).
    void scrollToTopRequested();
    // After each read ends, with or without success (tests, benchmarks).
    void loaded(bool ok);

private:
    void setIndex(int index);
    static QString kickerAt(int index);
    void setLoading(bool loading);
    void setError(std::optional<QString> error);
    void setPush(bool push);
    void setFadeDuration(int ms);
    // Names the next hero once the change now fading in is done.
    void scheduleAhead();
    void nameAhead();
    void apply(HomeContent content);
    // Takes today's date again and waits for the next midnight while shown.
    void refreshDate();

    QPointer<Api> m_api;
    QPointer<AppModel> m_appModel;
    SignInWatch m_signIn;
    QMetaObject::Connection m_tokenConnection;
    bool m_shown = false;
    ScreenTimer m_carousel{carouselIntervalMs};
    ScreenTimer m_midnight{0};
    ScreenTimer m_ahead{0};
    std::function<QDateTime()> m_now;
    QString m_fotdKicker;
    ItemListModel m_heroes;
    HomeRowModel m_rows;
    int m_index = 0;
    std::optional<Item> m_fotd;
    bool m_loading = true;
    std::optional<QString> m_error;
    bool m_push = false;
    int m_fadeDuration = 0;
    int m_aheadIndex = -1;
    double m_heroHeight = 660;
};
