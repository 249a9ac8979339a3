/*
 * Reads, writes, lists and deletes cache files below a root folder without passing through
 * symbolic links under it. The calls that take a root first confirm, through ownFolders() or
 * makeFolders(), that the folders between it and the target are real; the root itself may be a
 * link. Only then is the target examined with lstat or opened without following links. No state is
 * kept between calls, and failures come back as false, an empty result or no value.
 */
#include "CacheFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

QByteArray native(const QString &path) { return QFile::encodeName(path); }

bool lstatOf(const QString &path, struct stat *st)
{
    return ::lstat(native(path).constData(), st) == 0;
}

// The path of `path` relative to `root`, or empty when it does not lie below it.
QString below(const QString &root, const QString &path)
{
    // Both paths are cleaned as text, without asking the disk, so ".." is resolved before the
    // comparison. The added slash ends the prefix at a folder border: with root "/c/app",
    // "/c/app/api/../img/a" gives "img/a", while "/c/app2/a" gives nothing.
    const QString r = QDir::cleanPath(root);
    const QString p = QDir::cleanPath(path);
    if (r.isEmpty() || !p.startsWith(r + QLatin1Char('/')))
        return {};
    const QString rel = p.mid(r.size() + 1);
    if (rel.isEmpty() || rel == QLatin1String("..") || rel.startsWith(QLatin1String("../")))
        return {};
    return rel;
}

bool writeAll(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        // write() may accept fewer bytes than offered: if it takes 4 of 10, the next pass offers
        // the other 6.
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return false;
        data += n;
        left -= n;
    }
    return true;
}

// Creates the missing folders from below `root` down to `folder`, refusing links on the way.
bool makeFolders(const QString &root, const QString &folder)
{
    if (!QFileInfo(root).isDir() && !QDir().mkpath(root))
        return false;
    const QString rel = below(root, folder);
    if (rel.isEmpty())
        return false;
    QString current = QDir::cleanPath(root);
    for (const QString &part : rel.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        current += QLatin1Char('/') + part;
        struct stat st {};
        if (lstatOf(current, &st)) {
            if (!S_ISDIR(st.st_mode))
                return false;  // a link or a file where a folder should be
            continue;
        }
        // EEXIST is accepted because another process may have made the entry since the look above;
        // the second lstat settles whether it is a real folder.
        if (::mkdir(native(current).constData(), 0700) != 0 && errno != EEXIST)
            return false;
        if (!lstatOf(current, &st) || !S_ISDIR(st.st_mode))
            return false;
    }
    return true;
}

bool removeTreeAt(const QString &path)
{
    struct stat st {};
    if (!lstatOf(path, &st))
        return errno == ENOENT;
    if (!S_ISDIR(st.st_mode))
        return ::unlink(native(path).constData()) == 0;
    bool ok = true;
    if (DIR *dir = ::opendir(native(path).constData())) {
        QStringList names;
        while (dirent *e = ::readdir(dir)) {
            const QByteArray name(e->d_name);
            if (name != "." && name != "..")
                names << QFile::decodeName(name);
        }
        ::closedir(dir);
        // The recursive call stands left of `ok`, so one failed entry does not keep the others
        // from being removed, yet the result stays false.
        for (const QString &name : std::as_const(names))
            ok = removeTreeAt(path + QLatin1Char('/') + name) && ok;
    }
    return ::rmdir(native(path).constData()) == 0 && ok;
}

} // namespace

bool CacheFiles::isLink(const QString &path)
{
    struct stat st {};
    return lstatOf(path, &st) && S_ISLNK(st.st_mode);
}

bool CacheFiles::ownFolders(const QString &root, const QString &path)
{
    const QString rel = below(root, path);
    if (rel.isEmpty())
        return false;
    QStringList parts = rel.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    parts.removeLast();
    QString current = QDir::cleanPath(root);
    for (const QString &part : std::as_const(parts)) {
        current += QLatin1Char('/') + part;
        struct stat st {};
        // Nothing can exist below a missing folder, so the walk ends with true; another lstat
        // error, such as denied access, gives false.
        if (!lstatOf(current, &st))
            return errno == ENOENT;
        if (!S_ISDIR(st.st_mode))
            return false;
    }
    return true;
}

