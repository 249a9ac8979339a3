#pragma once
// Artwork drawn on demand (gradient and shapes, the same for the same address every time) and
// kept encoded in memory. Thread-safe.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <functional>
#include <mutex>

class Images
{
public:
    // Tells whether a title or person id exists, so unknown ids answer 404.
    using Exists = std::function<bool(const QString &kind, qint64 id)>;
    explicit Images(Exists exists) : m_exists(std::move(exists)) {}

    struct Result { bool found = false; QByteArray bytes; QByteArray contentType; };
    // path is what follows "/img/", e.g. "poster/3.png".
    Result get(const QString &path);

private:
    QByteArray draw(const QString &kind, qint64 n);

    Exists m_exists;
    std::mutex m_mutex;
    QHash<QString, QByteArray> m_cache;
};
