#pragma once
// The JSON answer cache on disk: one file per user key, action and set of fields under the
// cache root's "api" folder, fresh for seven days. Used by Api for its cache-first reads;
// every file operation ignores its failure (a failed read is a missing copy).
#include "J.h"

#include <QDateTime>
#include <QMap>
#include <QString>
#include <optional>

using Fields = QMap<QString, QString>;

class AnswerCache
{
public:
    static constexpr qint64 lifeMs = 604800000LL;  // 7 days

    // A cache on a cache root (the user's when not given); its files live in root + "/api".
    AnswerCache();
    explicit AnswerCache(QString rootDirectory);

    QString rootDirectory() const { return m_root; }
    QString directory() const;

    static bool isCacheable(const QString &action);
    static bool shouldCache(const QString &action, const J &data);

    // The file of one read: <action>/<user key>_[id<id>_]<16 hex digits of the fields>.json.
    QString file(const QString &userKey, const QString &action, const Fields &fields) const;
    // The copy in `file` while it is fresh at `now`, if it is a file of ours (not a link)
    // of at most `maxBytes` bytes and parses.
    std::optional<J> read(const QString &file, const QDateTime &now, qint64 maxBytes) const;
    // Writes objects and arrays only; atomic, and never through a link.
    void write(const QString &file, const J &data) const;
    // Removes "home", and the files of the id's title in "title" and "episodes" (every user).
    // Links are removed themselves, never what they point to.
    void invalidate(const Fields &fields) const;

    // The content of a cache file as a value: objects and arrays only.
    static std::optional<J> parse(const QByteArray &bytes);

private:
    QString m_root;
};
