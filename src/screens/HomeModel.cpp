/*
 * Turns the home screen's single read into the page's parts: load() fetches the data, compose()
 * builds heroes, film of the day and rows from it, and apply() publishes them through signals and
 * two list models. Showing the page starts that read together with the timers for the hero
 * carousel and the next midnight; hiding it stops both timers. A move to another hero goes through
 * setIndex or apply, which restart the zoom and schedule naming the hero to come. The fade
 * duration must be set before that, because the wait is counted from it.
 */
#include "HomeModel.h"

#include "Api.h"
#include "AppModel.h"
#include "ScreenRead.h"
#include "ServiceKeys.h"

#include <QTimer>
#include <algorithm>
#include <memory>

#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

namespace {
QString u8(const char *s) { return QString::fromUtf8(s); }
}

HomeModel::HomeModel(QObject *parent)
    : QObject(parent), m_now([] { return QDateTime::currentDateTime(); }), m_heroes(this), m_rows(this)
{
    m_carousel.setRepeating(true);
    connect(&m_carousel, &ScreenTimer::timeout, this, &HomeModel::advanceHero);
    connect(&m_midnight, &ScreenTimer::timeout, this, &HomeModel::refreshDate);
    connect(&m_ahead, &ScreenTimer::timeout, this, &HomeModel::nameAhead);
    connect(this, &HomeModel::fotdChanged, this, &HomeModel::refreshDate);
    refreshDate();
}

HomeModel::~HomeModel() = default;

// ---- composition -----------------------------------------------------------------------

QList<HomeRow> HomeModel::composeRows(const J &d)
{
    // The order of the add() calls is the order on the page, and a list without items gets no row,
    // so no title stands above nothing.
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
    // With activity data "top10" is titled "Top 10 this week" and "top" follows as "Top rated".
    // Without it "top10" already bears that title, so a second row of the same name is left out.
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

// Only the comma is replaced, so the space after it stays: genres "Drama, Crime" with year 2019
// and no rating give "Drama • Crime   •   2019". Empty parts are skipped along with their
// separator.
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

// Takes 82 percent of the page, held within 520 to 1100: a page of 1000 gives 820, one of 600
// would give 492 and gets 520, one of 1400 would give 1148 and gets 1100.
double HomeModel::heroHeightFor(double pageHeight)
{
    return std::min(std::max(pageHeight * 0.82, 520.0), 1100.0);
}

// ---- wiring ---------------------------------------------------------------------------

void HomeModel::setApi(Api *api)
{
    if (api == m_api)
        return;
    m_api = api;
    // The callback reads again only while the page is shown; a hidden page needs no read, as
    // setShown(true) starts one itself.
    m_signIn.follow(api, this, [this] {
        if (m_shown)
            load();
    });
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

void HomeModel::setClock(std::function<QDateTime()> now)
{
    m_now = std::move(now);
    refreshDate();
}

void HomeModel::refreshDate()
{
    const QDateTime now = m_now();
    const QString kicker = fotdKickerFor(now.date(), QLocale::system());
    if (m_shown) {
        // A second past midnight, so the new day has begun when it fires.
        const QDateTime next(now.date().addDays(1), QTime(0, 0));
        // At 23:59:30 this is 30 seconds plus one, 31000 ms. The clamp holds the wait between one
        // second and 25 hours, so it cannot be negative and fits an int. When the timer fires,
        // refreshDate runs again and sets the wait for the following midnight.
        m_midnight.setInterval(int(std::clamp<qint64>(now.msecsTo(next) + 1000, 1000, 25 * 3600 * 1000)));
        m_midnight.start();
    } else {
        m_midnight.stop();
    }
    if (kicker == m_fotdKicker)
        return;
    m_fotdKicker = kicker;
    emit fotdKickerChanged();
}

void HomeModel::setShown(bool shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    emit shownChanged();
    refreshDate();
    if (shown) {
        // Every appearance reads again and restarts the carousel's clock.
        m_carousel.start();
        load();
    } else {
        m_carousel.stop();
    }
}

// ---- state ----------------------------------------------------------------------------

int HomeModel::shownIndex() const
{
    // An index past the end is held to the last hero: 4 with three heroes gives 2. An empty list
    // gives 0.
    return std::min(m_index, std::max(0, m_heroes.count() - 1));
}

Item HomeModel::hero() const { return m_heroes.at(shownIndex()); }

QString HomeModel::heroKicker() const { return kickerAt(m_index); }

QString HomeModel::kickerAt(int index)
{
    return index == 0 ? u8("FEATURED TONIGHT") : u8("ALSO ON BRINVALE");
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
    scheduleAhead();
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
        // A fade of 0 makes the return to the first hero a jump. Setting m_index directly leaves
        // heroChanged to the one emit below, which is needed even at index 0, where the title may
        // be new.
        setFadeDuration(0);
        m_index = 0;
        emit indexChanged();
        heroZoomRestart();
    }
    emit heroChanged();
    // A new answer may bring other heroes: the next one is named afresh.
    if (m_aheadIndex != -1) {
        m_aheadIndex = -1;
        emit aheadIndexChanged();
    }
    scheduleAhead();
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
    const ScreenRead read = co_await readScreen(*m_api, u8("home"));
    if (!self)
        co_return;
    // read.data is dereferenced only past this check. A failed read does not reach apply(), so the
    // heroes and rows of an earlier one stay.
    if (read.failure) {
        setError(read.failure);
        setLoading(false);
        emit loaded(false);
        co_return;
    }
    apply(compose(*read.data));
    setLoading(false);
    emit loaded(true);
}

void HomeModel::retry() { load(); }

void HomeModel::advanceHero()
{
    // Fewer than two heroes leave nothing to move to, and the test also keeps % n from dividing by
    // zero. With three heroes, index 2 goes to (2 + 1) % 3 = 0.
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

// The push goes off now and on again in a later turn of the event loop, so listeners see a change
// even if it was already on. After two restarts in one turn the second zoomOn finds the push on
// and emits nothing.
void HomeModel::heroZoomRestart()
{
    setPush(false);
    QPointer<HomeModel> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->zoomOn();
    });
}

