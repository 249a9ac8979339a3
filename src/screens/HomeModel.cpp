#include "HomeModel.h"

#include "Api.h"
#include "AppModel.h"
#include "ServiceKeys.h"

#include <QRegularExpression>
#include <QTimer>
#include <algorithm>
#include <exception>

namespace {
QString u8(const char *s) { return QString::fromUtf8(s); }
}

HomeModel::HomeModel(QObject *parent)
    : QObject(parent), m_heroes(this), m_rows(this)
{
    setTicker(new Ticker(carouselIntervalMs));
}

HomeModel::~HomeModel() = default;

// ---- composition -----------------------------------------------------------------------

QList<HomeRow> HomeModel::composeRows(const J &d)
{
    QList<HomeRow> rows;
    auto add = [&rows](QString title, const J &list, CardKind::Kind kind, std::optional<Tab> seeAll) {
        QList<Item> items = Item::list(list);
        if (!items.isEmpty())
            rows.append(HomeRow{std::move(title), std::move(items), kind, seeAll});
    };
    // Compared once: it decides both the Top 10 title and whether the "top" row exists.
    const bool byActivity = d["top10_source"].string() == QLatin1String("activity");

    add(u8("Today’s pick"), d["picks"], CardKind::Poster, Tab::Spotlight);
    add(u8(ServiceKeys::trendingTitle), d[ServiceKeys::trendingKey], CardKind::Wide, Tab::Movies);
    add(u8("Latest movies"), d[ServiceKeys::latestMoviesKey], CardKind::Poster, Tab::Movies);
    add(u8("Recommended movies"), d[ServiceKeys::recommendedMoviesKey], CardKind::Poster, Tab::Movies);
    add(u8("Recommended shows"), d[ServiceKeys::recommendedShowsKey], CardKind::Poster, Tab::Series);
    add(u8("Continue watching"), d["continue"], CardKind::Wide, Tab::Library);
    add(byActivity ? u8("Top 10 this week") : u8("Top rated"), d["top10"], CardKind::Rank, std::nullopt);
    if (const J because = d["because"]; because.isObject())
        add(u8("Because you watched ") + because["seed_title"].string(),
            because[ServiceKeys::becauseItemsKey], CardKind::Wide, std::nullopt);
    add(u8(ServiceKeys::seriesRowTitle), d["series"], CardKind::Poster, Tab::Series);
    if (byActivity)
        add(u8("Top rated"), d["top"], CardKind::Poster, std::nullopt);
    return rows;
}

HomeContent HomeModel::compose(const J &d)
{
    HomeContent c;
    c.heroes = Item::list(d["featured"]);
    if (const J f = d["fotd"]; f.isObject())
        c.fotd = Item::from(f);
    c.rows = composeRows(d);
    return c;
}

QString HomeModel::metaLine(const Item &item)
{
    QStringList parts;
    QString genres = item.genres;
    genres.replace(QLatin1Char(','), u8(" •"));
    for (const QString &p : {genres, item.year,
                             item.rating ? Item::ratingText(*item.rating) : QString()})
        if (!p.isEmpty())
            parts.append(p);
    return parts.join(u8("   •   "));
}

double HomeModel::heroHeightFor(double pageHeight)
{
    return std::min(std::max(pageHeight * 0.82, 520.0), 1100.0);
}

// ---- wiring ---------------------------------------------------------------------------

void HomeModel::setApi(Api *api)
{
    if (api == m_api)
        return;
    disconnect(m_userConnection);
    m_api = api;
    if (api) {
        m_lastSignedIn = api->signedIn();
        m_userConnection = connect(api, &Api::userChanged, this, &HomeModel::signedInChanged);
    }
    emit apiChanged();
}

void HomeModel::setAppModel(AppModel *model)
{
    if (model == m_appModel)
        return;
    disconnect(m_tokenConnection);
    m_appModel = model;
    if (model)
        m_tokenConnection = connect(model, &AppModel::scrollTopTokenChanged, this,
                                    &HomeModel::scrollToTopRequested);
    emit appModelChanged();
}

void HomeModel::setTicker(Ticker *ticker)
{
    const bool running = m_ticker && m_ticker->isActive();
    delete m_ticker;
    m_ticker = ticker;
    if (!ticker)
        return;
    ticker->setParent(this);
    connect(ticker, &Ticker::tick, this, &HomeModel::advanceHero);
    if (running || m_shown)
        ticker->start();
}

void HomeModel::setShown(bool shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    emit shownChanged();
    if (shown) {
        // Every appearance reads again and restarts the carousel's clock.
        if (m_ticker)
            m_ticker->start();
        load();
    } else if (m_ticker) {
        m_ticker->stop();
    }
}

void HomeModel::signedInChanged()
{
    const bool now = m_api && m_api->signedIn();
    if (now == m_lastSignedIn)
        return;
    m_lastSignedIn = now;
    if (m_shown)
        load();
}

// ---- state ----------------------------------------------------------------------------

int HomeModel::shownIndex() const
{
    return std::min(m_index, std::max(0, m_heroes.count() - 1));
}

Item HomeModel::hero() const { return m_heroes.at(shownIndex()); }

QString HomeModel::heroKicker() const
{
    return m_index == 0 ? u8("FEATURED TONIGHT") : u8("ALSO ON BRINVALE");
}

