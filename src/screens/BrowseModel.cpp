/*
 * Runs a paged catalogue grid: filter and query changes, page prefetches and returns to the screen
 * all end in load(), which sends one read and publishes its answer through stateChanged. Each load
 * takes a new generation number, and its answer is applied only if that number is still the newest
 * when it arrives. show() runs start(), which reads the filter values, then the first page, and on
 * Search gives the field the focus; hide() ends that sequence. A changed filter queues its read,
 * while a changed query waits for the debounce timer.
 */
#include "BrowseModel.h"

#include <QMetaObject>
#include <QSet>

#include <algorithm>

namespace {
const QString kCatalog = QStringLiteral("catalog");
const QString kFilters = QStringLiteral("filters");

// Separator_Space takes in U+00A0 and U+3000 as well as the plain space. The tab is a control
// character, so it needs its own test; a line feed is one too and does not count as blank.
bool isBlank(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}
}

BrowseModel::BrowseModel(QObject *parent) : QObject(parent)
{
    connect(&m_debounce, &ScreenTimer::timeout, this, &BrowseModel::debounceFired);
    connect(&m_items, &ItemListModel::countChanged, this, &BrowseModel::stateChanged);
    connect(&m_items, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int first, int last) { rowsArrived(first, last); });
    connect(this, &BrowseModel::queryChanged, this, &BrowseModel::emptyTextsChanged);
}

void BrowseModel::setApi(Api *api)
{
    if (m_api == api)
        return;
    m_api = api;
    emit apiChanged();
}

void BrowseModel::setTab(int tab)
{
    const Tab t = Tab(tab);
    if (t == m_tab)
        return;
    m_tab = t;
    emit tabChanged();
}

QString BrowseModel::heading() const
{
    switch (m_tab) {
    case Tab::Series: return QStringLiteral("TV Series");
    case Tab::Search: return QStringLiteral("Search");
    default: return QStringLiteral("Movies");
    }
}

// Search has no type of its own: its catalogue read carries an empty type field, while loadFilters
// turns the empty text into "all".
QString BrowseModel::type() const
{
    switch (m_tab) {
    case Tab::Series: return QStringLiteral("series");
    case Tab::Search: return QString();
    default: return QStringLiteral("movie");
    }
}

void BrowseModel::setGenre(const QString &v)
{
    if (v == m_genre)
        return;
    m_genre = v;
    emit genreChanged();
    reload();
}

void BrowseModel::setYear(const QString &v)
{
    if (v == m_year)
        return;
    m_year = v;
    emit yearChanged();
    reload();
}

void BrowseModel::setSort(const QString &v)
{
    if (v == m_sort)
        return;
    m_sort = v;
    emit sortChanged();
    reload();
}

void BrowseModel::setQuery(const QString &v)
{
    if (v == m_query)
        return;
    m_query = v;
    m_keepShown = false;
    emit queryChanged();
    // Each change restarts the wait, so only a query left alone for 350 ms is sent.
    if (isSearch() && m_shown)
        m_debounce.start();
}

void BrowseModel::setSearchFocused(bool on)
{
    if (on == m_searchFocused)
        return;
    m_searchFocused = on;
    emit searchFocusedChanged();
}

QVariantList BrowseModel::sorts()
{
    auto pair = [](const char *key, const QString &label) {
        return QVariantMap{{QStringLiteral("key"), QString::fromLatin1(key)},
                           {QStringLiteral("label"), label}};
    };
    return {pair("latest", QStringLiteral("Recently added")),
            pair("rating", QStringLiteral("Top rated")),
            pair("year", QStringLiteral("Newest release")),
            pair("az", QStringLiteral("A\u2013Z"))};
}

// Generation 0 means no read has started yet, so the empty text does not flash up before the first
// one. After a failed read m_error keeps this false.
bool BrowseModel::showEmpty() const
{
    return !m_loading && m_items.count() == 0 && !m_error && m_page == 1 && m_generation > 0;
}

QString BrowseModel::emptyTitle() const
{
    if (!m_query.isEmpty())
        return (QStringLiteral("No results for \u201C") + m_query + QStringLiteral("\u201D")).toUpper();
    return QStringLiteral("No titles match these filters").toUpper();
}

QString BrowseModel::emptyMessage() const
{
    return m_query.isEmpty() ? QStringLiteral("Pick another genre or year above, or reset the filters.")
                             : QStringLiteral("Try a shorter search, or change the genre or year above.");
}

