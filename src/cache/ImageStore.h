#pragma once
// ImageStore: the process-wide artwork cache.
//
// Decoded images in memory (at most 400, and at most 512 MiB of pixels) in front of a folder of
// downloaded files, <cache root>/img/<fileKey(address)>.img, holding the bytes as the server sent
// them. Any number of requests for one address share one load. Only "https://" addresses load.
//
// Threads. Every member may be called from any thread; results are delivered on the calling
// thread, which must run an event loop (the GUI thread does). Downloads run on one worker thread
// that owns the QNetworkAccessManager; file reads, decoding and writes run on a small thread pool,
// both at a lower priority than the caller. A caller pays a memory lookup, a queue push and a few
// short-held mutexes (about 5 µs per request on the store's own thread).
// When the store is destroyed, every caller still waiting gets a null image.
//
// For a view on the GUI thread (e.g. a CachedImage item):
//
//     QImage img = ImageStore::shared()->cached(url);       // memory only, never waits
//     if (img.isNull()) {
//         QPointer<CachedImage> self(this);
//         const QImage loaded = co_await ImageStore::shared()->image(url);
//         if (!self) co_return;                             // the item went away meanwhile
//         ...                                               // loaded.isNull(): no image
//     }
//
// or, without coroutines, the callback form (dropped when the context object dies first):
//
//     ImageStore::shared()->load(url, this, [this](const QImage &img) { ... });
//
// What one image may cost (ImageStoreOptions): a download body over 20 MiB is aborted once
// exceeded (or at once when its Content-Length says so); a download ends after 60 s in all, or
// after 60 s without bytes; an image wider or higher than 8192 pixels is refused before its
// pixels are decoded. All end in "no image", like any other failure; nothing here reports an
// error.
//
// Files are written whole or not at all (a temporary file renamed into place), and links under
// the cache root are never followed: a linked file or folder is not read, written or emptied.
#include <QtQml/qqmlregistration.h>
#include <QDateTime>
#include <QFuture>
#include <QImage>
#include <QObject>
#include <QString>
#include <QCoro/QCoroTask>
#include <functional>
#include <memory>

class QQmlEngine;
class QJSEngine;

struct ImageStoreOptions
{
    // PEM of one certificate to trust beside the system store; empty trusts the system store only.
    QByteArray trustedCertPem;
    // Trim the image folder to diskBudget on a low-priority thread right after construction.
    bool trimAtStart = true;
    // "Now" for marking a file as recently used; the wall clock when empty.
    std::function<QDateTime()> clock;
    // What one image may cost: its download body, and its width and height in pixels.
    qint64 maxBodyBytes = qint64(20) << 20;
    int maxImageSide = 8192;
    // Limits of one download: the whole request, and the longest wait for the next bytes.
    int requestTimeoutMs = 60000;
    int idleTimeoutMs = 60000;
};

class ImageStore : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static constexpr int memoryCountLimit = 400;
    static constexpr qint64 memoryByteLimit = qint64(512) << 20;
    static constexpr qint64 diskBudget = 524288000;  // 500 MiB
    static constexpr int transferTimeoutMs = 60000;

    // A store on its own cache root ("img" and "api" below it). The image folder is created.
    explicit ImageStore(const QString &rootDirectory, ImageStoreOptions options = {},
                        QObject *parent = nullptr);
    ~ImageStore() override;

    // The process-wide instance on the user's cache root, trusting the build's certificate.
    // Made on first use; lives on the application's thread until the application ends.
    static ImageStore *shared();
    static ImageStore *create(QQmlEngine *, QJSEngine *);

    QString rootDirectory() const;
    QString imageDirectory() const;
    QString apiDirectory() const;
    // The file that holds (or will hold) the bytes of an address.
    QString imageFile(const QString &url) const;

    // Keeps the downloaded bytes of an address in its file, whole or not at all.
    bool saveImageFile(const QString &url, const QByteArray &bytes) const;

    // The decoded image of an address if it is in memory, else a null image. Never waits.
    QImage cached(const QString &url) const;

    // The shared load of an address: already finished for memory hits and refused addresses.
    // The future always finishes with exactly one result; a null QImage means no image. (It is
    // cancelled without a result only when the store is destroyed while the load runs.)
    QFuture<QImage> request(const QString &url);
    // Coroutine form: resumes on the awaiting thread with the image or a null one; a memory hit
    // or a refused address completes without suspending.
    QCoro::Task<QImage> image(QString url);
    // Callback form: `done` runs later on the calling thread, unless `context` (which must live
    // on the calling thread) has been destroyed by then. Never called from inside load().
    void load(const QString &url, QObject *context, std::function<void(const QImage &)> done);

    // Brings the image folder within `budget` bytes, keeping the most recently used files.
    void trimDisk(qint64 budget) const;
    // Empties memory, removes the "img" and "api" folders, and creates "img" again, empty.
    // Loads in flight finish normally and write into the new folder.
    void clear();
    int memoryCount() const;

    // Everything under a cache root, in MiB (0 when the root cannot be walked).
    static double diskUsageMB(const QString &rootDirectory);
    // The same for the user's cache root.
    static double diskUsageMB();
    // diskUsageMB() on a background thread; the future always carries the result.
    static QFuture<double> diskUsageMBAsync();
    // Empties both caches of the user's cache root (clear() on the shared instance).
    static void clearAll();
    // Lower-case hexadecimal SHA-1 of a text's UTF-8 bytes.
    static QString fileKey(const QString &text);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
