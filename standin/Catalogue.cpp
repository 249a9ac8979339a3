/*
 * Turns the JSON data file into lookup tables and then answers from them. Titles sit in a list in
 * file order with a hash from id to position; episodes sit in one hash for all titles, and a title
 * holds just their ids, which episodesOf() resolves again. load() adds to what is there without
 * clearing it, so it belongs on a fresh object, once, before any lookup. The pointers returned
 * point into these containers and hold for as long as the catalogue is neither loaded again nor
 * destroyed.
 */
#include "Catalogue.h"

#include "ServiceKeys.h"

#include <QFile>
#include <QJsonDocument>

bool TitleInfo::isSeries() const { return type == QLatin1String(ServiceKeys::seriesType); }

// Cast and crew entries differ in one member name, so partKey says where the text is read from:
// "role" or "job".
static QList<Credit> credits(const QJsonArray &a, const char *partKey)
{
    QList<Credit> out;
    for (const auto &v : a) {
        const QJsonObject o = v.toObject();
        out.append({o.value("person").toInt(), o.value(QLatin1String(partKey)).toString()});
    }
    return out;
}

bool Catalogue::load(const QString &file, QString *error)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1").arg(file);
        return false;
    }
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &pe);
    // A parse failure gives a null document, which is not an object either, so one test covers
    // broken JSON and a wrong top level.
    if (!doc.isObject()) {
        *error = QStringLiteral("%1: %2").arg(file, pe.errorString());
        return false;
    }
    const QJsonObject root = doc.object();
    m_registration = root.value("registration").toBool(true);
    // A missing size gives 24; 0 or a negative one is raised to 1, so a page holds at least one
    // title.
    m_pageSize = qMax(1, root.value("page_size").toInt(24));
    m_home = root.value("home").toObject();
    m_users = root.value("users").toArray();
    for (const auto &v : root.value("people").toArray()) {
        const QJsonObject p = v.toObject();
        m_people.insert(p.value("id").toInt(), p.value("name").toString());
    }
    for (const auto &v : root.value("titles").toArray()) {
        const QJsonObject o = v.toObject();
        TitleInfo t;
        t.id = o.value("id").toInteger();
        t.name = o.value("title").toString();
        t.type = o.value("type").toString(QLatin1String(ServiceKeys::movieType));
        t.description = o.value("description").toString();
        for (const auto &g : o.value("genres").toArray())
            t.genres.append(g.toString());
        t.year = o.value("year").toInt();
        // Left unset when the file has null, text or nothing, which keeps an unrated title apart
        // from one rated 0.
        if (o.value("rating").isDouble())
            t.rating = o.value("rating").toDouble();
        t.ratingCount = o.value("rating_count").toInteger();
        t.isNew = o.value("is_new").toBool();
        t.language = o.value("language").toString();
        t.runtime = o.value("runtime").toString();
        t.added = o.value("added").toInteger();
        t.popularity = o.value("popularity").toInteger();
        t.trailer = o.value("trailer").toString();
        t.trailerPending = o.value("trailer_pending").toBool();
        t.peoplePending = o.value("people_pending").toBool();
        t.cast = credits(o.value("cast").toArray(), "role");
        t.crew = credits(o.value("crew").toArray(), "job");
        t.reviews = o.value("reviews").toArray();
        t.likesUp = o.value("likes").toObject().value("up").toInt();
        t.likesDown = o.value("likes").toObject().value("down").toInt();
        for (const auto &s : o.value("similar").toArray())
            t.similar.append(s.toInteger());
        t.sources = o.value("sources").toArray();
        t.duration = o.value("duration_seconds").toInteger();
        t.newEpisodes = o.value("new_episodes").toInt();
        for (const auto &sv : o.value("seasons").toArray()) {
            const QJsonObject so = sv.toObject();
            const int season = so.value("season").toInt();
            t.seasons.append(season);
            for (const auto &ev : so.value("episodes").toArray()) {
                const QJsonObject eo = ev.toObject();
                EpisodeInfo e;
                e.id = eo.value("id").toInteger();
                // Title and season come from the enclosing objects, so an episode found by its id
                // alone still leads back to both.
                e.titleId = t.id;
                e.season = season;
                e.number = eo.value("episode").toInt();
                e.name = eo.value("name").toString();
                e.duration = eo.value("duration_seconds").toInteger();
                // The hash spans all titles, so episode ids must be unique in the whole file: a
                // repeated one replaces the earlier entry.
                m_episodes.insert(e.id, e);
                t.episodes.append(e.id);
            }
        }
        // A missing id reads as 0 and is refused here too. By now people, episodes and earlier
        // titles are already stored, so after a false return the object is partly filled and
        // should be dropped.
        if (t.id <= 0 || m_titleIndex.contains(t.id)) {
            *error = QStringLiteral("%1: bad or repeated title id %2").arg(file).arg(t.id);
            return false;
        }
        // Must come before the append: the size at this moment is the position the title is about
        // to take, 0 for the first one.
        m_titleIndex.insert(t.id, m_titles.size());
        m_titles.append(t);
    }
    return true;
}

const TitleInfo *Catalogue::title(qint64 id) const
{
    const auto it = m_titleIndex.constFind(id);
    // The index holds positions rather than pointers because the list may move its elements as it
    // grows during load().
    return it == m_titleIndex.cend() ? nullptr : &m_titles[*it];
}

const EpisodeInfo *Catalogue::episode(qint64 id) const
{
    const auto it = m_episodes.constFind(id);
    return it == m_episodes.cend() ? nullptr : &*it;
}

QList<const EpisodeInfo *> Catalogue::episodesOf(qint64 titleId, int season) const
{
    QList<const EpisodeInfo *> out;
    // An unknown title and a season without episodes both give an empty list. The order is that of
    // the title's own id list, since the hash has none.
    if (const TitleInfo *t = title(titleId)) {
        for (qint64 id : t->episodes) {
            const EpisodeInfo *e = episode(id);
            if (e && e->season == season)
                out.append(e);
        }
    }
    return out;
}