// start() runs up to its first wait and then returns here, so on Search the debounce counts while
// the filters are still being read. m_keepShown must be set first, as start() hands it to load().
void BrowseModel::show()
{
    m_shown = true;
    m_keepShown = m_items.count() > 0;
    start();
    if (isSearch())
        m_debounce.start();
}

void BrowseModel::hide()
{
    m_shown = false;
    ++m_startRun;
    m_debounce.stop();
}

void BrowseModel::reload()
{
    m_keepShown = false;
    // A task of its own: it reads the filters when it runs, after the caller's other changes.
    QMetaObject::invokeMethod(this, [this] { load(1); }, Qt::QueuedConnection);
}

void BrowseModel::loadMoreIfNeeded(int position)
{
    if (position < m_items.count() - 6)
        return;
    if (!m_hasMore || m_loading)
        return;
    // The page is read when the task runs, so cards arriving together all ask for one page;
    // a first-page read started meanwhile (a new filter, query or refresh) drops the ask.
    QMetaObject::invokeMethod(this, [this, list = m_listRun] {
        if (list == m_listRun)
            load(m_page + 1);
    }, Qt::QueuedConnection);
}

void BrowseModel::setViewEnd(int end)
{
    if (end == m_viewEnd)
        return;
    const int before = m_viewEnd;
    m_viewEnd = end;
    emit viewEndChanged();
    // Only a move that brings titles in makes cards: past the former end, up to the last title.
    const int last = m_items.count() - 1;
    // With 40 titles, a move from 30 to 45 asks for position 39, the last title. A move from 45 to
    // 50 asks nothing, as no title lies there yet; rowsArrived takes over once some land.
    if (end > before && before < last)
        loadMoreIfNeeded(std::min(end, last));
}

void BrowseModel::rowsArrived(int first, int last)
{
    // Titles that land inside the laid-out area get their cards at once.
    if (first <= m_viewEnd)
        loadMoreIfNeeded(std::min(last, m_viewEnd));
}

// Each filter setter that finds a change queues its own first-page read. These run after this
// method has returned, so they all send the final values, and the newest one's answer counts.
void BrowseModel::resetFilters()
{
    setGenre(QString());
    setYear(QString());
    setSort(QStringLiteral("latest"));
    setQuery(QString());
}

void BrowseModel::debounceFired()
{
    if (m_shown && isSearch())
        load(1, m_keepShown);
}

Fields BrowseModel::catalogFields(qint64 p) const
{
    return {{QStringLiteral("page"), QString::number(p)},
            {QStringLiteral("q"), trimQuery(m_query)},
            {QStringLiteral("type"), type()},
            {QStringLiteral("genre"), m_genre},
            {QStringLiteral("year"), m_year},
            {QStringLiteral("sort"), m_sort}};
}

// The coroutine may resume after this object is gone, so self is tested before a member is
// touched. An ApiError ends up in m_error and does not reach the caller; without an Api the same
// path runs with a fixed message and no wait.
QCoro::Task<void> BrowseModel::load(qint64 p, bool keepShown)
{
    QPointer<BrowseModel> self(this);
    const qint64 token = ++m_generation;
    if (p == 1)
        ++m_listRun;
    m_loading = true;
    m_error.reset();
    m_refreshing = p == 1 && keepShown;
    if (p == 1 && !keepShown) {
        m_items.clear();
        m_total = 0;
    }
    // A next-page read notes its page, a clearing first-page read forgets it, and a refresh leaves
    // the note alone: if page 3 was under way, its answer is now outdated, and the note lets the
    // end of the refresh ask again.
    if (p > 1 || !keepShown)
        m_pageWanted = p > 1 ? p : 0;
    emit stateChanged();

    const Fields fields = catalogFields(p);
    emit catalogRequested(fields);
    QPointer<Api> api = m_api;
    std::optional<J> data;
    QString failure;
    if (!api) {
        failure = QString::fromLatin1("No connection to the service.");
    } else {
        try {
            data = co_await api->get(kCatalog, fields);
        } catch (const ApiError &e) {
            failure = e.message();
        }
    }
    // Only the newest load may touch the screen; an older answer or failure is dropped whole.
    if (!self)
        co_return;
    if (m_generation != token) {
        emit loadFinished(token, false);
        co_return;
    }
    if (data) {
        QList<Item> batch = Item::list((*data)["items"]);
        m_total = (*data)["total"].toInt();
        m_loading = false;
        const QList<Item> &shown = m_items.items();
        // Say 60 cards are shown and the refresh brings 20: those 20 come first, then cards 21 to
        // 60 except ones whose id is among the 20, so a title that moved up is not listed twice.
        // m_page and m_hasMore stay as they were.
        if (m_refreshing && shown.size() > batch.size()) {
            // Cards of the later pages stay where they are (and the next page to read with
            // them), so the grid keeps its place.
            QSet<qint64> ids;
            for (const Item &i : batch)
                ids.insert(i.id);
            for (qsizetype i = batch.size(); i < shown.size(); ++i)
                if (!ids.contains(shown[i].id))
                    batch.append(shown[i]);
            m_items.setItems(std::move(batch));
        } else {
            // The paging state and m_loading are set before the rows go in: inserted rows call
            // rowsArrived, and loadMoreIfNeeded would turn its request down on a stale m_hasMore
            // or a raised m_loading.
            m_pageWanted = 0;
            m_page = p;
            m_hasMore = (*data)["has_more"].toBool();
            if (m_refreshing)
                m_items.setItems(std::move(batch));
            else
                m_items.append(std::move(batch));
        }
    } else {
        m_error = failure;
        m_loading = false;
        m_pageWanted = 0;
    }
    m_refreshing = false;
    emit stateChanged();
    emit loadFinished(token, true);
    // The later cards were kept, but the page being read below them was dropped: ask again.
    if (self && m_pageWanted > 0 && m_pageWanted == m_page + 1 && m_hasMore && !m_error)
        load(m_pageWanted);
}

