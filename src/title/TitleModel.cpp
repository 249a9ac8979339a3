/*
 * Loads one title's page and answers for its texts and actions. Coming on screen, a new id while
 * on screen and retry() each run load(), which fetches the title, then a series' episodes, then
 * trailer and people when the answer marks them pending. The answer stays in m_data, from which
 * getters work out their texts on each call, while m_item holds the clipped item that play, save
 * and like use. m_pageRun ties a load to one showing of the page: leaving the screen or changing
 * the id on screen raises it, and a load that finds it changed stops.
 */
#include "TitleModel.h"

#include "ServiceKeys.h"
#include "TextUtil.h"

#include <QLocale>
#include <QTextBoundaryFinder>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <limits>

namespace {
Fields idFields(qint64 id)
{
    return {{QStringLiteral("id"), QString::number(id)}};
}

QString errorText(const std::exception &e)
{
    if (const auto *api = dynamic_cast<const ApiError *>(&e))
        return api->message();
    return QString::fromUtf8(e.what());
}

const QString kSep = QStringLiteral("   \u00B7   ");
}

TitleModel::TitleModel(QObject *parent) : TitleModel(nullptr, nullptr, 0, parent) {}

TitleModel::TitleModel(Api *api, AppModel *appModel, qint64 id, QObject *parent)
    : QObject(parent), m_api(api), m_appModel(appModel), m_id(id)
{
    m_schedule = [this](int ms, std::function<void()> fire) {
        // The timer is bound to this object, so it does not fire once the object is gone.
        QTimer::singleShot(ms, this, std::move(fire));
    };
}

void TitleModel::setApi(Api *api)
{
    if (m_api == api)
        return;
    m_api = api;
    emit apiChanged();
}

void TitleModel::setAppModel(AppModel *m)
{
    if (m_appModel == m)
        return;
    m_appModel = m;
    emit appModelChanged();
    // The id is the same, but hasPreview() and preview() look it up in the app model, so their
    // answers may have changed.
    emit titleIdChanged();
}

void TitleModel::setTitleId(qint64 id)
{
    if (m_id == id)
        return;
    m_id = id;
    emit titleIdChanged();
    // The page task is keyed on the id.
    if (m_onScreen) {
        // Raised before load(), so that a load still waiting for the old id drops its answer and
        // the new one takes the new number.
        ++m_pageRun;
        load();
    }
}

void TitleModel::setReduceMotion(bool on)
{
    if (m_reduceMotion == on)
        return;
    m_reduceMotion = on;
    emit reduceMotionChanged();
}

bool TitleModel::hasPreview() const
{
    return m_appModel && m_appModel->hasPreview(m_id);
}

Item TitleModel::preview() const
{
    return m_appModel ? m_appModel->preview(m_id) : Item();
}

QString TitleModel::serviceHost() const
{
    return m_api ? m_api->host() : QString();
}

void TitleModel::setError(std::optional<QString> e)
{
    if (m_error == e)
        return;
    m_error = std::move(e);
    emit errorChanged();
}

// ---- loading ---------------------------------------------------------------------------

void TitleModel::setOnScreen(bool onScreen)
{
    if (m_onScreen == onScreen)
        return;
    m_onScreen = onScreen;
    // Leaving counts as well: a load under way ends at its next check instead of filling a page
    // that is not shown.
    ++m_pageRun;
    if (onScreen) {
        load();
    } else {
        m_trailer.send(QStringLiteral("cmd('pauseVideo')"));
    }
}

void TitleModel::retry()
{
    load();
}

QCoro::Task<void> TitleModel::load()
{
    QPointer<TitleModel> self(this);
    // The object may be destroyed during the wait, hence the QPointer. runLoad() also returns
    // after a failed or dropped load, so loadFinished tells the end, not success.
    co_await runLoad();
    if (self)
        emit self->loadFinished();
}

