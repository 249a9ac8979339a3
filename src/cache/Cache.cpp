/*
 * Loads images by address from memory, then disk, then the network. request() answers from memory
 * or joins a load in flight; otherwise a pool thread tries the file, the network thread downloads
 * what the file could not give, and a pool thread decodes and saves the body. A completed load
 * passes through finish(), which settles the future that coroutines and callbacks wait on. Failure
 * shows as a null image. Tasks hold raw pointers to the private part, so the destructor must stop
 * the threads before that part goes.
 */
#include "Cache.h"

#include "BuildConfig.h"
#include "CachePaths.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHash>
#include <QImageReader>
#include <QJSEngine>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QPromise>
#include <QSaveFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <list>

namespace {

// Least recently used images, bounded by count and by pixel bytes. Not locked: the owner locks.
class ImageMemory
{
public:
    QImage find(const QString &key)
    {
        auto it = m_entries.find(key);
        if (it == m_entries.end())
            return {};
        // A lookup counts as a use. Splicing moves the node itself, so the iterator kept in the
        // entry stays valid.
        m_order.splice(m_order.begin(), m_order, it->position);
        return it->image;
    }

    void insert(const QString &key, const QImage &image)
    {
        // An older entry for the key goes first, so its bytes are not counted twice and the key
        // stands in the order once.
        remove(key);
        m_order.push_front(key);
        const qint64 bytes = image.sizeInBytes();
        m_entries.insert(key, Entry{image, bytes, m_order.begin()});
        m_bytes += bytes;
        // The newest entry stays even when it alone passes the byte limit.
        while (m_entries.size() > 1
               && (m_entries.size() > ImageStore::memoryCountLimit
                   || m_bytes > ImageStore::memoryByteLimit))
            remove(m_order.back());
    }

    void clear()
    {
        m_entries.clear();
        m_order.clear();
        m_bytes = 0;
    }

    int count() const { return int(m_entries.size()); }

private:
    struct Entry
    {
        QImage image;
        qint64 bytes = 0;
        // This key's node in m_order; list iterators stay valid while other nodes are added or
        // removed.
        std::list<QString>::iterator position;
    };

    void remove(const QString &key)
    {
        auto it = m_entries.find(key);
        if (it == m_entries.end())
            return;
        m_bytes -= it->bytes;
        // The key may be a reference into this very node, as when insert() passes m_order.back(),
        // so it must not be read after this erase.
        m_order.erase(it->position);
        m_entries.erase(it);
    }

    QHash<QString, Entry> m_entries;
    std::list<QString> m_order;  // most recently used first
    // Sum of the bytes fields of all entries. The size is kept per entry so that removal subtracts
    // exactly what was added.
    qint64 m_bytes = 0;
};

// One load, handed from task to task by shared pointer. If the last holder lets go before
// finish(), the promise's destructor cancels the future, so waiters are still released.
struct Load
{
    QString url;
    QString file;
    QPromise<QImage> promise;
    bool tooLarge = false;
};
using LoadPtr = std::shared_ptr<Load>;

bool isLoadable(const QString &url)
{
    if (!url.startsWith(QLatin1String("https://")))
        return false;
    const QUrl parsed(url, QUrl::StrictMode);
    return parsed.isValid() && !parsed.host().isEmpty();
}

// Bytes → image, refusing anything that is no image or whose pixels would cost too much.
QImage decode(const QByteArray &bytes, int maxSide)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Taken from the header where the format allows it, so an oversized picture is refused before
    // its pixels are allocated. Where the size is not known up front it is invalid here, and the
    // check after reading decides.
    const QSize size = reader.size();
    if (size.isValid()
        && (size.width() > maxSide || size.height() > maxSide))
        return {};
    QImage image = reader.read();
    if (image.isNull() || image.width() > maxSide || image.height() > maxSide)
        return {};
    // Painting and texture upload are cheapest from these formats; convert here, off the GUI thread.
    const QImage::Format wanted =
        image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    if (image.format() != wanted)
        image.convertTo(wanted);
    return image;
}