void HomeModel::scheduleAhead()
{
    // The one named stays until then: made ready now, the next one's texture would be made in
    // the frames of the cross-fade it is meant to keep light.
    m_ahead.setInterval(m_fadeDuration + aheadDelayMs);
    m_ahead.start();
}

void HomeModel::nameAhead()
{
    const int n = m_heroes.count();
    // With three heroes and the last one shown this gives (2 + 1) % 3 = 0; with one hero or none
    // it is -1, meaning no hero is ahead.
    const int ahead = n >= 2 ? (shownIndex() + 1) % n : -1;
    if (ahead == m_aheadIndex)
        return;
    m_aheadIndex = ahead;
    emit aheadIndexChanged();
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
    // The locale's own pattern for these three fields (ICU's pattern generator), so its order,
    // separators and words come with them and nothing of the year does.
    const QString prefix = u8("FILM OF THE DAY · ");
    // ICU calls do nothing once status holds a failure, so a language tag it rejects carries
    // through to the check below and ends in the Qt fallback at the bottom.
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale where = icu::Locale::forLanguageTag(locale.bcp47Name().toStdString(), status);
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(where, status));
    if (U_SUCCESS(status) && generator) {
        const icu::UnicodeString pattern =
            generator->getBestPattern(icu::UnicodeString(u"EEEdMMM"), status);
        icu::SimpleDateFormat format(pattern, where, status);
        if (U_SUCCESS(status)) {
            // The date alone, at noon UTC in a UTC calendar: no time zone can move its day.
            format.adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString(u"UTC")));
            const QDateTime noon(date, QTime(12, 0), Qt::UTC);
            icu::UnicodeString out;
            format.format(UDate(noon.toMSecsSinceEpoch()), out);
            // QChar and ICU's buffer both hold UTF-16 units, so the cast needs no conversion; the
            // length is passed because the buffer need not end in a zero. In US English a Saturday
            // on 7 March gives "FILM OF THE DAY · SAT, MAR 7".
            return prefix + locale.toUpper(QString(reinterpret_cast<const QChar *>(out.getBuffer()),
                                                   out.length()));
        }
    }
    return prefix + locale.toUpper(locale.toString(date, QStringLiteral("ddd d MMM")));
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
    // item is taken by value, so the coroutine holds its own copy while it waits; a reference
    // could dangle by then.
    QPointer<HomeModel> self(this);
    QPointer<AppModel> app = m_appModel;
    if (!app)
        co_return;
    const int position = shownIndex();
    const bool saved = co_await app->toggleSaved(item);
    // During the wait this object may have gone or a new read may have brought fewer heroes, so
    // both are tested before the index is used.
    if (!self || position >= self->m_heroes.count())
        co_return;
    QList<Item> heroes = self->m_heroes.items();
    if (heroes[position].saved == saved)
        co_return;
    heroes[position].saved = saved;
    self->m_heroes.setItems(std::move(heroes));
    emit self->heroChanged();
}
