#pragma once
// State and rules of the Movies, TV Series and Search grids: paged catalogue reads ordered by
// a generation token, the filters read once per screen, the debounced search and the prefetch
// on the last six cards. The view only lays out what this publishes, and tells how far it
// lays out cards (viewEnd).
#include "Api.h"
#include "ItemListModel.h"
#include "ScreenTimer.h"
#include "Tab.h"

#include <QHash>
#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <QCoro/QCoroTask>
#include <optional>

class BrowseModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Api *api READ api WRITE setApi NOTIFY apiChanged)
    Q_PROPERTY(int tab READ tab WRITE setTab NOTIFY tabChanged)
    Q_PROPERTY(QString heading READ heading NOTIFY tabChanged)
    Q_PROPERTY(QString type READ type NOTIFY tabChanged)
    Q_PROPERTY(bool isSearch READ isSearch NOTIFY tabChanged)

    Q_PROPERTY(QStringList genres READ genres NOTIFY filtersChanged)
    Q_PROPERTY(QStringList years READ years NOTIFY filtersChanged)
    // Null while absent, else a map from value to title count.
    Q_PROPERTY(QVariant genreCounts READ genreCountsVariant NOTIFY filtersChanged)
    Q_PROPERTY(QVariant yearCounts READ yearCountsVariant NOTIFY filtersChanged)

    Q_PROPERTY(QString genre READ genre WRITE setGenre NOTIFY genreChanged)
    Q_PROPERTY(QString year READ year WRITE setYear NOTIFY yearChanged)
    Q_PROPERTY(QString sort READ sort WRITE setSort NOTIFY sortChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(bool searchFocused READ searchFocused WRITE setSearchFocused NOTIFY searchFocusedChanged)
    Q_PROPERTY(QVariantList sorts READ sorts CONSTANT)

    Q_PROPERTY(ItemListModel *items READ items CONSTANT)
    Q_PROPERTY(qint64 total READ total NOTIFY stateChanged)
    Q_PROPERTY(qint64 page READ page NOTIFY stateChanged)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY stateChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY stateChanged)
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
    Q_PROPERTY(qint64 generation READ generation NOTIFY stateChanged)

    // Derived texts and visibility of the page's parts.
    Q_PROPERTY(QString countText READ countText NOTIFY stateChanged)
    Q_PROPERTY(bool showSkeletons READ showSkeletons NOTIFY stateChanged)
    Q_PROPERTY(bool showBottomLoader READ showBottomLoader NOTIFY stateChanged)
    Q_PROPERTY(bool showEmpty READ showEmpty NOTIFY stateChanged)
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY emptyTextsChanged)
    Q_PROPERTY(QString emptyMessage READ emptyMessage NOTIFY emptyTextsChanged)
    // How far the view lays out cards (in view and in its cache below): the position of its
    // last cell there, whether or not a title fills it yet; -1 while none. Cards that come
    // there among the last six ask for the next page, however the view makes its cards.
    Q_PROPERTY(int viewEnd READ viewEnd WRITE setViewEnd NOTIFY viewEndChanged)
    // The search's debounce in ms (350; view tests shorten it).
    Q_PROPERTY(int debounceInterval READ debounceInterval WRITE setDebounceInterval NOTIFY apiChanged)

