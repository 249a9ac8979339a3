/*
 * Keeps an SVG's raw bytes and rasterises them on demand. setSource() loads the bytes and requests
 * an update; the base class then names the look by textureKey() and calls paintTexture() when that
 * look has to be drawn. Bytes that do not parse leave the texture transparent.
 */
#include "SvgPicture.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

SvgPicture::SvgPicture(QQuickItem *parent) : TexturedItem(parent) {}

void SvgPicture::setSource(const QString &source)
{
    if (m_source == source)
        return;
    m_source = source;
    // Emptied first, so a source that is refused or fails to open never shows the former picture.
    m_svg.clear();
    // "qrc:/a.svg" loses three characters and becomes ":/a.svg"; the colon has to stay for QFile.
    QString path = source;
    if (path.startsWith(QLatin1String("qrc:")))
        path.remove(0, 3);
    // Only the program's own files.
    if (path.startsWith(QLatin1String(":/"))) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            m_svg = f.readAll();
    }
    emit sourceChanged();
    update();
}

QString SvgPicture::textureKey() const
{
    return m_source;
}

void SvgPicture::paintTexture(QPainter *painter) const
{
    QSvgRenderer renderer(m_svg);
    if (!renderer.isValid())
        return;
    const QSize pixels(painter->device()->width(), painter->device()->height());
    QImage twice(pixels * 2, QImage::Format_ARGB32_Premultiplied);
    twice.fill(Qt::transparent);
    {
        // The braces end this painter before the image is read for scaling.
        QPainter p(&twice);
        // Fitted into the square, centred, as the picture's proportions allow.
        QSizeF size = renderer.viewBoxF().size();
        // A 20x10 view box in a 48x48 image becomes 48x24, drawn 12 pixels down.
        size.scale(QSizeF(twice.size()), Qt::KeepAspectRatio);
        renderer.render(&p, QRectF(QPointF((twice.width() - size.width()) / 2, (twice.height() - size.height()) / 2), size));
    }
    painter->save();
    painter->resetTransform();
    painter->drawImage(QPoint(0, 0), twice.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    painter->restore();
}