// The genre list marks the filters as read. After a failure or an answer without genres it is
// still empty, so the next call asks again.
QCoro::Task<void> BrowseModel::loadFilters()
{
    if (!m_genres.isEmpty())
        co_return;
    QPointer<BrowseModel> self(this);
    QPointer<Api> api = m_api;
    if (!api)
        co_return;
    const Fields fields{{QString::fromLatin1("type"), type().isEmpty() ? QString::fromLatin1("all") : type()}};
    std::optional<J> data;
    try {
        data = co_await api->get(kFilters, fields);
    } catch (const ApiError &) {
    }
    if (!self || !data)
        co_return;
    auto texts = [](const J &a) {
        QStringList out;
        for (const J &e : a.array()) {
            const QString s = e.string();
            if (!s.isEmpty())
                out.append(s);
        }
        return out;
    };
    m_genres = texts((*data)["genres"]);
    m_years = texts((*data)["years"]);
    m_genreCounts = counts((*data)["genre_counts"]);
    m_yearCounts = counts((*data)["year_counts"]);
    emit filtersChanged();
}

// m_startRun is compared after each wait, so a hide() or a second show() ends the older sequence.
// m_keepShown is read once the filters have answered, so a filter changed meanwhile makes this
// first page a clearing read.
QCoro::Task<void> BrowseModel::start()
{
    QPointer<BrowseModel> self(this);
    const quint64 run = ++m_startRun;
    co_await loadFilters();
    if (!self || self->m_startRun != run)
        co_return;
    co_await load(1, m_keepShown);
    if (!self || self->m_startRun != run)
        co_return;
    // The field takes the focus only once the first page has been answered or has failed.
    if (isSearch())
        setSearchFocused(true);
}

// In a text of blanks only, the first loop moves from up to the end and the result is empty; the
// bounds tests keep both loops inside the text.
QString BrowseModel::trimQuery(const QString &q)
{
    qsizetype from = 0;
    qsizetype to = q.size();
    while (from < to && isBlank(q.at(from)))
        ++from;
    while (to > from && isBlank(q.at(to - 1)))
        --to;
    return q.mid(from, to - from);
}

QString BrowseModel::countText(qint64 total, const QLocale &locale)
{
    if (total < 1)
        return {};
    if (total == 1)
        return QStringLiteral("1 title");
    return locale.toString(total) + QStringLiteral(" titles");
}

// No value and an empty map differ: a non-object gives nullopt, which countsVariant turns into a
// null QVariant, while an empty object gives a map without entries.
std::optional<QHash<QString, qint64>> BrowseModel::counts(const J &value)
{
    if (!value.isObject())
        return std::nullopt;
    QHash<QString, qint64> out;
    const QJsonObject o = value.raw().toObject();
    for (auto it = o.begin(); it != o.end(); ++it)
        out.insert(it.key(), J(it.value()).toInt());
    return out;
}

QVariant BrowseModel::countsVariant(const std::optional<QHash<QString, qint64>> &c)
{
    if (!c)
        return {};
    QVariantMap m;
    for (auto it = c->cbegin(); it != c->cend(); ++it)
        m.insert(it.key(), it.value());
    return m;
}
