#pragma once
// A soft glow or shadow around a rectangle, drawn like Qt5Compat's RectangularGlow (same
// properties, same falloff) but from one small pre-blurred texture per colour stretched as a
// nine-patch: no shader of its own and no offscreen pass.
#include <QColor>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class GlowBox : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    // How far the glow reaches outside the item, and the corner radius that widens its falloff.
    Q_PROPERTY(qreal glowRadius READ glowRadius WRITE setGlowRadius NOTIFY glowRadiusChanged)
    Q_PROPERTY(qreal cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY cornerRadiusChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
    explicit GlowBox(QQuickItem *parent = nullptr);

    qreal glowRadius() const { return m_glowRadius; }
    void setGlowRadius(qreal r);
    qreal cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(qreal r);
    QColor color() const { return m_color; }
    void setColor(const QColor &c);

    // The glow's strength (0..1) at a distance `d` from the edge of the glowing area along one
    // axis, with a falloff `ramp` long: the rectangle's glow is the product of both axes.
    static qreal falloff(qreal d, qreal ramp);

signals:
    void glowRadiusChanged();
    void cornerRadiusChanged();
    void colorChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    qreal m_glowRadius = 0;
    qreal m_cornerRadius = 0;
    QColor m_color = Qt::white;
};