QString HomeModel::heroSavedLabel() const
{
    return hero().saved ? u8("In My List") : u8("My List");
}

void HomeModel::setIndex(int index)
{
    if (index == m_index)
        return;
    m_index = index;
    emit indexChanged();
    emit heroChanged();
    heroZoomRestart();
}

void HomeModel::setLoading(bool loading)
{
    if (loading == m_loading)
        return;
    m_loading = loading;
    emit loadingChanged();
    emit skeletonChanged();
}

void HomeModel::setError(std::optional<QString> error)
{
    if (error == m_error)
        return;
    m_error = std::move(error);
    emit errorChanged();
}

void HomeModel::setPush(bool push)
{
    if (push == m_push)
        return;
    m_push = push;
    emit pushChanged();
}

void HomeModel::apply(HomeContent content)
{
    m_heroes.setItems(std::move(content.heroes));
    // Back to the first hero after every successful read, also when it was already there.
    if (m_index != 0) {
        setFadeDuration(0);
        m_index = 0;
        emit indexChanged();
        heroZoomRestart();
    }
    emit heroChanged();
    m_fotd = std::move(content.fotd);
    emit fotdChanged();
    m_rows.setRows(std::move(content.rows));
    emit skeletonChanged();
}

// ---- operations -----------------------------------------------------------------------

QCoro::Task<void> HomeModel::load()
{
    QPointer<HomeModel> self(this);
    setError(std::nullopt);
    if (!m_api) {
        setError(u8("The service is not available."));
        setLoading(false);
        emit loaded(false);
        co_return;
    }
    QPointer<Api> api = m_api;
    std::optional<J> data;
    std::optional<QString> failure;
    try {
        data = co_await api->get(u8("home"));
    } catch (const ApiError &e) {
        failure = e.message();
    } catch (const std::exception &e) {
        failure = QString::fromLocal8Bit(e.what());
    }
    if (!self)
        co_return;
    if (failure) {
        setError(failure);
        setLoading(false);
        emit loaded(false);
        co_return;
    }
    apply(compose(*data));
    setLoading(false);
    emit loaded(true);
}

void HomeModel::retry() { load(); }

void HomeModel::advanceHero()
{
    const int n = m_heroes.count();
    if (n < 2)
        return;
    setFadeDuration(700);
    setIndex((m_index + 1) % n);
}

void HomeModel::selectDot(int position)
{
    // The clock is not reset: the next tick keeps its regular time.
    if (position < 0)
        return;
    if (position != m_index)
        setFadeDuration(350);
    setIndex(position);
}

void HomeModel::zoomOn() { setPush(true); }

void HomeModel::heroZoomRestart()
{
    setPush(false);
    QPointer<HomeModel> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->zoomOn();
    });
}

void HomeModel::setFadeDuration(int ms)
{
    if (ms == m_fadeDuration)
        return;
    m_fadeDuration = ms;
    emit fadeDurationChanged();
}

QString HomeModel::fotdKickerFor(const QDate &date, const QLocale &locale)
{
    // The locale's long date, with short weekday and month names and without the year.
    QString pattern = locale.dateFormat(QLocale::LongFormat);
    pattern.replace(QLatin1String("dddd"), QLatin1String("ddd"));
    pattern.replace(QLatin1String("MMMM"), QLatin1String("MMM"));
    static const QRegularExpression year(QStringLiteral("[\\s,./-]*y+[\\s,./-]*"));
    const QRegularExpressionMatch m = year.match(pattern);
    if (m.hasMatch()) {
        const bool atEnd = m.capturedEnd() >= pattern.size();
        const bool atStart = m.capturedStart() == 0;
        pattern.replace(m.capturedStart(), m.capturedLength(),
                        atEnd || atStart ? QString() : QStringLiteral(" "));
    }
    return u8("FILM OF THE DAY · ") + locale.toString(date, pattern.trimmed()).toUpper();
}

QString HomeModel::fotdKicker() const
{
    return fotdKickerFor(QDate::currentDate(), QLocale::system());
}

void HomeModel::measureHeight(double pageHeight)
{
    const double h = heroHeightFor(pageHeight);
    if (h == m_heroHeight)
        return;
    m_heroHeight = h;
    emit heroHeightChanged();
}

void HomeModel::playItem(const Item &item)
{
    if (m_appModel)
        m_appModel->play(item.id, 0);
}

void HomeModel::openItem(const Item &item)
{
    if (m_appModel)
        m_appModel->openTitle(item);
}

void HomeModel::selectTab(int tab)
{
    if (m_appModel && tab >= 0)
        m_appModel->select(Tab(tab));
}

QCoro::Task<void> HomeModel::toggleSaved(Item item)
{
    QPointer<HomeModel> self(this);
    QPointer<AppModel> app = m_appModel;
    if (!app)
        co_return;
    const int position = shownIndex();
    const bool saved = co_await app->toggleSaved(item);
    if (!self || position >= self->m_heroes.count())
        co_return;
    QList<Item> heroes = self->m_heroes.items();
    if (heroes[position].saved == saved)
        co_return;
    heroes[position].saved = saved;
    self->m_heroes.setItems(std::move(heroes));
    emit self->heroChanged();
}