std::optional<CacheFiles::Read> CacheFiles::read(const QString &root, const QString &path,
                                                 qint64 maxBytes, const QDateTime &touch)
{
    if (!ownFolders(root, path))
        return std::nullopt;
    // O_NOFOLLOW refuses a link at the final name, and O_NONBLOCK keeps the open from hanging on a
    // named pipe that has no writer. Type and size then come from the open descriptor, so they
    // describe the very file being read.
    const int fd = ::open(native(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    Read out;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= maxBytes;
    if (ok) {
        out.modified = QDateTime::fromSecsSinceEpoch(st.st_mtim.tv_sec, Qt::UTC)
                           .addMSecs(st.st_mtim.tv_nsec / 1000000);
        out.bytes.resize(qsizetype(st.st_size));
        qint64 done = 0;
        while (ok && done < st.st_size) {
            const ssize_t n = ::read(fd, out.bytes.data() + done, size_t(st.st_size - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                ok = false;
            else
                done += n;
        }
        if (ok && touch.isValid()) {
            const qint64 ms = touch.toMSecsSinceEpoch();
            // The access time is left alone; 1500 ms becomes 1 s and 500000000 ns. `modified` in
            // the result keeps the time from before this change.
            struct timespec times[2];
            times[0].tv_sec = 0;
            times[0].tv_nsec = UTIME_OMIT;
            times[1].tv_sec = time_t(ms / 1000);
            times[1].tv_nsec = long(ms % 1000) * 1000000;
            ::futimens(fd, times);  // only orders the trim: a failure is ignored
        }
    }
    ::close(fd);
    if (!ok)
        return std::nullopt;
    return out;
}

QDateTime CacheFiles::modified(const QString &root, const QString &path)
{
    struct stat st {};
    if (!ownFolders(root, path) || !lstatOf(path, &st) || !S_ISREG(st.st_mode))
        return {};
    return QDateTime::fromSecsSinceEpoch(st.st_mtim.tv_sec, Qt::UTC)
        .addMSecs(st.st_mtim.tv_nsec / 1000000);
}

bool CacheFiles::write(const QString &root, const QString &path, const QByteArray &bytes, bool sync)
{
    const QFileInfo target(path);
    // A file placed straight in the root is refused, because its folder has no path relative to
    // the root.
    if (!makeFolders(root, target.absolutePath()))
        return false;
    // The temporary file sits in the target's own folder because rename() works only within one
    // file system.
    QByteArray temp = native(target.absolutePath() + QStringLiteral("/.") + target.fileName()
                             + QStringLiteral(".XXXXXX"));
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = writeAll(fd, bytes);
    if (ok && sync)
        ok = ::fdatasync(fd) == 0;
    // close() stands first so the descriptor is released even after a failed write; its own result
    // counts too, since it can report a late write error.
    ok = ::close(fd) == 0 && ok;
    // rename() replaces a link at the final name by the file itself, never its target.
    if (ok)
        ok = ::rename(temp.constData(), native(path).constData()) == 0;
    if (!ok)
        ::unlink(temp.constData());
    return ok;
}

// A missing entry gives false here, whereas removeTree() counts it as removed.
bool CacheFiles::remove(const QString &root, const QString &path)
{
    if (!ownFolders(root, path))
        return false;
    return ::unlink(native(path).constData()) == 0;
}

bool CacheFiles::removeTree(const QString &root, const QString &path)
{
    if (!ownFolders(root, path))
        return false;
    // Cleaning strips a trailing slash, with which lstat would follow a link instead of reporting
    // it.
    return removeTreeAt(QDir::cleanPath(path));
}

QStringList CacheFiles::files(const QString &root, const QString &folder)
{
    QStringList out;
    const QString dirPath = QDir::cleanPath(folder);
    struct stat st {};
    // ownFolders() leaves out the last part of a path, so a dummy name is appended to have the
    // folder itself examined too.
    if (!ownFolders(root, dirPath + QStringLiteral("/x")) || !lstatOf(dirPath, &st)
        || !S_ISDIR(st.st_mode))
        return out;
    DIR *dir = ::opendir(native(dirPath).constData());
    if (!dir)
        return out;
    while (dirent *e = ::readdir(dir)) {
        const QByteArray name(e->d_name);
        if (name == "." || name == "..")
            continue;
        struct stat est {};
        if (::fstatat(::dirfd(dir), e->d_name, &est, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(est.st_mode))
            out << QFile::decodeName(name);
    }
    ::closedir(dir);
    return out;
}
