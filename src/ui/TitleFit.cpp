/*
 * Finds a title's size by trial layout. pixelSize() walks down from the full size one pixel at a
 * time, and the first size at which lineCount() reports few enough lines and no overflow wins.
 */
#include "TitleFit.h"

#include <QTextLayout>
#include <QTextOption>
#include <cmath>

int TitleFit::lineCount(const QString &text, const QFont &font, qreal width, bool *overflows)
{
    // Laid out as a Text with Text.WordWrap lays it out.
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    option.setUseDesignMetrics(true);
    layout.setTextOption(option);
    layout.setCacheEnabled(false);
    int lines = 0;
    // Word wrap does not break inside a word, so a single word wider than the line is what sets
    // this.
    bool over = false;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // Half a pixel of slack for rounding between this layout and the drawn one.
        if (line.naturalTextWidth() > width + 0.5)
            over = true;
        ++lines;
    }
    layout.endLayout();
    if (overflows)
        *overflows = over;
    return lines;
}

int TitleFit::pixelSize(const QString &text, const QFont &font, qreal width, int maximumLines,
                        qreal minimumScale)
{
    // pixelSize() is -1 for a font set in points; the point size then serves as the number.
    const qreal base = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF();
    const int full = int(std::lround(base));
    // A base of 20 at scale 0.72 gives 14.4, so 15. The tiny subtraction keeps a rounding error
    // just above a whole number from adding a pixel.
    const int floor = std::min(full, int(std::ceil(base * minimumScale - 1e-9)));
    if (text.isEmpty() || width <= 0 || full <= 0)
        return std::max(full, 1);
    QFont f = font;
    for (int size = full; size >= floor; --size) {
        f.setPixelSize(size);
        bool over = false;
        if (lineCount(text, f, width, &over) <= maximumLines && !over)
            return size;
    }
    return std::max(floor, 1);
}
