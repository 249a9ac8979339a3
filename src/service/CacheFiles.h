#pragma once
// File operations of the on-disk caches (answers and images) that never follow a symbolic
// link. Anything below a cache root that is a link, a file or a folder, is a foreign entry:
// nothing is read, written or removed through it. Writes are atomic: the bytes go to a
// temporary file beside the target, every write is checked, and only a complete file is
// renamed over the final name; a write that fails leaves no file behind.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

class CacheFiles
{
public:
    // True when `path` itself is a symbolic link (it is not followed).
    static bool isLink(const QString &path);
    // True when every folder from below `root` down to the parent of `path` is a real
    // folder (or missing), not a link. `path` must lie below `root`.
    static bool ownFolders(const QString &root, const QString &path);

    struct Read
    {
        QByteArray bytes;
        QDateTime modified;
    };
    // The whole regular file, if it is one of ours and holds at most `maxBytes` bytes.
    // `touch`, when valid, becomes the file's modification time after the read.
    static std::optional<Read> read(const QString &root, const QString &path, qint64 maxBytes,
                                    const QDateTime &touch = {});
    // The modification time of a regular file of ours (invalid when missing or foreign).
    static QDateTime modified(const QString &root, const QString &path);
    // Writes `bytes` atomically, creating missing folders. `sync` also forces the bytes to the
    // disk before the rename. False when nothing was written.
    static bool write(const QString &root, const QString &path, const QByteArray &bytes,
                      bool sync = false);
    // Removes one entry (a link is removed itself, never what it points to).
    static bool remove(const QString &root, const QString &path);
    // Removes a folder with everything in it, never descending into a link; a link in its
    // place is removed itself.
    static bool removeTree(const QString &root, const QString &path);
    // Names of the regular files (not links) in a folder of ours; empty when it cannot be listed.
    static QStringList files(const QString &root, const QString &folder);
};
