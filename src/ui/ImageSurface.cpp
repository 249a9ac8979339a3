#include "ImageSurface.h"

#include "SharedTextures.h"

#include <QQuickWindow>

LoaderItem::LoaderItem(QQuickItem *parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents);
}

void LoaderItem::setLoader(ImageLoader *loader)
{
    if (m_loader == loader)
        return;
    if (m_loader)
        disconnect(m_loader, nullptr, this, nullptr);
    m_loader = loader;
    if (loader)
        connect(loader, &ImageLoader::stateChanged, this, &QQuickItem::update);
    emit loaderChanged();
    update();
}

void ImageSurface::setRadius(qreal r)
{
    if (qFuzzyCompare(m_radius + 1, r + 1))
        return;
    m_radius = r;
    emit radiusChanged();
    update();
}

void ImageSurface::setAlignment(int a)
{
    if (m_alignment == a)
        return;
    m_alignment = a;
    emit alignmentChanged();
    update();
}

QRectF ImageSurface::fillRect(const QSizeF &imageSize, const QRectF &box, Qt::Alignment alignment)
{
    return ImageShape::fillRect(imageSize, box, alignment);
}

void ImageSurface::measure()
{
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const QSize pixels = (size() * dpr).toSize();
    if (pixels == m_pixelSize && qFuzzyCompare(dpr, m_dpr))
        return;
    m_pixelSize = pixels;
    m_dpr = dpr;
    emit pixelSizeChanged();
}

void ImageSurface::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size()) {
        measure();
        update();
    }
}

void ImageSurface::itemChange(ItemChange change, const ItemChangeData &data)
{
    QQuickItem::itemChange(change, data);
    if (change == ItemSceneChange || change == ItemDevicePixelRatioHasChanged)
        measure();
    // Hidden, the texture goes (see updatePaintNode); shown again, it is made again.
    if (change == ItemVisibleHasChanged)
        update();
}

QSGNode *ImageSurface::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    auto *node = static_cast<SharedTextureNode *>(old);
    if (!m_loader || !m_loader->hasImage() || width() <= 0 || height() <= 0) {
        delete node;
        return nullptr;
    }
    ImageLoader *loader = m_loader;
    // A hidden item keeps no texture (a carousel's slides, a page under another): the loader
    // holds the shown form instead, which the store's memory shares, so nothing is kept twice.
    // Without it in memory the texture stays, as it is the only copy.
    if (!isVisible()) {
        if (node && loader->holdImage()) {
            delete node;
            return nullptr;
        }
        return node;
    }
    if (!node)
        node = new SharedTextureNode(window());
    if (!node->show(loader->imageKey(), [loader] { return loader->takeImage(); })) {
        // Neither a texture nor the picture is left (the scene graph was rebuilt after the
        // store let it go): have it loaded again.
        QMetaObject::invokeMethod(loader, &ImageLoader::reload, Qt::QueuedConnection);
        delete node;
        return nullptr;
    }
    loader->dropImage();
    // The texture is drawn over the item; one made for an earlier size is stretched until the
    // picture at the new size comes.
    node->setRect(boundingRect());
    return node;
}

ImageSurface::ImageSurface(QQuickItem *parent) : LoaderItem(parent) {}

TexturePrimer::TexturePrimer(QQuickItem *parent) : LoaderItem(parent) {}

void TexturePrimer::itemChange(ItemChange change, const ItemChangeData &data)
{
    QQuickItem::itemChange(change, data);
    if (change == ItemVisibleHasChanged)
        update();
}

QSGNode *TexturePrimer::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    auto *node = static_cast<SharedTextureNode *>(old);
    ImageLoader *loader = m_loader;
    // Hidden (its page under another), it holds nothing.
    const bool wanted = loader && isVisible() && loader->hasImage() && !loader->imageKey().isEmpty();
    if (wanted && !node)
        node = new SharedTextureNode(window());
    // The loader keeps its picture: its own view takes it when it shows, or finds this texture.
    if (!wanted || !node->show(loader->imageKey(), [loader] { return loader->peekImage(); })) {
        delete node;
        return nullptr;
    }
    node->setRect(QRectF());
    return node;
}