QCoro::Task<void> TitleModel::runLoad()
{
    QPointer<TitleModel> self(this);
    const int run = m_pageRun;
    // To be asked after each wait and before a member is touched: true when the object is
    // destroyed, the run is over or the api was taken away. self is tested first, as the rest
    // reads through it.
    auto gone = [&] { return !self || self->m_pageRun != run || !self->m_api; };

    setError(std::nullopt);
    if (!m_api)
        co_return;
    const qint64 id = m_id;
    J a;
    try {
        a = co_await m_api->get(QStringLiteral("title"), idFields(id));
    } catch (const std::exception &e) {
        const QString message = errorText(e);
        if (!gone())
            self->setError(message);
        co_return;
    }
    if (gone())
        co_return;

    // Set before the signals, because kicker(), highlights(), playLabel() and reviews() read it
    // when the page asks again.
    m_data = a;
    Item item = Item::from(a);
    item.name = TextUtil::clip(item.name, nameChars);
    item.genres = TextUtil::clip(item.genres, nameChars);
    item.year = TextUtil::clip(item.year, nameChars);
    item.runtime = TextUtil::clip(item.runtime, nameChars);
    item.description = TextUtil::clip(item.description, descriptionChars);
    item.liked = a["likes"]["mine"].toInt() == 1;
    m_item = item;
    m_similar.setItems(Item::list(a["similar"]));
    emit itemChanged();
    applyCredits(a);

    if (item.type == QLatin1String(ServiceKeys::seriesType)) {
        QList<qint64> seasons;
        for (const J &s : a["seasons"].array()) {
            const qint64 n = s.toInt();
            if (n > 0)
                seasons.append(n);
        }
        m_seasons = seasons;
        m_seasonChips.setSeasons(seasons);
        emit seasonsChanged();
        const J resume = a["resume"];
        // The season to open: the one being resumed, else the first listed, else 0. With seasons
        // 1, 2, 3 and a resume in season 2 it is 2.
        qint64 start = 0;
        if (resume.isObject() && resume["season"].toInt() > 0)
            start = resume["season"].toInt();
        else if (!seasons.isEmpty())
            start = seasons.first();
        if (m_season != start) {
            m_season = start;
            emit seasonChanged();
        }
        if (!seasons.isEmpty()) {
            // Waited for, so the trailer and people requests of a series start after its episodes
            // have answered or failed.
            co_await loadEpisodes();
            if (gone())
                co_return;
        }
    }

    setTrailer(a["trailer"].string());

    // Both follow-up requests fail silently: the page already has its content, and a failed
    // trailer request must not keep people from loading.
    if (a["trailer_pending"].toBool()) {
        try {
            const J t = co_await m_api->get(QStringLiteral("trailer"), idFields(id));
            if (gone())
                co_return;
            setTrailer(t["trailer"].string());
        } catch (const std::exception &) {
            if (gone())
                co_return;
        }
    }
    if (a["people_pending"].toBool()) {
        try {
            const J p = co_await m_api->get(QStringLiteral("people"), idFields(id));
            if (gone())
                co_return;
            applyCredits(p);
        } catch (const std::exception &) {
        }
    }
}

QCoro::Task<void> TitleModel::loadEpisodes()
{
    QPointer<TitleModel> self(this);
    // Raised before the wait and lowered after the rows are set; with no api or a failed request
    // the list becomes empty and the flag still comes down.
    m_episodesLoading = true;
    emit episodesLoadingChanged();
    QList<Episode> list;
    if (m_api) {
        try {
            Fields fields = idFields(m_id);
            fields.insert(QStringLiteral("season"), QString::number(m_season));
            const J answer = co_await m_api->get(QStringLiteral("episodes"), fields);
            if (!self)
                co_return;
            for (const J &e : answer["items"].array()) {
                list.append(Episode::from(e));
                list.last().name = TextUtil::clip(list.last().name, nameChars);
            }
        } catch (const std::exception &) {
            if (!self)
                co_return;
        }
    }
    m_episodes.setEpisodes(list);
    m_episodesLoading = false;
    emit episodesLoadingChanged();
}

void TitleModel::applyCredits(const J &json)
{
    const QList<J> cast = json["cast"].array();
    const QList<J> crew = json["crew"].array();
    // Nothing to show leaves the credits as they are, so an empty answer does not wipe an earlier
    // one.
    if (cast.isEmpty() && crew.isEmpty())
        return;

    QStringList names;
    for (const J &c : cast) {
        // Blank names go before the cut to four, so they take no place in the Starring line.
        const QString n = TextUtil::clip(TextUtil::trimBlanks(c["name"].string()), nameChars);
        if (!n.isEmpty())
            names.append(n);
    }
    QStringList lines;
    if (!names.isEmpty())
        lines.append(QStringLiteral("Starring: ") + names.mid(0, 4).join(QStringLiteral(", ")));
    for (const QString &job : {QStringLiteral("Director"), QStringLiteral("Creator")}) {
        QStringList matched;
        for (const J &c : crew) {
            if (c["job"].string() == job)
                matched.append(TextUtil::clip(c["name"].string(), nameChars));
        }
        if (matched.isEmpty())
            continue;
        // The plural follows all matches, the names stop at three: five directors give "Directors:
        // " and three names.
        lines.append(job + (matched.size() > 1 ? QStringLiteral("s") : QString()) + QStringLiteral(": ")
                     + matched.mid(0, 3).join(QStringLiteral(", ")));
    }
    m_credits = lines;
    emit creditsChanged();

    auto person = [](const J &c, const char *roleKey, bool crew) {
        return Person{QUuid::createUuid(), TextUtil::clip(c["name"].string(), nameChars),
                      TextUtil::clip(c[roleKey].string(), nameChars), c["photo"].string(), crew};
    };
    QList<Person> people;
    for (const J &c : cast.mid(0, 20))
        people.append(person(c, "role", false));
    for (const J &c : crew.mid(0, 8))
        people.append(person(c, "job", true));
    // Blank names go after the cuts here, so the row holds at most 28 people and may hold fewer.
    people.erase(std::remove_if(people.begin(), people.end(),
                                [](const Person &p) { return TextUtil::trimBlanks(p.name).isEmpty(); }),
                 people.end());
    m_people.setPeople(people);
}