// Gives an already finished future, so a coroutine awaiting it goes on without suspending.
QFuture<QImage> finishedWith(const QImage &image)
{
    QPromise<QImage> promise;
    promise.start();
    promise.addResult(image);
    promise.finish();
    return promise.future();
}

QImage resultOf(const QFuture<QImage> &future)
{
    // A cancelled future holds no result to fetch; it reads as a null image, like a failed load.
    return future.resultCount() > 0 ? future.resultAt(0) : QImage();
}

// Resumes the awaiting coroutine on its own thread once the future has finished. Holds only a
// pointer: the future lives in the coroutine's frame.
struct FutureAwaiter
{
    const QFuture<QImage> *future;

    bool await_ready() const noexcept { return future->isFinished(); }
    void await_suspend(std::coroutine_handle<> waiting) const
    {
        // Created on the awaiting thread, whose event loop delivers the signal; without a running
        // loop there the coroutine would not resume. The signal is connected before setFuture() so
        // that no finish is missed.
        auto *watcher = new QFutureWatcher<QImage>();
        QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, waiting] {
            // Deferred because the watcher is still emitting, and scheduled before resume(), which
            // may run the coroutine to its end and free its frame.
            watcher->deleteLater();
            waiting.resume();
        });
        watcher->setFuture(*future);
    }
    void await_resume() const noexcept {}
};

QString folderName(const QString &path) { return QFileInfo(path).fileName(); }

// Owns the network manager; lives on the store's network thread.
class Fetcher : public QObject
{
public:
    QNetworkAccessManager *manager()
    {
        // Made at first use rather than in the constructor, so that it belongs to the network
        // thread that calls this. As a child it goes with the fetcher.
        if (!m_manager) {
            m_manager = new QNetworkAccessManager(this);
            // A stalled transfer would otherwise keep its address in flight for good.
            m_manager->setTransferTimeout(ImageStore::transferTimeoutMs);
        }
        return m_manager;
    }

private:
    QNetworkAccessManager *m_manager = nullptr;
};

} // namespace

// State shared by callers, pool and network thread. The settings are filled in before any thread
// starts and only read afterwards. Lock order matters: request() takes memoryMutex while holding
// lock, so code holding memoryMutex must never take lock.
struct ImageStore::Private
{
    QString root;
    QString imageDir;
    QString apiDir;
    QSslConfiguration ssl;
    std::function<QDateTime()> clock;
    qint64 maxBodyBytes = 0;
    int maxImageSide = 0;

    mutable QMutex memoryMutex;
    mutable ImageMemory memory;

    QMutex lock;  // guards inFlight only
    QHash<QString, QFuture<QImage>> inFlight;

    QThreadPool pool;
    QThread networkThread;
    QMutex fetcherMutex;
    Fetcher *fetcher = nullptr;  // null once the store is shutting down
    QThread *trimThread = nullptr;

    void remember(const QString &url, const QImage &image)
    {
        QMutexLocker locker(&memoryMutex);
        memory.insert(url, image);
    }

    // Runs on whichever thread has the outcome. A null image is not remembered, so the next
    // request for that address tries again.
    void finish(const LoadPtr &load, const QImage &image)
    {
        // Memory first, then the table: a request in between finds one or the other.
        if (!image.isNull())
            remember(load->url, image);
        {
            QMutexLocker locker(&lock);
            inFlight.remove(load->url);
        }
        // Done outside the lock: finishing can run continuations right here, and one that calls
        // request() would need the same lock.
        load->promise.addResult(image);
        load->promise.finish();
    }

