#include "ImageSurface.h"

#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>

ImageSurface::ImageSurface(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void ImageSurface::setImage(const QImage &image)
{
    if (m_image.cacheKey() == image.cacheKey() && m_image.isNull() == image.isNull())
        return;
    m_image = image;
    m_scaled = QImage();
    emit imageChanged();
    update();
}

void ImageSurface::setRadius(qreal r)
{
    if (qFuzzyCompare(m_radius, r))
        return;
    m_radius = r;
    m_scaled = QImage();
    emit radiusChanged();
    update();
}

void ImageSurface::setAlignment(int a)
{
    if (m_alignment == a)
        return;
    m_alignment = a;
    m_scaled = QImage();
    emit alignmentChanged();
    update();
}

QRectF ImageSurface::fillRect(const QSizeF &imageSize, const QRectF &box, Qt::Alignment alignment)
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

void ImageSurface::paint(QPainter *p)
{
    if (m_image.isNull() || width() <= 0 || height() <= 0)
        return;
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const QSize pixels = (size() * dpr).toSize();
    if (pixels.isEmpty())
        return;
    if (m_scaled.size() != pixels) {
        // Compose once per size: resample with a proper filter, then cut the rounded corners
        // with an antialiased mask. Repaints then draw the result 1:1.
        const QRectF box(QPointF(0, 0), QSizeF(pixels));
        const QRectF target = fillRect(m_image.size(), box, Qt::Alignment(m_alignment));
        m_scaled = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_scaled.fill(Qt::transparent);
        QPainter c(&m_scaled);
        c.setRenderHint(QPainter::Antialiasing);
        c.setRenderHint(QPainter::SmoothPixmapTransform);
        const QSize targetPixels = target.size().toSize();
        if (!targetPixels.isEmpty())
            c.drawImage(target.topLeft(),
                        m_image.scaled(targetPixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        if (m_radius > 0) {
            QPainterPath corners;
            corners.addRoundedRect(box, m_radius * dpr, m_radius * dpr);
            c.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            c.fillPath(corners, Qt::black);
        }
        c.end();
        m_scaled.setDevicePixelRatio(dpr);
    }
    p->drawImage(QPointF(0, 0), m_scaled);
}
