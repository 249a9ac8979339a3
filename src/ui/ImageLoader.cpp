#include "ImageLoader.h"

#include "ImageStore.h"

ImageLoader::ImageLoader(QObject *parent) : QObject(parent)
{
    m_reshape.setSingleShot(true);
    m_reshape.setInterval(120);
    connect(&m_reshape, &QTimer::timeout, this, [this] { start(true); });
}

ImageLoader::~ImageLoader()
{
    // Only the store it was counted in: the shared one may already be gone at exit.
    if (m_usedIn && !m_imageKey.isEmpty())
        m_usedIn->letGo(m_imageKey);
}

void ImageLoader::useKey(const QString &key, const QImage &image)
{
    if (m_usedIn && !m_imageKey.isEmpty())
        m_usedIn->letGo(m_imageKey);
    m_usedIn = key.isEmpty() ? nullptr : store();
    if (m_usedIn)
        m_usedIn->use(key, image);
}

ImageStore *ImageLoader::store() const
{
    return m_store ? m_store.data() : ImageStore::shared();
}

void ImageLoader::setUrl(const QString &url)
{
    if (m_url == url)
        return;
    m_url = url;
    emit urlChanged();
    if (m_complete)
        start();
}

void ImageLoader::setFallback(const QString &fallback)
{
    // The fallback is read when a load starts; changing it alone starts nothing.
    if (m_fallback == fallback)
        return;
    m_fallback = fallback;
    emit fallbackChanged();
}

void ImageLoader::setPixelSize(const QSize &size)
{
    if (m_shape.pixels == size)
        return;
    m_shape.pixels = size;
    shapeChange();
}

void ImageLoader::setRadius(qreal radius)
{
    if (qFuzzyCompare(m_shape.radius + 1, radius + 1))
        return;
    m_shape.radius = radius;
    shapeChange();
}

void ImageLoader::setAlignment(int alignment)
{
    if (m_shape.alignment == alignment)
        return;
    m_shape.alignment = alignment;
    shapeChange();
}

void ImageLoader::setUrgent(bool urgent)
{
    if (m_urgent == urgent)
        return;
    m_urgent = urgent;
    emit urgentChanged();
}

void ImageLoader::setNeeded(bool needed)
{
    if (m_needed == needed)
        return;
    m_needed = needed;
    emit neededChanged();
    if (m_complete)
        start();
}

void ImageLoader::shapeChange()
{
    emit shapeChanged();
    if (!m_complete || !m_shape.isValid())
        return;
    // The first size starts the load; later changes bring the new form over the shown one.
    if (m_waitingForSize || !m_hasImage)
        start();
    else
        m_reshape.start();
}

void ImageLoader::componentComplete()
{
    m_complete = true;
    start();
}

QImage ImageLoader::takeImage()
{
    QImage image = peekImage();
    // The texture made from it is what stays; the store's memory keeps the shown form.
    m_image = QImage();
    return image;
}

QImage ImageLoader::peekImage() const
{
    if (m_image.isNull() && !m_imageKey.isEmpty())
        return store()->cachedByKey(m_imageKey);
    return m_image;
}

bool ImageLoader::holdImage()
{
    m_image = peekImage();
    return !m_image.isNull();
}

void ImageLoader::dropSuperseded(const QImage &result, const QString &url, const ImageShape &shape,
                                  const QString &key)
{
    // A form of the same address asked for at a size this view has already left (its first
    // layout), or while it was still needed, is shown by nobody here: memory would keep it
    // beside the one shown, or for nothing.
    if (!result.isNull() && m_url == url && (!m_needed || !(m_shape == shape)) && key != m_imageKey)
        store()->forget(key);
}

void ImageLoader::reload()
{
    if (m_complete && m_hasImage)
        start(true);
}

void ImageLoader::settle(const QImage &image, const QString &key, bool animated)
{
    // The same address in a new shape: its old form is not shown by this view any more, and
    // left in memory it would stay there beside the new one (a view's first layout is often
    // not its last).
    if (!image.isNull() && !m_imageKey.isEmpty() && m_imageKey != key
        && ImageShape::addressOf(m_imageKey) == ImageShape::addressOf(key))
        store()->forget(m_imageKey);
    // Also for the same key: a form read again after memory let it go is counted anew.
    const QString shown = image.isNull() ? QString() : key;
    useKey(shown, image);
    m_image = image;
    m_imageKey = shown;
    m_hasImage = !image.isNull();
    m_done = true;
    emit stateChanged();
    emit arrived(animated);
}

void ImageLoader::clearState()
{
    if (!m_hasImage && !m_done)
        return;
    useKey(QString(), QImage());
    m_image = QImage();
    m_imageKey.clear();
    m_hasImage = false;
    m_done = false;
    emit stateChanged();
}

void ImageLoader::start(bool quiet)
{
    m_reshape.stop();
    const quint64 generation = ++m_generation;
    if (!m_needed) {
        // Its file stays, so it comes back from the disk cache once needed again.
        if (!m_imageKey.isEmpty())
            store()->forget(m_imageKey);
        clearState();
        return;
    }
    if (!m_shape.isValid()) {
        // Nothing to ask for until the view knows its size.
        m_waitingForSize = true;
        clearState();
        return;
    }
    m_waitingForSize = false;
    // Memory first, so an image we already hold shows on the first frame.
    const QImage inMemory = store()->cached(m_url, m_shape);
    if (!inMemory.isNull()) {
        if (quiet && m_imageKey == m_shape.key(m_url))
            return;
        settle(inMemory, m_shape.key(m_url), false);
        return;
    }
    if (!quiet)
        clearState();
    run(generation, m_url, m_fallback, m_shape, quiet);
}

QCoro::Task<> ImageLoader::run(quint64 generation, QString url, QString fallback, ImageShape shape, bool quiet)
{
    QPointer<ImageLoader> self(this);
    QPointer<ImageStore> store(this->store());
    QImage result = co_await store->image(url, shape, m_urgent);
    QString key = shape.key(url);
    if (!self || !store)
        co_return;
    if (self->m_generation != generation) {
        self->dropSuperseded(result, url, shape, key);
        co_return;
    }
    if (result.isNull() && !fallback.isEmpty() && fallback != url) {
        result = co_await store->image(fallback, shape);
        key = shape.key(fallback);
        if (!self || !store)
            co_return;
        if (self->m_generation != generation) {
            self->dropSuperseded(result, url, shape, key);
            co_return;
        }
    }
    // A new form of a shown picture replaces it as it is; a failed one leaves it.
    if (quiet && result.isNull())
        co_return;
    self->settle(result, key, !quiet);
}
