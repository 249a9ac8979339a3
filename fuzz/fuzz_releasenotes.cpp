// Release-note cleaning over any text, lone surrogates and every kind of blank included.
#include "FuzzSupport.h"
#include "UpdateOffer.h"

namespace {

bool isBreak(QChar c)
{
    return c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == QChar(0x85)
        || c == QChar(0x2028) || c == QChar(0x2029);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz::failOnWarnings();
    UpdateOffer o;
    o.notes = Fuzz::text(data, size);
    for (const QString &line : o.noteLines()) {
        Fuzz::require(!line.isEmpty(), "no empty note line");
        Fuzz::require(std::none_of(line.cbegin(), line.cend(), isBreak), "a note line holds no line break");
        Fuzz::require(!Fuzz::hasLoneSurrogate(line), "a note line is valid text");
        // Blanks go at both ends, and with the label at the start: Unicode ones included.
        Fuzz::require(!line.front().isSpace() && !line.back().isSpace(), "a note line has no blank at its ends");
    }
    // One line as it stands (line breaks inside included).
    if (const auto line = UpdateOffer::cleanNoteLine(o.notes)) {
        Fuzz::require(!line->isEmpty(), "a cleaned line is never empty");
        Fuzz::require(!Fuzz::hasLoneSurrogate(*line), "a cleaned line is valid text");
    }
    return 0;
}
