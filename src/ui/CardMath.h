#pragma once
// Small rules of the card and artwork views that are worth having outside QML.
#include "CardKind.h"

#include <QString>

class Item;

namespace cardmath {

// The artwork a card of `kind` loads for `item`, and the one it falls back to when that fails:
// wide cards prefer the backdrop, poster and rank cards the poster.
struct Art
{
    QString url;
    QString fallback;
    friend bool operator==(const Art &, const Art &) = default;
};
Art art(const Item &item, CardKind::Kind kind);

// "★ 8" for 8.0, "★ 7.5" for 7.5: one decimal with ".0" dropped.
QString ratingText(double rating);

// The info line under a wide card's title.
QString infoLine(const QString &episodeLabel, bool hasProgress, const QString &progressLabel,
                 const QString &metaLine);

// Width of a progress bar's fill: the watched share of the bar, never under 4 points.
double progressFill(double barWidth, qint64 position, qint64 duration);

// Loading ring size of an artwork of W x H: a fifth of the shorter side, kept within 26..56.
double artRingSize(double width, double height);

}
