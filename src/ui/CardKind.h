#pragma once
// The three card shapes and the sizes every card, row and grid derives from them.
#include <QObject>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

namespace CardKind {
Q_NAMESPACE
QML_ELEMENT

enum Kind { Poster = 0, Wide = 1, Rank = 2 };
Q_ENUM_NS(Kind)

// Gap between two cards of a row.
inline constexpr qreal gap = 16;

inline QSizeF artSize(Kind k)
{
    return k == Wide ? QSizeF(410, 231) : QSizeF(186, 279);
}

inline qreal cardWidth(Kind k)
{
    switch (k) {
    case Wide: return 410;
    case Rank: return 254;
    case Poster: break;
    }
    return 186;
}

// One paging step of a row: a card and the gap after it.
inline qreal step(Kind k) { return cardWidth(k) + gap; }
}