    // Pool thread: the file, if it holds an image; otherwise a download.
    void readFile(const LoadPtr &load)
    {
        QFile file(load->file);
        // The size is checked before reading, so an oversized file never enters memory. A missing,
        // oversized or undecodable file leads to the download below.
        if (file.open(QIODevice::ReadOnly) && file.size() <= maxBodyBytes) {
            const QImage image = decode(file.readAll(), maxImageSide);
            if (!image.isNull()) {
                // The file time orders the trim: reading marks the file as recently used.
                file.setFileTime(clock ? clock() : QDateTime::currentDateTime(),
                                 QFileDevice::FileModificationTime);
                finish(load, image);
                return;
            }
        }
        file.close();
        QFile::remove(load->file);
        // Held until the call is queued, so the destructor cannot take the fetcher away between
        // the test and its use.
        QMutexLocker locker(&fetcherMutex);
        if (!fetcher)
            return;  // shutting down: the promise goes with the load and cancels the future
        Fetcher *target = fetcher;
        // If the fetcher is deleted before the call runs, Qt drops the call; that releases the
        // load and cancels its future.
        QMetaObject::invokeMethod(
            target, [this, target, load] { download(target, load); }, Qt::QueuedConnection);
    }

    // Network thread.
    void download(Fetcher *fetcher, const LoadPtr &load)
    {
        QNetworkRequest request{QUrl(load->url)};
        request.setSslConfiguration(ssl);
        QNetworkReply *reply = fetcher->manager()->get(request);
        const qint64 limit = maxBodyBytes;
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                         [reply, load, limit](qint64 received, qint64 total) {
                             // An unknown length is reported as -1, so then only the received
                             // bytes count. A declared length over the limit ends the transfer at
                             // the first report.
                             if (received > limit || total > limit) {
                                 // Set before abort(), which may run the finished handler at once.
                                 load->tooLarge = true;
                                 reply->abort();
                             }
                         });
        QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply, load] {
            reply->deleteLater();
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            if (load->tooLarge || reply->error() != QNetworkReply::NoError || status > 399) {
                finish(load, {});
                return;
            }
            QByteArray body = reply->readAll();
            // Decoding goes back to the pool, leaving the network thread free for other transfers.
            pool.start([this, load, body = std::move(body)] { store(load, body); });
        });
    }

    // Pool thread: decode a downloaded body and keep it on disk.
    void store(const LoadPtr &load, const QByteArray &body)
    {
        const QImage image = decode(body, maxImageSide);
        // Only a body that decodes is written, so an answer that is no picture never reaches the
        // disk.
        if (!image.isNull()) {
            QDir().mkpath(imageDir);  // clear() may have removed it meanwhile
            // Writes to a temporary file that commit() renames into place, so readers never meet a
            // half-written image. If saving fails, the image is still delivered.
            QSaveFile file(load->file);
            if (file.open(QIODevice::WriteOnly)) {
                file.write(body);
                file.commit();
            }
        }
        finish(load, image);
    }
};

ImageStore::ImageStore(const QString &rootDirectory, ImageStoreOptions options, QObject *parent)
    : QObject(parent), d(std::make_unique<Private>())
{
    d->root = rootDirectory;
    // Only the last folder name comes from CachePaths: with root /tmp/x and a path ending in
    // /pics, the result would be /tmp/x/pics. A store with its own root thus keeps the usual
    // layout.
    d->imageDir = rootDirectory + QLatin1Char('/') + folderName(CachePaths::imageDirectory());
    d->apiDir = rootDirectory + QLatin1Char('/') + folderName(CachePaths::apiDirectory());
    d->clock = std::move(options.clock);
    d->maxBodyBytes = options.maxBodyBytes;
    d->maxImageSide = options.maxImageSide;
    d->ssl = QSslConfiguration::defaultConfiguration();
    if (!options.trustedCertPem.isEmpty())
        d->ssl.addCaCertificates(QSslCertificate::fromData(options.trustedCertPem, QSsl::Pem));

    // Leaves one core free within bounds of two to four threads: 1 core gives 2, 4 cores give 3,
    // 16 cores give 4.
    d->pool.setMaxThreadCount(std::clamp(QThread::idealThreadCount() - 1, 2, 4));
    d->pool.setObjectName(QStringLiteral("ImageStore pool"));
    // Has no parent, since Qt does not move an object with a parent to another thread; the
    // destructor arranges its deletion.
    d->fetcher = new Fetcher;
    d->fetcher->moveToThread(&d->networkThread);
    d->networkThread.setObjectName(QStringLiteral("ImageStore network"));
    d->networkThread.start();

    QDir().mkpath(d->imageDir);

    if (options.trimAtStart) {
        d->trimThread = QThread::create([this] { trimDisk(diskBudget); });
        d->trimThread->setObjectName(QStringLiteral("ImageStore trim"));
        d->trimThread->start(QThread::IdlePriority);
    }
}

