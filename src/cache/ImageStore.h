#pragma once
// ImageStore: the process-wide artwork cache.
//
// Decoded images in memory (at most 400, and at most 64 MiB of pixels, 16 of them for pictures no
// view shows) in front of a folder of downloaded files, <cache root>/img/<fileKey(address)>.img,
// holding the bytes as the server sent them. Any number of requests for one address share one
// load. Only "https://" addresses load.
//
// Threads. Every member may be called from any thread; results are delivered on the calling
// thread, which must run an event loop (the GUI thread does). Downloads run on one worker thread
// that owns the QNetworkAccessManager; file reads, decoding and writes run on a small thread pool,
// both at a lower priority than the caller; once the pool has been idle a moment after a burst of
// loads, the heap the decodes freed is given back to the system. A caller pays a memory lookup,
// a queue push and a few short-held mutexes (about 5 µs per request on the store's own thread).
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
// Views ask for a picture as it is shown (ImageShape: its size in device pixels, rounded
// corners, the part kept): the file is decoded, resampled and cut on a pool thread, and memory
// keeps that shown form, one per address and shape, so it holds what is on screen.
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
#include <QRectF>
#include <QSize>
#include <QObject>
#include <QString>
#include <QCoro/QCoroTask>
#include <functional>
#include <memory>

class QQmlEngine;
class QJSEngine;

// How a picture is shown: its size in device pixels, its corner radius in device pixels and the
// part of it kept when it overflows (a Qt::Alignment).
struct ImageShape
{
    QSize pixels;
    qreal radius = 0;
    int alignment = Qt::AlignCenter;

    bool isValid() const { return !pixels.isEmpty(); }
    bool operator==(const ImageShape &o) const
    {
        return pixels == o.pixels && qFuzzyCompare(radius + 1, o.radius + 1) && alignment == o.alignment;
    }
    // The memory key of an address in this shape.
    QString key(const QString &url) const;
    // The address a memory key was made from.
    static QStringView addressOf(const QString &key);
    // The image resampled to fill `pixels` keeping `alignment`'s part, corners cut.
    QImage apply(const QImage &image) const;
    // Where an image of `imageSize` lands when it fills `box` keeping `alignment`'s part.
    static QRectF fillRect(const QSizeF &imageSize, const QRectF &box, Qt::Alignment alignment);
};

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
    // Shown pictures are small (a poster card is 0.2 MB): this keeps several screens of them.
    static constexpr qint64 memoryByteLimit = qint64(64) << 20;
    // Of that, pictures no view shows (see use()): enough for a few pages of cards to come back
    // at once when scrolled to again.
    static constexpr qint64 idleByteLimit = qint64(16) << 20;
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
    // The same for an address in a shape. A memory hit answers at once; so does a full decode
    // of the address already in memory, shaped then. Files are decoded and shaped off the
    // calling thread; one download per address serves every shape.
    QImage cached(const QString &url, const ImageShape &shape) const;
    QImage cachedByKey(const QString &key) const;
    // `first`: its file is read ahead of the loads already waiting for a decoding thread.
    QCoro::Task<QImage> image(QString url, ImageShape shape, bool first = false);

    // Callback form: `done` runs later on the calling thread, unless `context` (which must live
    // on the calling thread) has been destroyed by then. Never called from inside load().
    void load(const QString &url, QObject *context, std::function<void(const QImage &)> done);

    // Brings the image folder within `budget` bytes, keeping the most recently used files.
    void trimDisk(qint64 budget) const;
    // Empties memory, removes the "img" and "api" folders, and creates "img" again, empty.
    // Loads in flight finish normally and write into the new folder.
    void clear();
    // Lets go of one shown form in memory (a view moved to another size: the old form is not
    // shown any more). Its file stays, and views already holding it keep their copy.
    void forget(const QString &key);
    // Counts a view showing the form under `key` (kept again from `image` when memory let it go
    // meanwhile), and gives that count back. Forms no view shows are kept within idleByteLimit,
    // the least recently used going first.
    void use(const QString &key, const QImage &image);
    void letGo(const QString &key);
    int memoryCount() const;
    // Files and downloads decoded so far.
    int decodeCount() const;
    // Pixel bytes of the pictures kept in memory, and of those among them no view shows.
    qint64 memoryBytes() const;
    qint64 idleBytes() const;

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
