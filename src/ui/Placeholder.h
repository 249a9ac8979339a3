#pragma once
// Stand-ins for content that is not there: a title's placeholder artwork and a person's initials.
#include <QColor>
#include <QList>
#include <QString>

namespace placeholder {

// Index into the hue table for a title (0..7): a 31-based rolling hash of its code points.
int hueIndex(const QString &title);
// The hue in degrees for a title.
int hue(const QString &title);
// The three colours of the title's artwork gradient (top-leading to bottom-trailing).
QList<QColor> gradient(const QString &title);

}

// At most two upper-cased first letters of the first two space-separated words.
QString initials(const QString &name);

// The placeholder gradient of a title, as the views use it.
inline QList<QColor> placeholderGradient(const QString &title) { return placeholder::gradient(title); }
