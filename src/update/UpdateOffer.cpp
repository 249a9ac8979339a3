/*
 * Turns a release object into a plain value, its notes into display lines, and the value into
 * stored JSON and back. noteLines() repairs the text, splits it and sends each piece through
 * cleanNoteLine(), which may drop it. decode() is all or nothing: one absent or mistyped field
 * yields no offer rather than a partly filled one.
 */
#include "UpdateOffer.h"

#include "TextUtil.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

// The service's keys differ from the stored ones (size_text against size, download_url against
// downloadURL), so stored offers go through decode() instead. Whether the offer is required comes
// from outside the release object.
UpdateOffer::UpdateOffer(const J &rel, bool req)
    : required(req),
      version(rel["version"].string()),
      build(rel["build"].toInt()),
      notes(rel["notes"].string()),
      size(rel["size_text"].string()),
      downloadURL(rel["download_url"].string()),
      pageURL(rel["page_url"].string())
{
}

namespace {

// The expression engine refuses text that is not valid UTF-16 (a lone surrogate), and then
// matches nothing: such code units become U+FFFD first.
QString validUtf16(const QString &text)
{
    QString out = text;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i);
        // Both halves of a proper pair are stepped over. A lone half is replaced one for one, so
        // the length stays the same.
        if (c.isHighSurrogate() && i + 1 < out.size() && out.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            out[i] = QChar::ReplacementCharacter;
    }
    return out;
}

} // namespace

std::optional<QString> UpdateOffer::cleanNoteLine(const QString &raw)
{
    // Trimmed before the bullets to reach them, and again after them so that the label stands at
    // the start: "- Fixed: crash on start" ends as "crash on start".
    QString s = TextUtil::trimBlanks(validUtf16(raw));
    while (!s.isEmpty() && (s.front() == u'-' || s.front() == u'•' || s.front() == u'*'))
        s.remove(0, 1);
    s = TextUtil::trimBlanks(s);
    // The separator is required, so "New York added" keeps its first word.
    static const QRegularExpression label(
        QStringLiteral("^(new|improved|fixed|changed)\\s*[:\\-\u2013]\\s*"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    const auto m = label.match(s);
    if (m.hasMatch())
        s.remove(0, m.capturedLength());
    // A piece that held only a bullet or a label such as "Fixed:" gives no line.
    if (s.isEmpty())
        return std::nullopt;
    return s;
}

QStringList UpdateOffer::noteLines() const
{
    // Every newline character breaks a line; CR LF counts once (empty pieces are dropped anyway).
    static const QRegularExpression breaks(QStringLiteral("\r\n|[\n\r\v\f\u0085\u2028\u2029]"));
    // The repair comes before the split because the break expression would match nothing in
    // invalid text. cleanNoteLine() repairs again since it can also be called on its own.
    QStringList out;
    for (const QString &piece : validUtf16(notes).split(breaks, Qt::SkipEmptyParts))
        if (const auto line = cleanNoteLine(piece))
            out.append(*line);
    return out;
}

QByteArray UpdateOffer::encode() const
{
    const QJsonObject o{{"required", required}, {"version", version}, {"build", build},
                        {"notes", notes}, {"size", size}, {"downloadURL", downloadURL},
                        {"pageURL", pageURL}};
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

std::optional<UpdateOffer> UpdateOffer::decode(const QByteArray &stored)
{
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(stored, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    for (const char *k : {"version", "notes", "size", "downloadURL", "pageURL"})
        if (!o.value(QLatin1String(k)).isString())
            return std::nullopt;
    const QJsonValue b = o.value(QLatin1String("build"));
    // toInteger() returns its default for anything but a whole number that fits, so -1 alone is
    // ambiguous. A second call with another default settles it: 2.5 gives -1 and then 0 and is
    // refused, while a real -1 gives -1 twice and passes.
    const qint64 build = b.toInteger(-1);
    if (!o.value(QLatin1String("required")).isBool() || !b.isDouble()
        || (build == -1 && b.toInteger(0) != -1))
        return std::nullopt;
    UpdateOffer u;
    u.required = o.value(QLatin1String("required")).toBool();
    u.version = o.value(QLatin1String("version")).toString();
    u.build = build;
    u.notes = o.value(QLatin1String("notes")).toString();
    u.size = o.value(QLatin1String("size")).toString();
    u.downloadURL = o.value(QLatin1String("downloadURL")).toString();
    u.pageURL = o.value(QLatin1String("pageURL")).toString();
    return u;
}
