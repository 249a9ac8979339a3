/*
 * Cuts an offer's texts to fixed limits for display. Both note lists start from the offer's
 * cleaned lines and pass through clipped(), which differs between them only in its limits.
 */
#include "UpdateTexts.h"

#include "TextUtil.h"

namespace {

QStringList clipped(QStringList lines, int count, int chars)
{
    // Only ever shrinks, as resize() would pad a short list with empty lines. Surplus lines go
    // before the cutting, so no work is spent on them.
    if (lines.size() > count)
        lines.resize(count);
    for (QString &l : lines)
        l = UpdateTexts::clip(l, chars);
    return lines;
}

}

QString UpdateTexts::clip(const QString &text, int maxChars)
{
    return TextUtil::clip(text, maxChars);
}

QString UpdateTexts::version(const UpdateOffer &offer) { return clip(offer.version, versionChars); }
QString UpdateTexts::size(const UpdateOffer &offer) { return clip(offer.size, sizeChars); }

QStringList UpdateTexts::cardNotes(const UpdateOffer &offer)
{
    return clipped(offer.noteLines(), cardNoteCount, cardNoteChars);
}

QStringList UpdateTexts::gateNotes(const UpdateOffer &offer)
{
    return clipped(offer.noteLines(), gateNoteCount, gateNoteChars);
}
