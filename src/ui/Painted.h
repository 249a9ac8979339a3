#pragma once
// Small drawings that Qt Quick's own items cannot make: a conic-gradient arc, rounded boxes with
// a gradient in any direction, and gradient-filled text. Each look is drawn once per window and
// size and shared as a texture (TexturedItem).
#include <QColor>
#include <QFont>
#include <QPointF>
#include "TexturedItem.h"
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The moving arc of the loading ring: a share of a circle stroked with an accent that
// fades in from transparent at its tail, starting at three o'clock and running clockwise.
// The circle's centre line touches the item's edges less half a line, so the whole stroke shows.
class RingArc : public TexturedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(qreal lineWidth READ lineWidth WRITE setLineWidth NOTIFY changed)
    Q_PROPERTY(qreal trim READ trim WRITE setTrim NOTIFY changed)

public:
    explicit RingArc(QQuickItem *parent = nullptr);
    QColor color() const { return m_color; }
    void setColor(const QColor &c);
    qreal lineWidth() const { return m_lineWidth; }
    void setLineWidth(qreal w);
    qreal trim() const { return m_trim; }
    void setTrim(qreal t);

signals:
    void changed();

protected:
    QString textureKey() const override;
    void paintTexture(QPainter *painter) const override;

private:
    QColor m_color = Qt::white;
    qreal m_lineWidth = 2;
    qreal m_trim = 0.72;
};

// A rounded box filled with a linear gradient of evenly spaced colours. `start` and `end`
// are in unit coordinates of the box (0,0 top-left, 1,1 bottom-right), so a diagonal
// gradient stretches with the box the way the design tools draw it.
class RoundedGradient : public TexturedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList colors READ colors WRITE setColors NOTIFY changed)
    Q_PROPERTY(QPointF start READ start WRITE setStart NOTIFY changed)
    Q_PROPERTY(QPointF end READ end WRITE setEnd NOTIFY changed)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY changed)

public:
    explicit RoundedGradient(QQuickItem *parent = nullptr);
    QVariantList colors() const { return m_colors; }
    void setColors(const QVariantList &c);
    QPointF start() const { return m_start; }
    void setStart(QPointF p);
    QPointF end() const { return m_end; }
    void setEnd(QPointF p);
    qreal radius() const { return m_radius; }
    void setRadius(qreal r);

signals:
    void changed();

protected:
    QString textureKey() const override;
    void paintTexture(QPainter *painter) const override;
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *data) override;

private:
    bool drawnAsGeometry() const;

    QVariantList m_colors;
    QPointF m_start{0, 0};
    QPointF m_end{1, 1};
    qreal m_radius = 0;
};

// Text filled with a vertical gradient from `topColor` to `bottomColor` over its line box.
// Right-aligned within its width when wider than the text; overflows to the left otherwise.
class GradientText : public TexturedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY changed)
    Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY changed)
    Q_PROPERTY(QColor topColor READ topColor WRITE setTopColor NOTIFY changed)
    Q_PROPERTY(QColor bottomColor READ bottomColor WRITE setBottomColor NOTIFY changed)
    Q_PROPERTY(qreal textWidth READ textWidth NOTIFY changed)

public:
    explicit GradientText(QQuickItem *parent = nullptr);
    QString text() const { return m_text; }
    void setText(const QString &t);
    QFont font() const { return m_font; }
    void setFont(const QFont &f);
    QColor topColor() const { return m_top; }
    void setTopColor(const QColor &c);
    QColor bottomColor() const { return m_bottom; }
    void setBottomColor(const QColor &c);
    qreal textWidth() const;

signals:
    void changed();

protected:
    QString textureKey() const override;
    void paintTexture(QPainter *painter) const override;

private:
    void relayout();

    QString m_text;
    QFont m_font;
    QColor m_top = Qt::white;
    QColor m_bottom = Qt::white;
};
