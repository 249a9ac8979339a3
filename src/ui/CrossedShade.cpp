/*
 * Turns two lists of opacity stops into one triangle mesh whose vertices carry the blended colour.
 * The setters store a value, emit changed and ask for a repaint; updatePaintNode then places grid
 * lines at the stops, takes each vertex's alpha from opacityAt and joins the cells into triangles.
 * Setting an equal value returns early and so costs no new mesh.
 */
#include "CrossedShade.h"

#include <QSGGeometryNode>
#include <QSGVertexColorMaterial>
#include <algorithm>
#include <cmath>

namespace {

// Grid lines: every stop, each span cut in a few so that the product of the two ramps, which
// is bilinear within a span, stays within a fraction of a colour step of the triangles' linear
// interpolation.
constexpr int cuts = 4;

// Stops at or beyond 0 and 1 are left out because both edges are already in the list. A single
// stop at 0.5 gives two spans and nine lines: 0, 0.125, 0.25 and so on to 1.
std::vector<qreal> lines(const QList<QPointF> &stops)
{
    std::vector<qreal> at{0, 1};
    for (const QPointF &s : stops)
        if (s.x() > 0 && s.x() < 1)
            at.push_back(s.x());
    std::sort(at.begin(), at.end());
    // Only neighbouring duplicates are dropped, so the sort must come first; a repeated position
    // would make cells without width.
    at.erase(std::unique(at.begin(), at.end()), at.end());
    std::vector<qreal> out;
    for (size_t i = 0; i + 1 < at.size(); ++i)
        for (int k = 0; k < cuts; ++k)
            out.push_back(at[i] + (at[i + 1] - at[i]) * k / cuts);
    out.push_back(1);
    return out;
}

} // namespace

CrossedShade::CrossedShade(QQuickItem *parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents);
}

void CrossedShade::setColor(const QColor &c)
{
    if (c == m_color)
        return;
    m_color = c;
    emit changed();
    update();
}

void CrossedShade::setAcross(const QList<QPointF> &stops)
{
    setStops(m_across, stops);
}

void CrossedShade::setDown(const QList<QPointF> &stops)
{
    setStops(m_down, stops);
}

void CrossedShade::setStops(QList<QPointF> &field, const QList<QPointF> &stops)
{
    if (stops == field)
        return;
    field = stops;
    emit changed();
    update();
}

void CrossedShade::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // Vertices are in item coordinates, so a new size needs a new mesh.
    update();
}

qreal CrossedShade::ramp(const QList<QPointF> &stops, qreal at)
{
    if (stops.isEmpty())
        return 0;
    if (at <= stops.first().x())
        return stops.first().y();
    for (qsizetype i = 1; i < stops.size(); ++i) {
        const QPointF &a = stops.at(i - 1), &b = stops.at(i);
        // With stops (0, 0.8) and (0.5, 0), position 0.25 gives 0.4. A pair without width takes
        // the later opacity instead of dividing by zero.
        if (at <= b.x())
            return b.x() > a.x() ? a.y() + (b.y() - a.y()) * (at - a.x()) / (b.x() - a.x()) : b.y();
    }
    return stops.last().y();
}

qreal CrossedShade::opacityAt(qreal x, qreal y) const
{
    // The light passing both layers is the product of what each lets through, so 0.5 and 0.5 give
    // 0.75. An empty list counts as 0 and leaves the other ramp unchanged.
    return 1 - (1 - ramp(m_across, x)) * (1 - ramp(m_down, y));
}

QSGNode *CrossedShade::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    auto *node = static_cast<QSGGeometryNode *>(old);
    const qreal w = width(), h = height();
    if (w <= 0 || h <= 0) {
        delete node;
        return nullptr;
    }
    if (!node) {
        node = new QSGGeometryNode;
        auto *geometry = new QSGGeometry(QSGGeometry::defaultAttributes_ColoredPoint2D(), 0, 0,
                                         QSGGeometry::UnsignedIntType);
        geometry->setDrawingMode(QSGGeometry::DrawTriangles);
        node->setGeometry(geometry);
        // The node frees its geometry and material with itself, so deleting the node is enough
        // when the box is empty.
        node->setFlag(QSGNode::OwnsGeometry);
        node->setMaterial(new QSGVertexColorMaterial);
        node->setFlag(QSGNode::OwnsMaterial);
    }
    const std::vector<qreal> xs = lines(m_across), ys = lines(m_down);
    const int nx = int(xs.size()), ny = int(ys.size());
    QSGGeometry *geometry = node->geometry();
    // Each cell takes two triangles, so 5 by 5 lines need 25 vertices and 96 indices.
    geometry->allocate(nx * ny, (nx - 1) * (ny - 1) * 6);
    auto *v = geometry->vertexDataAsColoredPoint2D();
    const float r = m_color.redF(), g = m_color.greenF(), b = m_color.blueF();
    const float base = m_color.alphaF();
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            // Premultiplied, as the material wants.
            const float a = float(opacityAt(xs[i], ys[j])) * base;
            auto c = [a](float channel) { return uchar(std::lround(channel * a * 255)); };
            v[j * nx + i].set(float(xs[i] * w), float(ys[j] * h), c(r), c(g), c(b), uchar(std::lround(a * 255)));
        }
    quint32 *index = geometry->indexDataAsUInt();
    for (int j = 0; j + 1 < ny; ++j)
        for (int i = 0; i + 1 < nx; ++i) {
            const quint32 tl = quint32(j * nx + i), tr = tl + 1, bl = tl + quint32(nx), br = bl + 1;
            *index++ = tl; *index++ = tr; *index++ = bl;
            *index++ = tr; *index++ = br; *index++ = bl;
        }
    node->markDirty(QSGNode::DirtyGeometry);
    return node;
}
