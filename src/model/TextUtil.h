#pragma once
#include <QString>
#include <QTextBoundaryFinder>

namespace TextUtil {

// Spaces and tabs: white space other than line breaks.
inline bool isBlank(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

inline QString trimBlanks(const QString &s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && isBlank(s.at(b)))
        ++b;
    while (e > b && isBlank(s.at(e - 1)))
        --e;
    return s.mid(b, e - b);
}

// User-perceived characters (grapheme clusters): an emoji or a letter with its accents is one.
inline int characterCount(const QString &text)
{
    if (text.isEmpty())
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

// `text` cut to at most `maxChars` UTF-16 units, ending in "…" when cut; never splits a
// surrogate pair. What a box lays out of an outside text costs no more than what it can show.
inline QString clip(const QString &text, int maxChars)
{
    if (maxChars < 1)
        return {};
    if (text.size() <= maxChars)
        return text;
    qsizetype keep = maxChars - 1;
    if (keep > 0 && text.at(keep - 1).isHighSurrogate())
        --keep;
    return text.left(keep) + QChar(0x2026);
}

} // namespace TextUtil
