#include "ImageStore.h"

#include "CacheFiles.h"
#include "CachePaths.h"
#include "Trust.h"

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
#include <QPainter>
#include <QPointer>
#include <QPromise>
#include <QTimer>
#include <QWaitCondition>
#include <QSslConfiguration>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <deque>
#include <list>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <unistd.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// Least recently used images, bounded by count and by pixel bytes; those no view shows (no
// use counted) have a smaller budget of their own. Not locked: the owner locks.
class ImageMemory
{
public:
    QImage find(const QString &key)
    {
        auto it = m_entries.find(key);
        if (it == m_entries.end())
            return {};
        m_order.splice(m_order.begin(), m_order, it->position);
        return it->image;
    }

    void insert(const QString &key, const QImage &image, int users = 0)
    {
        // A new form under a key in use keeps its users.
        if (auto it = m_entries.find(key); it != m_entries.end())
            users += it->users;
        remove(key);
        m_order.push_front(key);
        const qint64 bytes = image.sizeInBytes();
        m_entries.insert(key, Entry{image, bytes, m_order.begin(), users});
        m_bytes += bytes;
        if (users == 0)
            m_idleBytes += bytes;
        trim(key);
    }

    // One more view shows the picture under `key`; `image` is kept again when memory has let it
    // go meanwhile.
    void use(const QString &key, const QImage &image)
    {
        auto it = m_entries.find(key);
        if (it == m_entries.end()) {
            if (!image.isNull())
                insert(key, image, 1);
            return;
        }
        if (it->users++ == 0)
            m_idleBytes -= it->bytes;
        m_order.splice(m_order.begin(), m_order, it->position);
    }

    void letGo(const QString &key)
    {
        auto it = m_entries.find(key);
        if (it == m_entries.end() || it->users == 0)
            return;
        if (--it->users == 0) {
            m_idleBytes += it->bytes;
            trim(QString());
        }
    }

    void clear()
    {
        m_entries.clear();
        m_order.clear();
        m_bytes = 0;
        m_idleBytes = 0;
    }

    int count() const { return int(m_entries.size()); }
    qint64 bytes() const { return m_bytes; }
    qint64 idleBytes() const { return m_idleBytes; }

    void remove(const QString &key)
    {
        auto it = m_entries.find(key);
        if (it == m_entries.end())
            return;
        m_bytes -= it->bytes;
        if (it->users == 0)
            m_idleBytes -= it->bytes;
        m_order.erase(it->position);
        m_entries.erase(it);
    }

private:
    // The oldest go first: unshown ones past their budget, then any past the whole limits. The
    // newest entry stays even when it alone passes a limit.
    void trim(const QString &newest)
    {
        if (m_idleBytes > ImageStore::idleByteLimit) {
            QStringList idle;
            qint64 over = m_idleBytes - ImageStore::idleByteLimit;
            for (auto it = m_order.rbegin(); over > 0 && it != m_order.rend(); ++it) {
                const Entry &e = m_entries[*it];
                if (e.users == 0 && *it != newest) {
                    idle.append(*it);
                    over -= e.bytes;
                }
            }
            for (const QString &key : std::as_const(idle))
                remove(key);
        }
        while (m_entries.size() > 1
               && (m_entries.size() > ImageStore::memoryCountLimit
                   || m_bytes > ImageStore::memoryByteLimit))
            remove(m_order.back());
    }

    struct Entry
    {
        QImage image;
        qint64 bytes = 0;
        std::list<QString>::iterator position;
        int users = 0;  // views showing it
    };

    QHash<QString, Entry> m_entries;
    std::list<QString> m_order;  // most recently used first
    qint64 m_bytes = 0;
    qint64 m_idleBytes = 0;  // of the entries without users
};

using Waiter = std::function<void(const QImage &)>;

// One address being loaded. Waiters on the store's own thread are called there through one queued
// call per load; the promise serves request() and callers on other threads.
struct Load
{
    QString url;
    QString key;        // memory and in-flight key: the address, or the address in a shape
    ImageShape shape;   // valid for a shaped load
    bool remember = true;
    QString file;
    QPromise<QImage> promise;
    bool tooLarge = false;  // network thread only

