#pragma once
// The blurred shadow of a rounded rectangle, drawn like Qt5Compat's DropShadow of such a shape
// (the same Gaussian kernel) but from one small pre-blurred texture per look, stretched as a
// nine-patch: no offscreen pass. The item covers the shape; place it where the shadow falls.
#include <QColor>
#include <QImage>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class ShadowBox : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    // DropShadow's radius: the kernel reaches this far, with samples = 2 * radius + 1.
    Q_PROPERTY(int blurRadius READ blurRadius WRITE setBlurRadius NOTIFY blurRadiusChanged)
    // The corner radius of the shape that casts the shadow.
    Q_PROPERTY(qreal cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY cornerRadiusChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
    explicit ShadowBox(QQuickItem *parent = nullptr);

    int blurRadius() const { return m_blurRadius; }
    void setBlurRadius(int r);
    qreal cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(qreal r);
    QColor color() const { return m_color; }
    void setColor(const QColor &c);

    // The nine-patch texture: the blurred shape of a (2 * (corner + blur) + 1)-point square,
    // with `blur` points of room on every side; its middle row and column are what stretches.
    static QImage profile(int blur, int corner, const QColor &opaque);

signals:
    void blurRadiusChanged();
    void cornerRadiusChanged();
    void colorChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    int m_blurRadius = 0;
    qreal m_cornerRadius = 0;
    QColor m_color = Qt::black;
};