ImageStore::~ImageStore()
{
    // Must end first, as its task uses this object. trimDisk() looks for the interruption before
    // each file, which keeps the wait short.
    if (d->trimThread) {
        d->trimThread->requestInterruption();
        d->trimThread->wait();
        delete d->trimThread;
    }
    Fetcher *fetcher = nullptr;
    {
        // From here on readFile() finds null and queues no download; one queued earlier goes with
        // the fetcher.
        QMutexLocker locker(&d->fetcherMutex);
        std::swap(fetcher, d->fetcher);
    }
    // Replies still running die with the manager, and their loads' futures are cancelled.
    QObject::connect(&d->networkThread, &QThread::finished, fetcher, &QObject::deleteLater);
    // The network thread stops before the pool is drained, because its finished handlers can still
    // start pool tasks.
    d->networkThread.quit();
    d->networkThread.wait();
    d->pool.waitForDone();
}

ImageStore *ImageStore::shared()
{
    static QBasicMutex mutex;
    static ImageStore *instance = nullptr;
    QMutexLocker locker(&mutex);
    if (!instance) {
        ImageStoreOptions options;
        options.trustedCertPem = QByteArray(BuildConfig::trustedCertPem);
        instance = new ImageStore(CachePaths::rootDirectory(), std::move(options));
        // The first caller may be on any thread, so the store is moved to the application's.
        // Without an application object no clean-up is registered and the store lives as long as
        // the process.
        if (auto *app = QCoreApplication::instance()) {
            if (instance->thread() != app->thread())
                instance->moveToThread(app->thread());
            // Stop the worker threads before the application's own teardown.
            qAddPostRoutine([] {
                delete instance;
                instance = nullptr;
            });
        }
    }
    return instance;
}

ImageStore *ImageStore::create(QQmlEngine *, QJSEngine *)
{
    ImageStore *store = shared();
    // Otherwise the QML engine could delete the shared store along with itself.
    QJSEngine::setObjectOwnership(store, QJSEngine::CppOwnership);
    return store;
}

QString ImageStore::rootDirectory() const { return d->root; }
QString ImageStore::imageDirectory() const { return d->imageDir; }
QString ImageStore::apiDirectory() const { return d->apiDir; }

QString ImageStore::imageFile(const QString &url) const
{
    return d->imageDir + QLatin1Char('/') + fileKey(url) + QStringLiteral(".img");
}

QImage ImageStore::cached(const QString &url) const
{
    // Looks in memory only. The lock is needed even for this read, because a hit reorders the
    // entries.
    QMutexLocker locker(&d->memoryMutex);
    return d->memory.find(url);
}

QFuture<QImage> ImageStore::request(const QString &url)
{
    if (!isLoadable(url))
        return finishedWith({});
    if (QImage image = cached(url); !image.isNull())
        return finishedWith(image);

    // Held from the table check to the insert, so two requests for one address cannot both start a
    // load.
    QMutexLocker locker(&d->lock);
    if (auto it = d->inFlight.constFind(url); it != d->inFlight.cend())
        return *it;
    // A load may have finished since the memory check; it put its image in memory first.
    if (QImage image = cached(url); !image.isNull())
        return finishedWith(image);
    auto load = std::make_shared<Load>();
    load->url = url;
    load->file = imageFile(url);
    load->promise.start();
    QFuture<QImage> future = load->promise.future();
    d->inFlight.insert(url, future);
    locker.unlock();

    Private *p = d.get();
    d->pool.start([p, load] { p->readFile(load); });
    return future;
}