    QMutex mutex;  // guards the three below
    std::vector<Waiter> waiters;
    bool done = false;
    QImage result;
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

QFuture<QImage> finishedWith(const QImage &image)
{
    QPromise<QImage> promise;
    promise.start();
    promise.addResult(image);
    promise.finish();
    return promise.future();
}

// Adds a waiter unless the load has finished; false then, and its result is there to take.
bool attach(Load &load, Waiter waiter)
{
    QMutexLocker locker(&load.mutex);
    if (load.done)
        return false;
    load.waiters.push_back(std::move(waiter));
    return true;
}

QImage resultOf(Load &load)
{
    QMutexLocker locker(&load.mutex);
    return load.result;
}

// Loading yields to the GUI thread when the machine is busy. On Linux a thread has its own nice
// value; QThread priorities other than idle do nothing there.
void lowerThisThreadOnce()
{
#ifdef Q_OS_LINUX
    thread_local bool lowered = false;
    if (!lowered) {
        lowered = true;
        setpriority(PRIO_PROCESS, id_t(gettid()), std::min(getpriority(PRIO_PROCESS, 0) + 5, 19));
    }
#endif
}

QString folderName(const QString &path) { return QFileInfo(path).fileName(); }

// Owns the network manager; lives on the store's network thread.
class Fetcher : public QObject
{
public:
    QNetworkAccessManager *manager()
    {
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

struct ImageStore::Private
{
    ImageStore *q = nullptr;
    QString root;
    QString imageDir;
    QString apiDir;
    QByteArray trustedCertPem;
    std::optional<QSslConfiguration> ssl;  // network thread only, made at its first download
    std::function<QDateTime()> clock;
    qint64 maxBodyBytes = 0;
    int maxImageSide = 0;
    int requestTimeoutMs = 0;
    int idleTimeoutMs = 0;

    mutable QMutex memoryMutex;
    mutable ImageMemory memory;

    QMutex lock;  // guards inFlight only
    QHash<QString, LoadPtr> inFlight;

    // File and decoding work: a queue drained by at most maxThreadCount pool tasks, so that a
    // burst of requests costs the caller a queue push each rather than a thread wake-up each.
    QThreadPool pool;
    QMutex workMutex;
    QWaitCondition workArrived;
    std::deque<std::function<void()>> work;
    int workers = 0;
    bool heapToGiveBack = false;  // work ran since the pool last gave freed heap back
    static constexpr int heapReturnDelayMs = 300;
    QThread networkThread;
    QMutex fetcherMutex;
    Fetcher *fetcher = nullptr;  // null once the store is shutting down
    std::atomic<bool> closing{false};
    QThread *trimThread = nullptr;

    // `first`: ahead of the work already waiting (a picture the user is looking at).
    void post(std::function<void()> job, bool first = false)
    {
        QMutexLocker locker(&workMutex);
        if (first)
            work.push_front(std::move(job));
        else
            work.push_back(std::move(job));
        heapToGiveBack = true;
        workArrived.wakeOne();
        if (workers < pool.maxThreadCount()) {
            ++workers;
            locker.unlock();
            pool.start([this] { drain(); });
        }
    }

    void drain()
    {
        lowerThisThreadOnce();
        for (;;) {
            std::function<void()> job;
            {
                QMutexLocker locker(&workMutex);
                // The last worker out waits a moment for more before it gives the heap back.
                if (work.empty() && workers == 1 && heapToGiveBack && !closing.load())
                    workArrived.wait(&workMutex, QDeadlineTimer(heapReturnDelayMs));
                if (work.empty()) {
                    const bool giveBack = workers == 1 && heapToGiveBack && !closing.load();
                    if (giveBack)
                        heapToGiveBack = false;
                    --workers;
                    locker.unlock();
                    if (giveBack)
                        giveHeapBack();
                    return;
                }
                job = std::move(work.front());
                work.pop_front();
            }
            job();
        }
    }

    std::atomic<int> decodes{0};
    QImage decodeCounted(const QByteArray &bytes)
    {
        ++decodes;
        return decode(bytes, maxImageSide);
    }

    // Each full-size decode is freed once shaped, and glibc keeps such freed blocks in its
    // heaps: a burst of loads would leave the process 10 to 40 MB larger. Given back once per
    // burst, on a thread at normal priority, as the trim holds each heap's lock meanwhile (3 to
    // 45 ms measured here) and a lowered pool thread could hold it longer on a busy machine.
    static void giveHeapBack()
    {
#if defined(__GLIBC__)
        QThreadPool::globalInstance()->start([] { malloc_trim(0); });
#endif
    }

    void remember(const QString &url, const QImage &image)
    {
        QMutexLocker locker(&memoryMutex);
        memory.insert(url, image);
    }

    // The memory lookup of request(): a memory hit or a refused address answers at once
    // (`load` stays null); otherwise the address's load, made and started if none runs.
    struct Joined
    {
        LoadPtr load;
        QImage image;
    };
    Joined join(const QString &url, bool keep = true)
    {
        // A waiter resumed by the store's destructor may ask again: nothing new starts then.
        if (closing.load() || !isLoadable(url))
            return {};
        if (QImage image = q->cached(url); !image.isNull())
            return {nullptr, image};

        QMutexLocker locker(&lock);
        if (auto it = inFlight.constFind(url); it != inFlight.cend())
            return {*it, {}};
        // A load may have finished since the memory check; it put its image in memory first.
        if (QImage image = q->cached(url); !image.isNull())
            return {nullptr, image};
        auto load = std::make_shared<Load>();
        load->url = url;
        load->key = url;
        load->remember = keep;
        load->promise.start();
        inFlight.insert(url, load);
        locker.unlock();

        post([this, load] { readFile(load); });
        return {load, {}};
    }

    Joined joinShaped(const QString &url, const ImageShape &shape, bool first = false)
    {
        if (closing.load() || !isLoadable(url))
            return {};
        if (!shape.isValid())
            return join(url);
        if (QImage image = q->cached(url, shape); !image.isNull())
            return {nullptr, image};
        const QString key = shape.key(url);
        QMutexLocker locker(&lock);
        if (auto it = inFlight.constFind(key); it != inFlight.cend())
            return {*it, {}};
        if (QImage image = q->cachedByKey(key); !image.isNull())
            return {nullptr, image};
        auto load = std::make_shared<Load>();
        load->url = url;
        load->key = key;
        load->shape = shape;
        load->promise.start();
        inFlight.insert(key, load);
        locker.unlock();

        post([this, load] { readShaped(load); }, first);
        return {load, {}};
    }

    // Pool thread: the file decoded and shaped; without a usable file, the address's shared
    // load downloads it (its full decode is not kept) and this load shapes what it brings.
    void readShaped(const LoadPtr &load)
    {
        const QString file = q->imageFile(load->url);
        const auto read = CacheFiles::read(root, file, maxBodyBytes,
                                           clock ? clock() : QDateTime::currentDateTime());
        if (read) {
            const QImage image = decodeCounted(read->bytes);
            if (!image.isNull()) {
                finish(load, load->shape.apply(image));
                return;
            }
        }
        const Joined plain = join(load->url, false);
        if (!plain.load) {
            finish(load, plain.image.isNull() ? QImage() : load->shape.apply(plain.image));
            return;
        }
        Waiter shapeIt = [this, load](const QImage &image) {
            if (image.isNull() || closing.load())
                finish(load, {}, true);
            else
                post([this, load, image] { finish(load, load->shape.apply(image)); });
        };
        if (!attach(*plain.load, shapeIt))
            shapeIt(resultOf(*plain.load));
    }

    // `direct`: call the waiters now; only on the store's own thread.
    void finish(const LoadPtr &load, const QImage &image, bool direct = false)
    {
        {
            // A shaped load waiting on its address's load is finished once only.
            QMutexLocker locker(&load->mutex);
            if (load->done)
                return;
        }
        // Memory first, then the table: a request in between finds one or the other.
        if (!image.isNull() && load->remember)
            remember(load->key, image);
        {
            QMutexLocker locker(&lock);
            if (inFlight.value(load->key) == load)
                inFlight.remove(load->key);
        }
        std::vector<Waiter> waiters;
        {
            QMutexLocker locker(&load->mutex);
            if (load->done)
                return;
            load->done = true;
            load->result = image;
            waiters.swap(load->waiters);
        }
        load->promise.addResult(image);
        load->promise.finish();
        if (waiters.empty())
            return;
        auto deliver = [waiters = std::move(waiters), image] {
            for (const Waiter &waiter : waiters)
                waiter(image);
        };
        if (direct)
            deliver();
        else
            QMetaObject::invokeMethod(q, std::move(deliver), Qt::QueuedConnection);
    }

    // Pool thread: the file, if it holds an image; otherwise a download.
    void readFile(const LoadPtr &load)
    {
        load->file = q->imageFile(load->url);
        // The file time orders the trim: reading marks the file as recently used. A link is
        // not ours: it is neither read nor followed.
        const auto read = CacheFiles::read(root, load->file, maxBodyBytes,
                                           clock ? clock() : QDateTime::currentDateTime());
        if (read) {
            const QImage image = decodeCounted(read->bytes);
            if (!image.isNull()) {
                finish(load, image);
                return;
            }
        }
        CacheFiles::remove(root, load->file);
        QMutexLocker locker(&fetcherMutex);
        if (!fetcher)
            return;  // shutting down: the destructor finishes the load
        Fetcher *target = fetcher;
        QMetaObject::invokeMethod(
            target, [this, target, load] { download(target, load); }, Qt::QueuedConnection);
    }

    // Network thread.
    void download(Fetcher *fetcher, const LoadPtr &load)
    {
        lowerThisThreadOnce();
        QNetworkRequest request{QUrl(load->url)};
        if (!ssl)
            ssl = Trust::sslConfiguration(trustedCertPem);
        request.setSslConfiguration(*ssl);
        request.setTransferTimeout(idleTimeoutMs);
        QNetworkReply *reply = fetcher->manager()->get(request);
        // The idle limit does not stop a slow trickle; this bounds the whole download.
        auto *whole = new QTimer(reply);
        whole->setSingleShot(true);
        QObject::connect(whole, &QTimer::timeout, reply, &QNetworkReply::abort);
        whole->start(requestTimeoutMs);
        const qint64 limit = maxBodyBytes;
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                         [reply, load, limit](qint64 received, qint64 total) {
                             if (received > limit || total > limit) {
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
            post([this, load, body = std::move(body)] { store(load, body); });
        });
    }

    // Pool thread: decode a downloaded body and keep it on disk.
    void store(const LoadPtr &load, const QByteArray &body)
    {
        const QImage image = decodeCounted(body);
        if (!image.isNull())
            q->saveImageFile(load->url, body);
        finish(load, image);
    }
};

ImageStore::ImageStore(const QString &rootDirectory, ImageStoreOptions options, QObject *parent)
    : QObject(parent), d(std::make_unique<Private>())
{
    d->q = this;
    d->root = rootDirectory;
    d->imageDir = rootDirectory + QLatin1Char('/') + folderName(CachePaths::imageDirectory());
    d->apiDir = rootDirectory + QLatin1Char('/') + folderName(CachePaths::apiDirectory());
    d->clock = std::move(options.clock);
    d->maxBodyBytes = options.maxBodyBytes;
    d->maxImageSide = options.maxImageSide;
    d->requestTimeoutMs = options.requestTimeoutMs;
    d->idleTimeoutMs = options.idleTimeoutMs;
    d->trustedCertPem = options.trustedCertPem;

    d->pool.setMaxThreadCount(std::clamp(QThread::idealThreadCount() - 1, 2, 4));
    d->pool.setObjectName(QStringLiteral("ImageStore pool"));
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
    d->closing.store(true);
    {
        QMutexLocker locker(&d->workMutex);
        d->workArrived.wakeAll();
    }
    if (d->trimThread) {
        d->trimThread->requestInterruption();
        d->trimThread->wait();
        delete d->trimThread;
    }
    Fetcher *fetcher = nullptr;
    {
        QMutexLocker locker(&d->fetcherMutex);
        std::swap(fetcher, d->fetcher);
    }
    // Replies still running die with the manager.
    QObject::connect(&d->networkThread, &QThread::finished, fetcher, &QObject::deleteLater);
    d->networkThread.quit();
    d->networkThread.wait();
    d->pool.waitForDone();
    // Deliveries already queued to this object would be dropped with it: make them now.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    // Whatever is still in flight will not finish: its waiters get no image, now.
    QList<LoadPtr> unfinished;
    {
        QMutexLocker locker(&d->lock);
        unfinished = d->inFlight.values();
    }
    for (const LoadPtr &load : std::as_const(unfinished))
        d->finish(load, {}, true);
}

ImageStore *ImageStore::shared()
{
    static QBasicMutex mutex;
    static ImageStore *instance = nullptr;
    QMutexLocker locker(&mutex);
    if (!instance) {
        ImageStoreOptions options;
        options.trustedCertPem = Trust::extraCertificatePem();
        instance = new ImageStore(CachePaths::rootDirectory(), std::move(options));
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

bool ImageStore::saveImageFile(const QString &url, const QByteArray &bytes) const
{
    // The folder is made again when clear() removed it meanwhile. Forced to the disk before
    // it takes its name: a cut image still decodes, and would be shown with a grey part.
    return CacheFiles::write(d->root, imageFile(url), bytes, true);
}

QImage ImageStore::cached(const QString &url) const
{
    QMutexLocker locker(&d->memoryMutex);
    return d->memory.find(url);
}

QImage ImageStore::cachedByKey(const QString &key) const
{
    QMutexLocker locker(&d->memoryMutex);
    return d->memory.find(key);
}

QImage ImageStore::cached(const QString &url, const ImageShape &shape) const
{
    if (!shape.isValid())
        return cached(url);
    const QString key = shape.key(url);
    if (QImage image = cachedByKey(key); !image.isNull())
        return image;
    // Someone holds the full decode: shaping it now is cheaper than a round through the pool.
    const QImage full = cached(url);
    if (full.isNull())
        return {};
    QImage shaped = shape.apply(full);
    d->remember(key, shaped);
    return shaped;
}

QString ImageShape::key(const QString &url) const
{
    return url + QStringLiteral("#%1x%2r%3a%4").arg(pixels.width()).arg(pixels.height())
        .arg(radius, 0, 'f', 2).arg(alignment);
}

QStringView ImageShape::addressOf(const QString &key)
{
    const qsizetype hash = key.lastIndexOf(QLatin1Char('#'));
    return hash < 0 ? QStringView(key) : QStringView(key).left(hash);
}

QRectF ImageShape::fillRect(const QSizeF &imageSize, const QRectF &box, Qt::Alignment alignment)
{
    if (imageSize.isEmpty() || box.isEmpty())
        return box;
    const qreal scale = qMax(box.width() / imageSize.width(), box.height() / imageSize.height());
    const QSizeF drawn = imageSize * scale;
    qreal x = box.x() + (box.width() - drawn.width()) / 2;
    qreal y = box.y() + (box.height() - drawn.height()) / 2;
    if (alignment & Qt::AlignLeft)
        x = box.x();
    else if (alignment & Qt::AlignRight)
        x = box.right() - drawn.width();
    if (alignment & Qt::AlignTop)
        y = box.y();
    else if (alignment & Qt::AlignBottom)
        y = box.bottom() - drawn.height();
    return QRectF(QPointF(x, y), drawn);
}

QImage ImageShape::apply(const QImage &image) const
{
    if (image.isNull() || pixels.isEmpty())
        return {};
    // Resample with a proper filter, then cut the rounded corners with an antialiased edge.
    const QRectF box(QPointF(0, 0), QSizeF(pixels));
    const QRectF target = fillRect(image.size(), box, Qt::Alignment(alignment));
    const bool opaque = radius <= 0 && !image.hasAlphaChannel();
    QImage out(pixels, opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    out.fill(opaque ? Qt::black : Qt::transparent);
    QPainter c(&out);
    c.setRenderHint(QPainter::Antialiasing);
    c.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSize targetPixels = target.size().toSize();
    if (targetPixels.isEmpty())
        return out;
    const QImage scaled = image.scaled(targetPixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (radius > 0) {
        // The rounded box filled with the picture: its edge antialiased, the corners left clear.
        QBrush picture(scaled);
        picture.setTransform(QTransform::fromTranslate(target.x(), target.y()));
        c.setPen(Qt::NoPen);
        c.setBrush(picture);
        c.drawRoundedRect(box, radius, radius);
    } else {
        c.drawImage(target.topLeft(), scaled);
    }
    c.end();
    return out;
}

QFuture<QImage> ImageStore::request(const QString &url)
{
    const Private::Joined joined = d->join(url);
    return joined.load ? joined.load->promise.future() : finishedWith(joined.image);
}

namespace {

// Resumes the coroutine on the thread it awaits on, with the load's result. Used as a named
// local: g++ 12 mishandles awaiter temporaries that have destructors.
struct LoadAwaiter
{
    LoadPtr load;
    QThread *storeThread = nullptr;
    QImage result;

    bool await_ready() const noexcept { return !load; }
    bool await_suspend(std::coroutine_handle<> waiting)
    {
        if (QThread::currentThread() == storeThread) {
            if (attach(*load, [this, waiting](const QImage &image) {
                    result = image;
                    waiting.resume();
                }))
                return true;
            result = resultOf(*load);
            return false;
        }
        auto *watcher = new QFutureWatcher<QImage>();
        QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [this, watcher, waiting] {
            watcher->deleteLater();
            result = resultOf(*load);
            waiting.resume();
        });
        watcher->setFuture(load->promise.future());
        return true;
    }
    QImage await_resume() const { return result; }
};

} // namespace

QCoro::Task<QImage> ImageStore::image(QString url)
{
    // Nothing of `this` is used after the wait: the store may be gone by then.
    Private::Joined joined = d->join(url);
    LoadAwaiter awaiter{std::move(joined.load), thread(), std::move(joined.image)};
    co_return co_await awaiter;
}

QCoro::Task<QImage> ImageStore::image(QString url, ImageShape shape, bool first)
{
    Private::Joined joined = d->joinShaped(url, shape, first);
    LoadAwaiter awaiter{std::move(joined.load), thread(), std::move(joined.image)};
    co_return co_await awaiter;
}

void ImageStore::load(const QString &url, QObject *context,
                      std::function<void(const QImage &)> done)
{
    Q_ASSERT(context && context->thread() == QThread::currentThread());
    Private::Joined joined = d->join(url);
    if (QThread::currentThread() == thread()) {
        Waiter waiter = [context = QPointer<QObject>(context), done = std::move(done)](
                            const QImage &image) {
            if (context)
                done(image);
        };
        if (!joined.load || !attach(*joined.load, waiter)) {
            const QImage image = joined.load ? resultOf(*joined.load) : joined.image;
            QMetaObject::invokeMethod(
                this, [waiter, image] { waiter(image); }, Qt::QueuedConnection);
        }
        return;
    }
    auto *watcher = new QFutureWatcher<QImage>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher,
                     [watcher, done = std::move(done)] {
                         watcher->deleteLater();
                         const QFuture<QImage> future = watcher->future();
                         done(future.resultCount() > 0 ? future.resultAt(0) : QImage());
                     });
    watcher->setFuture(joined.load ? joined.load->promise.future() : finishedWith(joined.image));
}

void ImageStore::trimDisk(qint64 budget) const
{
    QDir folder(d->imageDir);
    // A linked image folder is not ours to trim.
    if (CacheFiles::isLink(d->imageDir) || !folder.exists())
        return;
    const QFileInfoList entries = folder.entryInfoList(
        QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDir::NoSort);
    struct Entry
    {
        QString path;
        QDateTime time;
        qint64 size;
    };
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
        total += std::max<qint64>(file.size, 0);
        if (total > budget)
            CacheFiles::remove(d->root, file.path);
    }
}

void ImageStore::clear()
{
    {
        QMutexLocker locker(&d->memoryMutex);
        d->memory.clear();
    }
    // A linked folder is removed itself; what it points to is left alone.
    CacheFiles::removeTree(d->root, d->imageDir);
    CacheFiles::removeTree(d->root, d->apiDir);
    QDir().mkpath(d->imageDir);
}

void ImageStore::use(const QString &key, const QImage &image)
{
    QMutexLocker locker(&d->memoryMutex);
    d->memory.use(key, image);
}

void ImageStore::letGo(const QString &key)
{
    QMutexLocker locker(&d->memoryMutex);
    d->memory.letGo(key);
}

qint64 ImageStore::idleBytes() const
{
    QMutexLocker locker(&d->memoryMutex);
    return d->memory.idleBytes();
}

void ImageStore::forget(const QString &key)
{
    QMutexLocker locker(&d->memoryMutex);
    d->memory.remove(key);
}

int ImageStore::decodeCount() const
{
    return d->decodes.load();
}

int ImageStore::memoryCount() const
{
    QMutexLocker locker(&d->memoryMutex);
    return d->memory.count();
}

qint64 ImageStore::memoryBytes() const
{
    QMutexLocker locker(&d->memoryMutex);
    return d->memory.bytes();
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
        if (!info.isSymLink())
            total += std::max<qint64>(info.size(), 0);
    }
    return double(total) / double(1 << 20);
}

double ImageStore::diskUsageMB() { return diskUsageMB(CachePaths::rootDirectory()); }

QFuture<double> ImageStore::diskUsageMBAsync()
{
    auto promise = std::make_shared<QPromise<double>>();
    promise->start();
    QFuture<double> future = promise->future();
    QThreadPool::globalInstance()->start([promise] {
        promise->addResult(diskUsageMB());
        promise->finish();
    });
    return future;
}

void ImageStore::clearAll() { shared()->clear(); }

QString ImageStore::fileKey(const QString &text) { return CachePaths::fileKey(text); }
