#pragma once
// The primary button's sheen: a slanted light band (clear, white at `peak`, clear across its
// width) crossing a rounded box, cut to the box's shape as geometry, so no offscreen mask pass.
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class SheenBand : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    // The band's leading edge, in widths of the item, before it is turned about its centre.
    Q_PROPERTY(qreal travel READ travel WRITE setTravel NOTIFY changed)
    // The band's width in widths of the item, its slant in degrees, its strongest opacity.
    Q_PROPERTY(qreal bandWidth READ bandWidth WRITE setBandWidth NOTIFY changed)
    Q_PROPERTY(qreal angle READ angle WRITE setAngle NOTIFY changed)
    Q_PROPERTY(qreal peak READ peak WRITE setPeak NOTIFY changed)
    // Corner radius of the box the band is cut to.
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY changed)

public:
    explicit SheenBand(QQuickItem *parent = nullptr);

    qreal travel() const { return m_travel; }
    void setTravel(qreal v);
    qreal bandWidth() const { return m_bandWidth; }
    void setBandWidth(qreal v);
    qreal angle() const { return m_angle; }
    void setAngle(qreal v);
    qreal peak() const { return m_peak; }
    void setPeak(qreal v);
    qreal radius() const { return m_radius; }
    void setRadius(qreal v);

    // The band cut to the box, as triangles: item coordinates and opacity per corner.
    struct Vertex
    {
        float x, y, alpha;
    };
    std::vector<Vertex> triangles() const;

signals:
    void changed();

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    void set(qreal &field, qreal v);

    qreal m_travel = -0.6;
    qreal m_bandWidth = 0.45;
    qreal m_angle = 20;
    qreal m_peak = 0.5;
    qreal m_radius = 12;
};