QCoro::Task<QImage> ImageStore::image(QString url)
{
    // Only the future is used after the wait, never `this`: the store may be gone by then.
    const QFuture<QImage> future = request(url);
    co_await FutureAwaiter{&future};
    co_return resultOf(future);
}

void ImageStore::load(const QString &url, QObject *context,
                      std::function<void(const QImage &)> done)
{
    Q_ASSERT(context && context->thread() == QThread::currentThread());
    // The context owns the watcher: if it goes first, done is never called, though the load
    // carries on. Even an image already in memory is reported through the event loop, not from
    // inside this call.
    auto *watcher = new QFutureWatcher<QImage>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher,
                     [watcher, done = std::move(done)] {
                         watcher->deleteLater();
                         done(resultOf(watcher->future()));
                     });
    watcher->setFuture(request(url));
}

void ImageStore::trimDisk(qint64 budget) const
{
    QDir folder(d->imageDir);
    if (!folder.exists())
        return;
    const QFileInfoList entries =
        folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
    struct Entry
    {
        QString path;
        QDateTime time;
        qint64 size;
    };
    // Times and sizes are read once beforehand, so the sort works on fixed values while other
    // threads touch the files.
    std::vector<Entry> files;
    files.reserve(entries.size());
    for (const QFileInfo &info : entries)
        files.push_back({info.filePath(), info.lastModified(), info.size()});
    // Newest first; a file without a time counts as the oldest; ties keep the listed order.
    std::stable_sort(files.begin(), files.end(), [](const Entry &a, const Entry &b) {
        if (!a.time.isValid())
            return false;
        return !b.time.isValid() || a.time > b.time;
    });
    qint64 total = 0;
    for (const Entry &file : files) {
        if (QThread::currentThread()->isInterruptionRequested())
            return;
        // A removed file still counts, so once the budget is passed all older files go too. With a
        // budget of 100 and sizes 60, 50 and 10, newest first, the totals are 60, 110 and 120:
        // only the first stays, although the last would fit.
        total += std::max<qint64>(file.size, 0);
        if (total > budget)
            QFile::remove(file.path);
    }
}

void ImageStore::clear()
{
    {
        QMutexLocker locker(&d->memoryMutex);
        d->memory.clear();
    }
    // Loads in flight are not stopped, so one that finishes later can put its image back in memory
    // and on disk.
    QDir(d->imageDir).removeRecursively();
    QDir(d->apiDir).removeRecursively();
    QDir().mkpath(d->imageDir);
}

int ImageStore::memoryCount() const
{
    QMutexLocker locker(&d->memoryMutex);
    return d->memory.count();
}

double ImageStore::diskUsageMB(const QString &rootDirectory)
{
    if (rootDirectory.isEmpty() || !QFileInfo(rootDirectory).isDir())
        return 0;
    qint64 total = 0;
    QDirIterator it(rootDirectory, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        // A link reports its target's size, and the target may lie outside the cache or be counted
        // already.
        if (!info.isSymLink())
            total += std::max<qint64>(info.size(), 0);
    }
    // Divides by 1,048,576, so 3,145,728 bytes give 3.0.
    return double(total) / double(1 << 20);
}

double ImageStore::diskUsageMB() { return diskUsageMB(CachePaths::rootDirectory()); }

QFuture<double> ImageStore::diskUsageMBAsync()
{
    // Shared so that the promise lives until the task has run. The task calls only a static
    // function and needs no store.
    auto promise = std::make_shared<QPromise<double>>();
    promise->start();
    QFuture<double> future = promise->future();
    QThreadPool::globalInstance()->start([promise] {
        promise->addResult(diskUsageMB());
        promise->finish();
    });
    return future;
}

// Creates the shared store if there is none yet; going through it empties its memory along with
// the files.
void ImageStore::clearAll() { shared()->clear(); }

QString ImageStore::fileKey(const QString &text) { return CachePaths::fileKey(text); }