int TitleModel::graphemeCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    // Each boundary closes one visible character, so a letter with a combining accent counts once;
    // an empty text gives 0.
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

void TitleModel::setTrailer(const QString &key)
{
    // An absent or empty key fails the count, so it never clears the key already set.
    if (graphemeCount(key) != 11 || key == m_trailerKey)
        return;
    m_trailerKey = key;
    emit trailerKeyChanged();
    if (m_reduceMotion)
        return;
    QPointer<TitleModel> self(this);
    // The flag is tested when the timer fires, not here: a second key can schedule a second timer,
    // and only the first to fire starts the trailer. With reduced motion none is scheduled.
    m_schedule(trailerDelayMs, [self] {
        if (!self || self->m_trailerStarted)
            return;
        self->m_trailerStarted = true;
        emit self->trailerStartedChanged();
    });
}

// ---- texts -----------------------------------------------------------------------------

bool TitleModel::isSeries() const
{
    return m_item && m_item->type == QLatin1String(ServiceKeys::seriesType);
}

QString TitleModel::kicker() const
{
    if (!isSeries())
        return QStringLiteral("MOVIE");
    const qint64 count = m_data["episode_count"].toInt();
    return count >= 1 ? QStringLiteral("TV SERIES \u00B7 %1 EPISODES").arg(count) : QStringLiteral("TV SERIES");
}

QString TitleModel::metaText() const
{
    if (!m_item)
        return {};
    QStringList parts;
    if (m_item->rating) {
        QString r = Item::ratingText(*m_item->rating);
        if (m_item->ratingCount >= 1)
            r += QStringLiteral("  (") + QLocale().toString(m_item->ratingCount) + QStringLiteral(" votes)");
        parts.append(r);
    }
    for (const QString &p : {m_item->year, m_item->runtime, TextUtil::clip(m_data["language"].string(), nameChars)}) {
        if (!p.isEmpty())
            parts.append(p);
    }
    return parts.join(kSep);
}

QString TitleModel::highlights() const
{
    QStringList parts;
    const J likes = m_data["likes"];
    const qint64 up = likes["up"].toInt(), down = likes["down"].toInt();
    qint64 total = 0;
    // Added without overflow: a sum past the range counts as above 0 when either is.
    if (__builtin_add_overflow(up, down, &total))
        total = up > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    // total only decides whether there are votes: without one the percentage is left out rather
    // than shown as 0.
    if (total > 0)
        parts.append(QString::number(likes["percent"].toInt()) + likedWording());
    const qint64 fresh = m_data["new_episodes"].toInt();
    if (fresh > 0)
        parts.append(QStringLiteral("%1 new episodes").arg(fresh));
    if (m_data["is_new"].toBool())
        parts.append(QStringLiteral("New on Brinvale"));
    return parts.join(kSep);
}

QString TitleModel::descriptionText() const
{
    const QString d = m_item ? m_item->description : QString();
    return d.isEmpty() ? QStringLiteral("No description available.") : d;
}

QString TitleModel::playLabel() const
{
    const J r = m_data["resume"];
    // Less than 2 seconds in, or finished, reads as a fresh start: position 1 gives "Play", while
    // position 90 in season 2, episode 5 gives "Resume S2 · E5".
    if (!r.isObject() || r["position_seconds"].toInt() < 2 || r["finished"].toBool())
        return QStringLiteral("Play");
    if (isSeries()) {
        const qint64 season = r["season"].toInt();
        if (season < 1)
            return QStringLiteral("Resume");
        return QStringLiteral("Resume S%1 \u00B7 E%2").arg(season).arg(r["episode"].toInt());
    }
    return QStringLiteral("Resume");
}

qint64 TitleModel::playEpisode() const
{
    const J r = m_data["resume"];
    // 0 when there is nothing to resume, and play() passes that on as the episode.
    return r.isObject() ? r["episode_id"].toInt() : 0;
}

