/*
 * Turns JSON entries into Item and Episode values and derives from their fields the short texts a
 * view prints. Item::list hands the array's elements to Item::from, which walks an entry's members
 * once, maps each key through fieldOf and stores the value in a switch. The label methods compute
 * their text on each call and keep nothing, so a changed field shows in the next text. They build
 * on one another: progressLabel falls back to subtitle, and metaLine gathers the rating, kind and
 * genre texts through joinNonEmpty.
 */
#include "Item.h"

#include "ServiceKeys.h"
#include "TextUtil.h"

#include <QJsonObject>

namespace {

// An empty part leaves no separator behind: "2019", "" and "Movie" joined by " · " give "2019 ·
// Movie". If all parts are empty, so is the result.
QString joinNonEmpty(const QStringList &parts, const QString &sep)
{
    QStringList kept;
    for (const QString &p : parts)
        if (!p.isEmpty())
            kept.append(p);
    return kept.join(sep);
}

} // namespace

namespace {

// A new field needs three matching edits: a value here, a row in fieldOf's table and a case in
// Item::from. None stands for keys the model ignores.
enum class Field { None, Id, Name, Type, Description, Poster, Backdrop, Genres, Year, Runtime,
                   Rating, RatingCount, IsNew, EpisodeId, Season, Episode, Position, Duration,
                   Hidden, Saved, Liked };

Field fieldOf(const QString &key)
{
    // Built once, on the first call. The rows point at the key texts without copying them, so
    // those texts must live as long as the program. Matching is case-sensitive.
    static const std::pair<QLatin1String, Field> fields[] = {
        {QLatin1String("id"), Field::Id},
        {QLatin1String(ServiceKeys::titleKey), Field::Name},
        {QLatin1String("type"), Field::Type},
        {QLatin1String("description"), Field::Description},
        {QLatin1String("poster"), Field::Poster},
        {QLatin1String("backdrop"), Field::Backdrop},
        {QLatin1String("genres"), Field::Genres},
        {QLatin1String("year"), Field::Year},
        {QLatin1String("runtime"), Field::Runtime},
        {QLatin1String("rating"), Field::Rating},
        {QLatin1String("rating_count"), Field::RatingCount},
        {QLatin1String("is_new"), Field::IsNew},
        {QLatin1String("episode_id"), Field::EpisodeId},
        {QLatin1String("season"), Field::Season},
        {QLatin1String("episode"), Field::Episode},
        {QLatin1String("position_seconds"), Field::Position},
        {QLatin1String("duration_seconds"), Field::Duration},
        {QLatin1String("hidden"), Field::Hidden},
        {QLatin1String(ServiceKeys::watchlistKey), Field::Saved},
        {QLatin1String("liked"), Field::Liked},
    };
    for (const auto &[name, field] : fields)
        if (key == name)
            return field;
    return Field::None;
}

} // namespace

Item Item::from(const J &entry)
{
    Item i;
    // Cleared so that an entry without a type takes the same fallback after the loop as one with
    // an empty type, instead of keeping the member's own default.
    i.type.clear();
    // One walk over the entry's members: looking every key up by name is the hot path of
    // every list answer.
    const QJsonObject o = entry.isObject() ? entry.raw().toObject() : QJsonObject();
    for (auto it = o.constBegin(); it != o.constEnd(); ++it) {
        const J v(it.value());
        switch (fieldOf(it.key())) {
        case Field::None: break;
        case Field::Id: i.id = v.toInt(); break;
        case Field::Name: i.name = v.string(); break;
        case Field::Type: i.type = v.string(); break;
        case Field::Description: i.description = v.string(); break;
        case Field::Poster: i.poster = v.string(); break;
        case Field::Backdrop: i.backdrop = v.string(); break;
        case Field::Genres: i.genres = v.string(); break;
        case Field::Year: i.year = v.string(); break;
        case Field::Runtime: i.runtime = v.string(); break;
        case Field::Rating: i.rating = v.toDouble(); break;
        case Field::RatingCount: i.ratingCount = v.toInt(); break;
        case Field::IsNew: i.isNew = v.toBool(); break;
        case Field::EpisodeId: i.episodeId = v.toInt(); break;
        case Field::Season: i.season = v.toInt(); break;
        case Field::Episode: i.episodeNumber = v.toInt(); break;
        case Field::Position:
            // Position 0 is ambiguous by itself, so hasProgress records whether a non-null
            // position was sent at all.
            i.position = v.toInt();
            i.hasProgress = !v.isNull();
            break;
        case Field::Duration: i.duration = v.toInt(); break;
        case Field::Hidden: i.hidden = v.toBool(); break;
        case Field::Saved: i.saved = v.toBool(); break;
        case Field::Liked: i.liked = v.toBool(); break;
        }
    }
    if (i.type.isEmpty())
        i.type = QString::fromLatin1(ServiceKeys::movieType);
    return i;
}

