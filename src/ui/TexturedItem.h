#pragma once
// An item drawn once per look into a texture that every item with the same look shares: the
// look is named by textureKey(), drawn by paintTexture() on the render thread only when no item
// of the window shows it yet. For small repeated drawings (icons, gradients, numerals, arcs).
// A hidden item holds no texture (a loading fill under the picture that covers it).
#include <QQuickItem>
#include <QString>

class QPainter;

class TexturedItem : public QQuickItem
{
    Q_OBJECT

public:
    explicit TexturedItem(QQuickItem *parent = nullptr);

    // The look at the item's current size, drawn as QQuickPaintedItem would (tests, callers).
    QImage renderImage() const;

protected:
    // Everything that changes the drawing, besides the size in pixels.
    virtual QString textureKey() const = 0;
    // Draws in item coordinates (the painter is scaled for the device pixel ratio).
    virtual void paintTexture(QPainter *painter) const = 0;

    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &data) override;

private:
    QImage render(const QSize &pixels, qreal dpr) const;
};
