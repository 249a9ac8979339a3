#pragma once
// One colour over a box, its opacity ramped leading to trailing (`across`) and top to bottom
// (`down`), drawn as those two gradients laid one over the other would blend, but in one pass:
// over a full-size area that is one blended layer fewer per frame under a software renderer.
#include <QColor>
#include <QList>
#include <QPointF>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class CrossedShade : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    // Stops as (position 0..1, opacity), in order; before the first and after the last stop the
    // opacity holds, as in a gradient.
    Q_PROPERTY(QList<QPointF> across READ across WRITE setAcross NOTIFY changed)
    Q_PROPERTY(QList<QPointF> down READ down WRITE setDown NOTIFY changed)

public:
    explicit CrossedShade(QQuickItem *parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor &c);
    QList<QPointF> across() const { return m_across; }
    void setAcross(const QList<QPointF> &stops);
    QList<QPointF> down() const { return m_down; }
    void setDown(const QList<QPointF> &stops);

    // The opacity at (x, y), both 0..1 across the box: the vertical layer over the horizontal.
    qreal opacityAt(qreal x, qreal y) const;
    static qreal ramp(const QList<QPointF> &stops, qreal at);

signals:
    void changed();

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    void setStops(QList<QPointF> &field, const QList<QPointF> &stops);

    QColor m_color = Qt::black;
    QList<QPointF> m_across;
    QList<QPointF> m_down;
};
