/*
 * Derives stable placeholder looks from text: a title is hashed to one of eight fixed hues that
 * seed its gradient, and a name is cut to its initials. Nothing is stored, so equal input gives
 * equal output.
 */
#include "Placeholder.h"

#include "Palette.h"

#include <QTextBoundaryFinder>
#include <array>
#include <cstdint>

namespace placeholder {

namespace {
constexpr std::array<int, 8> hues = {210, 265, 330, 18, 160, 190, 40, 290};
}

int hueIndex(const QString &title)
{
    // Unsigned arithmetic wraps like the two's-complement sum it stands for.
    std::uint64_t h = 0;
    for (char32_t scalar : title.toUcs4())
        h = h * 31u + scalar;
    // The remainder keeps the sign of the hash, so it lies in -7..7 and dropping the sign gives a
    // valid index.
    const auto r = static_cast<std::int64_t>(h) % 8;
    return int(r < 0 ? -r : r);
}

int hue(const QString &title) { return hues[std::size_t(hueIndex(title))]; }

QList<QColor> gradient(const QString &title)
{
    const int h = hue(title);
    return {QColor::fromHsvF(float(h) / 360.f, 0.62f, 0.62f),
            QColor::fromHsvF(float((h + 28) % 360) / 360.f, 0.7f, 0.32f),
            Palette::background()};
}

}

QString initials(const QString &name)
{
    QString out;
    int taken = 0;
    for (const QString &word : name.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (taken == 2)
            break;
        // Cutting by grapheme keeps a letter together with its combining marks or surrogate half.
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, word);
        const qsizetype end = graphemes.toNextBoundary();
        out += word.left(end > 0 ? end : word.size()).toUpper();
        ++taken;
    }
    return out;
}
