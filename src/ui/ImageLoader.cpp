#include "ImageLoader.h"

#include "ImageStore.h"

ImageLoader::ImageLoader(QObject *parent) : QObject(parent) {}

ImageLoader::~ImageLoader() = default;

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

void ImageLoader::componentComplete()
{
    m_complete = true;
    start();
}

void ImageLoader::settle(const QImage &image, bool animated)
{
    m_image = image;
    m_done = true;
    emit stateChanged();
    emit arrived(animated);
}

void ImageLoader::start()
{
    const quint64 generation = ++m_generation;
    // Memory first, so an image we already hold shows on the first frame.
    const QImage inMemory = store()->cached(m_url);
    if (!inMemory.isNull()) {
        settle(inMemory, false);
        return;
    }
    if (!m_image.isNull() || m_done) {
        m_image = QImage();
        m_done = false;
        emit stateChanged();
    }
    run(generation, m_url, m_fallback);
}

QCoro::Task<> ImageLoader::run(quint64 generation, QString url, QString fallback)
{
    QPointer<ImageLoader> self(this);
    QPointer<ImageStore> store(this->store());
    QImage result = co_await store->image(url);
    if (!self || !store || self->m_generation != generation)
        co_return;
    if (result.isNull() && !fallback.isEmpty() && fallback != url) {
        result = co_await store->image(fallback);
        if (!self || self->m_generation != generation)
            co_return;
    }
    self->settle(result, true);
}
