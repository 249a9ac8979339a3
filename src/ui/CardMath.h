#pragma once
// Small rules of the card and artwork views that are worth having outside QML.
#include <QString>

namespace cardmath {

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
