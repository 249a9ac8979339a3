#include "Item.h"

#include "ServiceKeys.h"
#include "TextUtil.h"

#include <QJsonObject>

namespace {

QString joinNonEmpty(const QStringList &parts, const QString &sep)
{
    QStringList kept;
    for (const QString &p : parts)
        if (!p.isEmpty())
            kept.append(p);
    return kept.join(sep);
}

} // namespace

Item Item::from(const J &entry)
{
    // One object for all lookups: walking into the entry member by member is the hot path
    // of every list answer.
    const QJsonObject o = entry.isObject() ? entry.raw().toObject() : QJsonObject();
    const auto e = [&o](const char *key) { return J(o.value(QLatin1String(key))); };
    Item i;
    i.id = e("id").toInt();
    i.name = e(ServiceKeys::titleKey).string();
    i.type = e("type").string();
    if (i.type.isEmpty())
        i.type = QString::fromLatin1(ServiceKeys::movieType);
    i.description = e("description").string();
    i.poster = e("poster").string();
    i.backdrop = e("backdrop").string();
    i.genres = e("genres").string();
    i.year = e("year").string();
    i.runtime = e("runtime").string();
    i.rating = e("rating").toDouble();
    i.ratingCount = e("rating_count").toInt();
    i.isNew = e("is_new").toBool();
    i.episodeId = e("episode_id").toInt();
    i.season = e("season").toInt();
    i.episodeNumber = e("episode").toInt();
    i.position = e("position_seconds").toInt();
    i.duration = e("duration_seconds").toInt();
    const J pos = e("position_seconds");
    i.hasProgress = pos.isPresent() && !pos.isNull();
    i.hidden = e("hidden").toBool();
    i.saved = e(ServiceKeys::watchlistKey).toBool();
    i.liked = e("liked").toBool();
    return i;
}

QList<Item> Item::list(const J &a)
{
    QList<Item> out;
    for (const J &e : a.array()) {
        Item i = from(e);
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
        if (!t.isEmpty())
            out.append(t);
    }
    return out;
}

QString Item::metaLine() const
{
    QString ratingText;
    if (rating) {
        ratingText = QString::asprintf("%.1f", *rating);
        ratingText.replace(QLatin1String(".0"), QString());
        ratingText.prepend(QStringLiteral("★ "));
    }
    return joinNonEmpty({ratingText, year, kindWord(), primaryGenre(), runtime},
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
    if (d < 1) {
        if (p < 2)
            return QStringLiteral("Started");
        return QStringLiteral("%1 min watched").arg(std::max<qint64>(1, p / 60));
    }
    if (p >= d - 30)
        return QStringLiteral("Watched");
    const qint64 left = d - p;
    if (left < 60)
        return QStringLiteral("Almost done");
    if (left < 3600)
        return QStringLiteral("%1m left").arg(left / 60);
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
    if (watched)
        return QStringLiteral("Watched");
    if (position < 1)
        return {};
    if (duration < 1)
        return QStringLiteral("Started");
    const qint64 left = duration - position;
    return QStringLiteral("%1m left").arg(left < 60 ? 1 : left / 60);
}
