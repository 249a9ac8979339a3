/*
 * Shows an item through a texture node chosen by a text key. A new size, a visibility change or a
 * subclass's update() leads to updatePaintNode(), which works out the pixel size, builds the key
 * and gives the node a callback that draws the look. renderImage() uses the same rounding and the
 * same render(), but needs no scene graph.
 */
#include "TexturedItem.h"

#include "SharedTextures.h"

#include <QPainter>
#include <QQuickWindow>
#include <cmath>

TexturedItem::TexturedItem(QQuickItem *parent) : QQuickItem(parent)
{
    // Without this flag the scene graph never calls updatePaintNode() for the item.
    setFlag(ItemHasContents);
}

QImage TexturedItem::render(const QSize &pixels, qreal dpr) const
{
    QImage img(pixels, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    // Set before the painter opens, so that subclasses draw in item units.
    img.setDevicePixelRatio(dpr);
    QPainter p(&img);
    paintTexture(&p);
    return img;
}

QImage TexturedItem::renderImage() const
{
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // Rounded up so no edge is lost: 10.5 units at a ratio of 1.5 are 15.75, hence 16 pixels.
    const QSize pixels(int(std::ceil(width() * dpr)), int(std::ceil(height() * dpr)));
    return pixels.isEmpty() ? QImage() : render(pixels, dpr);
}

void TexturedItem::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        update();
}

void TexturedItem::itemChange(ItemChange change, const ItemChangeData &data)
{
    QQuickItem::itemChange(change, data);
    // Hidden, the texture goes (see updatePaintNode); shown again, it is drawn again.
    if (change == ItemVisibleHasChanged)
        update();
}

QSGNode *TexturedItem::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    auto *node = static_cast<SharedTextureNode *>(old);
    const qreal dpr = window()->effectiveDevicePixelRatio();
    const QSize pixels(int(std::ceil(width() * dpr)), int(std::ceil(height() * dpr)));
    if (pixels.isEmpty() || !isVisible()) {
        // The old node is ours to delete when null is returned.
        delete node;
        return nullptr;
    }
    // The class name keeps apart two subclasses whose textureKey() and size agree, as in
    // "SvgPicture|:/a.svg|48x48@2".
    const QString key = QString::fromLatin1(metaObject()->className()) + QLatin1Char('|') + textureKey()
        + QStringLiteral("|%1x%2@%3").arg(pixels.width()).arg(pixels.height()).arg(dpr);
    if (!node)
        node = new SharedTextureNode(window());
    if (!node->show(key, [&] { return render(pixels, dpr); })) {
        delete node;
        return nullptr;
    }
    // Taken from the rounded pixels, not the item's size, so one texel covers one device pixel.
    node->setRect(QRectF(QPointF(0, 0), QSizeF(pixels) / dpr));
    return node;
}