public:
    explicit BrowseModel(QObject *parent = nullptr);

    Api *api() const { return m_api; }
    void setApi(Api *api);
    int tab() const { return int(m_tab); }
    void setTab(int tab);
    QString heading() const;
    QString type() const;
    bool isSearch() const { return m_tab == Tab::Search; }

    QStringList genres() const { return m_genres; }
    QStringList years() const { return m_years; }
    std::optional<QHash<QString, qint64>> genreCounts() const { return m_genreCounts; }
    std::optional<QHash<QString, qint64>> yearCounts() const { return m_yearCounts; }
    QVariant genreCountsVariant() const { return countsVariant(m_genreCounts); }
    QVariant yearCountsVariant() const { return countsVariant(m_yearCounts); }

    QString genre() const { return m_genre; }
    void setGenre(const QString &v);
    QString year() const { return m_year; }
    void setYear(const QString &v);
    QString sort() const { return m_sort; }
    void setSort(const QString &v);
    QString query() const { return m_query; }
    void setQuery(const QString &v);
    bool searchFocused() const { return m_searchFocused; }
    void setSearchFocused(bool on);
    static QVariantList sorts();

    ItemListModel *items() { return &m_items; }
    qint64 total() const { return m_total; }
    qint64 page() const { return m_page; }
    bool hasMore() const { return m_hasMore; }
    bool loading() const { return m_loading; }
    bool hasError() const { return m_error.has_value(); }
    QString error() const { return m_error.value_or(QString()); }
    qint64 generation() const { return m_generation; }

    QString countText() const { return countText(m_total, m_locale); }
    bool showSkeletons() const { return m_loading && m_items.count() == 0; }
    bool showBottomLoader() const { return m_loading && !m_refreshing && m_items.count() > 0; }
    bool showEmpty() const;
    QString emptyTitle() const;
    QString emptyMessage() const;

    // The screen came on screen: the start sequence, and on Search the debounced search.
    Q_INVOKABLE void show();
    // The screen left the screen: its running start sequence and debounce end.
    Q_INVOKABLE void hide();
    Q_INVOKABLE void reload();
    Q_INVOKABLE void retry() { reload(); }
    // A card at `position` came into view: the next page is read when it is among the last six.
    Q_INVOKABLE void loadMoreIfNeeded(int position);
    int viewEnd() const { return m_viewEnd; }
    void setViewEnd(int end);
    Q_INVOKABLE void resetFilters();
    Q_INVOKABLE void clearQuery() { setQuery(QString()); }
    Q_INVOKABLE void selectSort(const QString &key) { setSort(key); }

    // One catalogue read of page p; never fails to its caller. With `keepShown` the first page
    // replaces the cards on screen when it arrives, in place, instead of clearing them first.
    QCoro::Task<void> load(qint64 p, bool keepShown = false);
    // The filter values, read once per screen; failures are ignored.
    QCoro::Task<void> loadFilters();
    // Filters, then the first page, then the search field's focus (Search).
    QCoro::Task<void> start();

    // The six fields of a catalogue read of page p.
    Fields catalogFields(qint64 p) const;
    // Without leading and trailing spaces, tabs and other Unicode space separators; line
    // breaks stay.
    static QString trimQuery(const QString &q);
    static QString countText(qint64 total, const QLocale &locale);
    // A map of each member to its integer; absent unless the value is an object.
    static std::optional<QHash<QString, qint64>> counts(const J &value);

    // For tests: the debounce wait (350 ms) and the locale of the count text.
    ScreenTimer *debounceTimer() { return &m_debounce; }
    int debounceInterval() const { return m_debounce.interval(); }
    void setDebounceInterval(int ms) { m_debounce.setInterval(ms); emit apiChanged(); }
    void setLocale(const QLocale &locale) { m_locale = locale; emit stateChanged(); }

signals:
    void apiChanged();
    void tabChanged();
    void filtersChanged();
    void genreChanged();
    void yearChanged();
    void sortChanged();
    void queryChanged();
    void searchFocusedChanged();
    void stateChanged();
    void emptyTextsChanged();
    void viewEndChanged();
    // A catalogue read went out (its fields); for tests and benchmarks.
    void catalogRequested(const Fields &fields);
    // A catalogue read ended; `applied` is false when a newer read had started meanwhile.
    void loadFinished(qint64 token, bool applied);

private:
    static QVariant countsVariant(const std::optional<QHash<QString, qint64>> &c);
    void debounceFired();
    void rowsArrived(int first, int last);

    QPointer<Api> m_api;
    Tab m_tab = Tab::Movies;
    QStringList m_genres;
    QStringList m_years;
    std::optional<QHash<QString, qint64>> m_genreCounts;
    std::optional<QHash<QString, qint64>> m_yearCounts;
    QString m_genre;
    QString m_year;
    QString m_sort = QStringLiteral("latest");
    QString m_query;
    bool m_searchFocused = false;
    ItemListModel m_items;
    int m_viewEnd = -1;
    // The screen came back with its cards (a pushed page was popped): its first-page reads keep
    // them, and so the scroll position, until they answer. A change of filter or query ends it.
    bool m_keepShown = false;
    // The newest read is such a first-page read.
    bool m_refreshing = false;
    // A next page asked for whose answer has not been taken yet (0: none). A new read of the
    // first page drops that answer, so the page is asked for again once the new read is in.
    qint64 m_pageWanted = 0;
    qint64 m_total = 0;
    qint64 m_page = 1;
    bool m_hasMore = false;
    bool m_loading = false;
    std::optional<QString> m_error;
    qint64 m_generation = 0;
    bool m_shown = false;
    quint64 m_startRun = 0;  // a new showing (or hiding) ends the running start sequence
    quint64 m_listRun = 0;   // a first-page read ends the prefetches asked for before it
    ScreenTimer m_debounce{350};
    QLocale m_locale;
};
