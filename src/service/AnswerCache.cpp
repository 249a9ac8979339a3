/*
 * Names the file of each read and passes m_root along with every file operation on it. file() puts
 * the encoded id between marks in the name and invalidate() searches for those marks, so both must
 * build them alike. write() asks neither isCacheable() nor shouldCache(); that is left to the
 * caller.
 */
#include "AnswerCache.h"

#include "Api.h"
#include "CachePaths.h"

#include "CacheFiles.h"

#include <QSet>

#include <algorithm>

AnswerCache::AnswerCache() : m_root(CachePaths::rootDirectory()) {}

AnswerCache::AnswerCache(QString rootDirectory) : m_root(std::move(rootDirectory)) {}

QString AnswerCache::directory() const { return m_root + QStringLiteral("/api"); }

bool AnswerCache::isCacheable(const QString &action)
{
    static const QSet<QString> actions{
        QStringLiteral("home"),    QStringLiteral("title"),   QStringLiteral("people"),
        QStringLiteral("trailer"), QStringLiteral("filters"), QStringLiteral("catalog"),
        QStringLiteral("spotlight"), QStringLiteral("episodes")};
    return actions.contains(action);
}

bool AnswerCache::shouldCache(const QString &action, const J &data)
{
    // An answer with parts still pending would otherwise be served for up to seven days.
    if (data["trailer_pending"].toBool() || data["people_pending"].toBool())
        return false;
    if (action != QLatin1String("trailer"))
        return true;
    return !data["trailer"].string().isEmpty();
}

QString AnswerCache::file(const QString &userKey, const QString &action, const Fields &fields) const
{
    // Ids come from answers: encoded (letters and digits pass) so no text can leave the folder.
    QString name = Api::encode(userKey);
    // User key "u7" and id "42" begin the name with "u7_id42_"; without an id it is "u7_".
    const QString id = fields.value(QStringLiteral("id"));
    name += id.isEmpty() ? QStringLiteral("_") : QStringLiteral("_id") + Api::encode(id) + QLatin1Char('_');

    QList<std::pair<QByteArray, QString>> parts;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        // Empty values are skipped, so an empty field and an absent one share a file.
        if (!it.value().isEmpty())
            parts.append({it.key().toUtf8(), it.key() + QLatin1Char('=') + it.value()});
    }
    // Ordered by UTF-8 bytes; QMap's own order compares UTF-16 units, which differs for characters
    // beyond U+FFFF.
    std::sort(parts.begin(), parts.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList texts;
    for (const auto &p : parts)
        texts << p.second;
    name += CachePaths::fileKey(texts.join(QLatin1Char('&'))).left(16);

    return directory() + QLatin1Char('/') + Api::encode(action) + QLatin1Char('/') + name
           + QStringLiteral(".json");
}

std::optional<J> AnswerCache::parse(const QByteArray &bytes) { return J::parse(bytes); }

std::optional<J> AnswerCache::read(const QString &file, const QDateTime &now, qint64 maxBytes) const
{
    // The age first: a stale copy is not even opened.
    const QDateTime modified = CacheFiles::modified(m_root, file);
    if (!modified.isValid() || modified.msecsTo(now) >= lifeMs)
        return std::nullopt;
    const std::optional<CacheFiles::Read> read = CacheFiles::read(m_root, file, maxBytes);
    // The age is checked again on what was actually read, as the file may have been replaced since
    // the first look.
    if (!read || read->modified.msecsTo(now) >= lifeMs)
        return std::nullopt;
    return parse(read->bytes);
}

void AnswerCache::write(const QString &file, const J &data) const
{
    if (!data.isObject() && !data.isArray())
        return;
    const QByteArray bytes = data.toJson();
    if (bytes.isEmpty())
        return;
    CacheFiles::write(m_root, file, bytes);
}

void AnswerCache::invalidate(const Fields &fields) const
{
    const QString root = directory();
    // Goes even when no id is given.
    CacheFiles::removeTree(m_root, root + QStringLiteral("/home"));
    const QString id = fields.value(QStringLiteral("id"));
    if (id.isEmpty())
        return;
    // encode() turns "_" into "%5F", so the mark can't arise inside a user key or id, and "_id4_"
    // doesn't match the files of id 42.
    const QString mark = QStringLiteral("_id") + Api::encode(id) + QLatin1Char('_');
    for (const QString &folder : {QStringLiteral("title"), QStringLiteral("episodes")}) {
        const QString dir = root + QLatin1Char('/') + folder;
        for (const QString &name : CacheFiles::files(m_root, dir)) {
            if (name.contains(mark))
                CacheFiles::remove(m_root, dir + QLatin1Char('/') + name);
        }
    }
}
