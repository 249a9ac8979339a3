#pragma once
// Shows the picture of an ImageLoader as a scene-graph texture shared by every item of the
// window that shows the same address in the same shape. The loader has the picture resampled
// and cut to this item's size (`pixelSize`) off the GUI thread; the texture is made from it once,
// after which no item keeps the picture itself. Nothing is painted here.
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include "ImageLoader.h"

// An item that draws an ImageLoader's picture, updated whenever the loader's state changes.
class LoaderItem : public QQuickItem
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(ImageLoader *loader READ loader WRITE setLoader NOTIFY loaderChanged)

public:
    explicit LoaderItem(QQuickItem *parent = nullptr);

    ImageLoader *loader() const { return m_loader; }
    void setLoader(ImageLoader *loader);

signals:
    void loaderChanged();

protected:
    QPointer<ImageLoader> m_loader;
};

class ImageSurface : public LoaderItem
{
    Q_OBJECT
    QML_ELEMENT
    // The item's size in device pixels: the size the loader asks for.
    Q_PROPERTY(QSize pixelSize READ pixelSize NOTIFY pixelSizeChanged)
    Q_PROPERTY(qreal devicePixelRatio READ devicePixelRatio NOTIFY pixelSizeChanged)
    // Kept by the picture itself (the loader's shape); here for callers that read them.
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
    Q_PROPERTY(int alignment READ alignment WRITE setAlignment NOTIFY alignmentChanged)

public:
    explicit ImageSurface(QQuickItem *parent = nullptr);

    QSize pixelSize() const { return m_pixelSize; }
    qreal devicePixelRatio() const { return m_dpr; }
    qreal radius() const { return m_radius; }
    void setRadius(qreal r);
    int alignment() const { return m_alignment; }
    void setAlignment(int a);

    // Where an image of `imageSize` lands when it fills `box` keeping `alignment`'s part.
    static QRectF fillRect(const QSizeF &imageSize, const QRectF &box, Qt::Alignment alignment);

signals:
    void pixelSizeChanged();
    void radiusChanged();
    void alignmentChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &data) override;

private:
    void measure();

    QSize m_pixelSize;
    qreal m_dpr = 1;
    qreal m_radius = 0;
    int m_alignment = Qt::AlignCenter;
};

// Makes the shared texture of an ImageLoader's picture before any item shows it, so that the
// frame which first shows it (a carousel's cross-fade) has no upload left to do. Draws nothing:
// the texture is used over an empty rectangle, which is enough for the renderer to upload it.
// Its texture is kept while the loader is set, and let go when it is cleared.
class TexturePrimer : public LoaderItem
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit TexturePrimer(QQuickItem *parent = nullptr);

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void itemChange(ItemChange change, const ItemChangeData &data) override;
};