QList<Item> Item::list(const J &a)
{
    QList<Item> out;
    for (const J &e : a.array()) {
        Item i = from(e);
        // An element that is not an object gives from() no members to read, so it comes back with
        // id 0 and is dropped here.
        if (i.id > 0)
            out.append(std::move(i));
    }
    return out;
}

bool Item::isSeries() const { return type == QLatin1String(ServiceKeys::seriesType); }

QString Item::kindWord() const
{
    return isSeries() ? QStringLiteral("Series") : QStringLiteral("Movie");
}

QString Item::primaryGenre() const
{
    const QStringList pieces = genres.split(QLatin1Char(','), Qt::SkipEmptyParts);
    return pieces.isEmpty() ? QString() : TextUtil::trimBlanks(pieces.first());
}

QStringList Item::genreList() const
{
    QStringList out;
    for (const QString &p : genres.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString t = TextUtil::trimBlanks(p);
        // SkipEmptyParts drops only zero-length pieces; one made of blanks, as in "Drama, ,Crime",
        // becomes empty only after trimming.
        if (!t.isEmpty())
            out.append(t);
    }
    return out;
}

QString Item::ratingText(double rating)
{
    // With a single decimal, ".0" can only stand at the end, so remove() cannot hit other digits:
    // 8.0 gives "★ 8", 7.46 gives "★ 7.5" and 9.96 rounds up to "★ 10".
    return QStringLiteral("★ ") + QString::asprintf("%.1f", rating).remove(QLatin1String(".0"));
}

QString Item::metaLine() const
{
    // Only the kind word is sure to be there; a missing rating is passed as an empty string so
    // that it drops out with its separator.
    return joinNonEmpty({rating ? ratingText(*rating) : QString(), year, kindWord(), primaryGenre(), runtime},
                        QStringLiteral("   ·   "));
}

QString Item::subtitle() const
{
    return joinNonEmpty({year, kindWord()}, QStringLiteral(" · "));
}

QString Item::episodeLabel() const
{
    if (season < 1)
        return {};
    return QStringLiteral("S%1 · E%2").arg(season).arg(episodeNumber);
}

QString Item::progressLabel() const
{
    const qint64 p = position, d = duration;
    if (!hasProgress)
        return subtitle();
    // Without a known length only the time played can be told: 45 s divides to 0 and is raised to
    // 1 min, 150 s gives 2 min.
    if (d < 1) {
        if (p < 2)
            return QStringLiteral("Started");
        return QStringLiteral("%1 min watched").arg(std::max<qint64>(1, p / 60));
    }
    // The last 30 seconds count as the end: with d = 3600, p = 3570 is "Watched", while p = 3569
    // leaves 31 s and prints "Almost done".
    if (p >= d - 30)
        return QStringLiteral("Watched");
    // Here d >= 1 and p < d - 30, so d - p lies in (30, 2^64): exact in unsigned 64 bits even
    // for a nonsense negative position, where the signed difference would overflow.
    const quint64 left = quint64(d) - quint64(p);
    if (left < 60)
        return QStringLiteral("Almost done");
    if (left < 3600)
        return QStringLiteral("%1m left").arg(left / 60);
    // Minutes are rounded down: 5000 s left is one hour and 1400 s, printed as "1h 23m left".
    return QStringLiteral("%1h %2m left").arg(left / 3600).arg((left % 3600) / 60);
}

Episode Episode::from(const J &e)
{
    Episode ep;
    ep.id = e["id"].toInt();
    ep.season = e["season"].toInt();
    ep.number = e["episode"].toInt();
    ep.name = e["name"].string();
    ep.position = e["position_seconds"].toInt();
    ep.duration = e["duration_seconds"].toInt();
    ep.watched = e["watched"].toBool();
    return ep;
}

QString Episode::progressLabel() const
{
    // The stored flag outranks the position, so a watched episode that was started again still
    // reads "Watched".
    if (watched)
        return QStringLiteral("Watched");
    if (position < 1)
        return {};
    if (duration < 1)
        return QStringLiteral("Started");
    // Both values are at least 1 here, so the subtraction cannot overflow. It goes negative when
    // the position lies past the length, and the floor of 1 covers that: -100 prints "1m left",
    // 890 prints "14m left".
    const qint64 left = duration - position;
    return QStringLiteral("%1m left").arg(left < 60 ? 1 : left / 60);
}
