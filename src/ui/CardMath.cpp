/*
 * Stateless rules that choose a card's artwork and info text and size its progress fill and
 * loading ring.
 */
#include "CardMath.h"

#include "Item.h"

#include <algorithm>

namespace cardmath {

Art art(const Item &item, CardKind::Kind kind)
{
    const QString &poster = item.poster;
    const QString &backdrop = item.backdrop;
    // With one address empty, a wide card gets the other as both url and fallback.
    if (kind == CardKind::Wide)
        return {backdrop.isEmpty() ? poster : backdrop, poster.isEmpty() ? backdrop : poster};
    return {poster.isEmpty() ? backdrop : poster, backdrop};
}

QString ratingText(double rating)
{
    return Item::ratingText(rating);
}

QString infoLine(const QString &episodeLabel, bool hasProgress, const QString &progressLabel,
                 const QString &metaLine)
{
    if (!episodeLabel.isEmpty())
        return episodeLabel + QStringLiteral("  ·  ") + progressLabel;
    if (hasProgress)
        return progressLabel;
    return metaLine;
}

double progressFill(double barWidth, qint64 position, qint64 duration)
{
    // A duration of 0 counts as no progress, and 30 of 120 on a bar 200 wide fills 50.
    double f = duration > 0 ? double(position) / double(duration) : 0.0;
    f = std::clamp(f, 0.0, 1.0);
    return std::max(4.0, barWidth * f);
}

double artRingSize(double width, double height)
{
    return std::min(std::max(std::min(width, height) * 0.2, 26.0), 56.0);
}

}
