#pragma once
// Draws one image scaled to fill the item (keeping its aspect ratio), with the part named by
// `alignment` kept when it overflows, inside an optionally rounded frame.
#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

class ImageSurface : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QImage image READ image WRITE setImage NOTIFY imageChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
    Q_PROPERTY(int alignment READ alignment WRITE setAlignment NOTIFY alignmentChanged)

public:
    explicit ImageSurface(QQuickItem *parent = nullptr);

    QImage image() const { return m_image; }
    void setImage(const QImage &image);
    qreal radius() const { return m_radius; }
    void setRadius(qreal r);
    int alignment() const { return m_alignment; }
    void setAlignment(int a);

    // Where an image of `imageSize` lands when it fills `box` keeping `alignment`'s part.
    static QRectF fillRect(const QSizeF &imageSize, const QRectF &box, Qt::Alignment alignment);

    void paint(QPainter *painter) override;

signals:
    void imageChanged();
    void radiusChanged();
    void alignmentChanged();

private:
    QImage m_image;
    // The image as painted at the last size (resampled, corners cut); repaints reuse it.
    QImage m_scaled;
    qreal m_radius = 0;
    int m_alignment = Qt::AlignCenter;
};