QVariantMap TitleModel::creditSplit(const QString &line)
{
    // Only the first colon splits, and the rest keeps its leading space: "Director: A" gives
    // "Director" and " A".
    const qsizetype colon = line.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return {{QStringLiteral("label"), line}, {QStringLiteral("rest"), QString()}};
    QString label = line.left(colon);
    QString rest = line.mid(colon + 1);
    if (label.isEmpty()) {
        // Empty pieces are dropped: what follows becomes the label.
        label = rest;
        rest.clear();
    }
    return {{QStringLiteral("label"), label}, {QStringLiteral("rest"), rest}};
}

QVariantList TitleModel::creditParts() const
{
    QVariantList out;
    for (const QString &line : m_credits)
        out.append(creditSplit(line));
    return out;
}

QVariantList TitleModel::seasonList() const
{
    QVariantList out;
    for (qint64 s : m_seasons)
        out.append(s);
    return out;
}

QVariantList TitleModel::reviews() const
{
    QVariantList out;
    const QList<J> all = m_data["reviews"].array();
    // The page gets the first ten; hasReviews() looks at the whole list.
    for (const J &r : all.mid(0, 10)) {
        // A number shows as its decimal text (8 or 8.5); a text stays as sent.
        QString rating = r["rating"].string();
        if (r["rating"].raw().isDouble())
            rating = QString::number(r["rating"].raw().toDouble(), 'g', 15);
        out.append(QVariantMap{{QStringLiteral("name"), TextUtil::clip(r["name"].string(), nameChars)},
                               {QStringLiteral("rating"), TextUtil::clip(rating, nameChars)},
                               {QStringLiteral("body"), TextUtil::clip(r["body"].string(), reviewChars)}});
    }
    return out;
}

bool TitleModel::hasReviews() const
{
    return !m_data["reviews"].array().isEmpty();
}

double TitleModel::headerHeightFor(double pageHeight)
{
    // 86% of the page, held between 620 and 1100: 800 gives 688, 600 gives 620 and 1400 gives
    // 1100.
    return std::min(std::max(pageHeight * 0.86, 620.0), 1100.0);
}

void TitleModel::updateHeaderHeight(double pageHeight)
{
    const double h = headerHeightFor(pageHeight);
    // qFuzzyCompare() is unreliable near 0, but h is at least 620, so an m_headerHeight of 0
    // simply counts as different.
    if (qFuzzyCompare(h, m_headerHeight))
        return;
    m_headerHeight = h;
    emit headerHeightChanged();
}

// ---- actions ---------------------------------------------------------------------------

void TitleModel::play()
{
    if (m_appModel && m_item)
        m_appModel->play(m_item->id, playEpisode());
}

void TitleModel::playEpisodeId(qint64 episodeId)
{
    if (m_appModel)
        m_appModel->play(m_id, episodeId);
}

void TitleModel::toggleSaved()
{
    toggle(true);
}

void TitleModel::toggleLiked()
{
    toggle(false);
}

QCoro::Task<void> TitleModel::toggle(bool saved)
{
    if (!m_item || !m_appModel)
        co_return;
    QPointer<TitleModel> self(this);
    // Copied, with the app model's pointer, because this object may be gone before the answer
    // comes. The flag then takes the value the app model returns; nothing is flipped ahead of it.
    const Item shown = *m_item;
    AppModel *app = m_appModel;
    const bool value = saved ? co_await app->toggleSaved(shown) : co_await app->toggleLiked(shown);
    if (self)
        self->setItemFlag(saved, value);
}

void TitleModel::setItemFlag(bool saved, bool value)
{
    if (!m_item)
        return;
    bool &flag = saved ? m_item->saved : m_item->liked;
    if (flag == value)
        return;
    flag = value;
    emit itemChanged();
}

void TitleModel::openTrailer()
{
    // Sent even when the trailer is open already; closeTrailer() sends playVideo only after a real
    // change.
    m_trailer.send(QStringLiteral("cmd('pauseVideo')"));
    if (!m_showTrailer) {
        m_showTrailer = true;
        emit showTrailerChanged();
    }
}

void TitleModel::closeTrailer()
{
    if (!m_showTrailer)
        return;
    m_showTrailer = false;
    emit showTrailerChanged();
    m_trailer.send(QStringLiteral("cmd('playVideo')"));
}

void TitleModel::goBack()
{
    if (m_appModel && m_appModel->path()->count() > 0)
        m_appModel->goBack();
}

void TitleModel::copyLink()
{
    if (m_appModel && m_item)
        m_appModel->copyLink(*m_item);
}

void TitleModel::selectSeason(qint64 season)
{
    if (m_season != season) {
        m_season = season;
        emit seasonChanged();
    }
    // Runs even for the season already chosen, so choosing it again asks for the episodes once
    // more. The task is not waited for.
    loadEpisodes();
}
