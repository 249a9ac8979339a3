/*
 * Builds the light band as a list of triangles and hands it to the scene graph. The rounded box is
 * outlined, turned into the frame where the band stands upright, clipped to each half of the band
 * and turned back, with an opacity at each corner. Property and size changes only request an
 * update; updatePaintNode then recomputes the whole list from the current values.
 */
#include "SheenBand.h"

#include <QSGGeometryNode>
#include <QSGVertexColorMaterial>
#include <QtMath>
#include <algorithm>
#include <cmath>

namespace {

struct P
{
    qreal x, y;
};

// Keeps the part of a convex polygon where a·p <= limit along axis `x` (true) or `y`.
std::vector<P> clipBy(const std::vector<P> &poly, bool alongX, qreal limit, bool keepBelow)
{
    std::vector<P> out;
    const size_t n = poly.size();
    auto inside = [&](const P &p) {
        const qreal v = alongX ? p.x : p.y;
        return keepBelow ? v <= limit : v >= limit;
    };
    // Walks the edges in order: a corner inside is kept, and an edge that changes sides adds its
    // crossing point. The result stays convex, and is empty when nothing is inside.
    for (size_t i = 0; i < n; ++i) {
        const P &a = poly[i];
        const P &b = poly[(i + 1) % n];
        const bool ia = inside(a), ib = inside(b);
        if (ia)
            out.push_back(a);
        if (ia != ib) {
            const qreal va = alongX ? a.x : a.y, vb = alongX ? b.x : b.y;
            // The ends lie on different sides, so the divisor is not zero. From 2 to 6 with a
            // limit of 3, t is 0.25.
            const qreal t = (limit - va) / (vb - va);
            out.push_back({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
        }
    }
    return out;
}

} // namespace

SheenBand::SheenBand(QQuickItem *parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents);
}

void SheenBand::set(qreal &field, qreal v)
{
    // The shift by 1 makes the relative comparison usable for values at or near zero.
    if (qFuzzyCompare(field + 1, v + 1))
        return;
    field = v;
    emit changed();
    update();
}

void SheenBand::setTravel(qreal v) { set(m_travel, v); }
void SheenBand::setBandWidth(qreal v) { set(m_bandWidth, v); }
void SheenBand::setAngle(qreal v) { set(m_angle, v); }
void SheenBand::setPeak(qreal v) { set(m_peak, v); }
void SheenBand::setRadius(qreal v) { set(m_radius, v); }

void SheenBand::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    update();
}

std::vector<SheenBand::Vertex> SheenBand::triangles() const
{
    const qreal w = width(), h = height();
    std::vector<Vertex> out;
    if (w <= 0 || h <= 0)
        return out;
    // The box's outline, its corners as short arcs.
    const qreal r = std::clamp<qreal>(m_radius, 0, std::min(w, h) / 2);
    std::vector<P> box;
    // A square corner needs one point; a rounded one gets nine, both ends of its arc included.
    const int steps = r > 0 ? 8 : 0;
    const P centres[4] = {{w - r, r}, {w - r, h - r}, {r, h - r}, {r, r}};
    for (int c = 0; c < 4; ++c) {
        // The first arc starts at the top of the top-right corner. With y pointing down the angles
        // run clockwise, so the four arcs join into one convex outline.
        const qreal start = -M_PI_2 + c * M_PI_2;
        for (int i = 0; i <= steps; ++i) {
            const qreal a = start + M_PI_2 * i / std::max(steps, 1);
            box.push_back({centres[c].x + r * std::cos(a), centres[c].y + r * std::sin(a)});
            if (steps == 0)
                break;
        }
    }
    // Into the band's own frame: turned back about the band's centre.
    const qreal bw = m_bandWidth * w;
    const qreal x0 = m_travel * w;
    const qreal cx = x0 + bw / 2, cy = h / 2;
    const qreal rad = qDegreesToRadians(m_angle);
    const qreal c = std::cos(rad), s = std::sin(rad);
    std::vector<P> local;
    // Turns by minus the angle, which the loop below undoes. At 90 degrees a point 10 right of the
    // centre moves to 10 above it, and later back.
    for (const P &p : box) {
        const qreal dx = p.x - cx, dy = p.y - cy;
        local.push_back({cx + dx * c + dy * s, cy - dx * s + dy * c});
    }
    // Each half of the band is a linear ramp: clear at its edge, `peak` at the middle.
    for (int half = 0; half < 2; ++half) {
        // The halves are cut apart at the centre because opacity is interpolated linearly between
        // vertices; a single piece could miss the peak there.
        const qreal lo = half == 0 ? x0 : cx, hi = half == 0 ? cx : x0 + bw;
        std::vector<P> part = clipBy(local, true, lo, false);
        part = clipBy(part, true, hi, true);
        // In its own frame the band is as tall as the item, so its ends are cut at 0 and `h`
        // before it is turned.
        part = clipBy(part, false, 0, false);
        part = clipBy(part, false, h, true);
        // Fewer than three points enclose no area, as when this half lies outside the box.
        if (part.size() < 3)
            continue;
        std::vector<Vertex> verts;
        for (const P &p : part) {
            // With a band 90 wide and a peak of 0.5, a point 22.5 from the centre gets 0.25.
            const qreal alpha = m_peak * std::clamp<qreal>(1 - std::abs(p.x - cx) / (bw / 2), 0, 1);
            const qreal dx = p.x - cx, dy = p.y - cy;
            verts.push_back({float(cx + dx * c - dy * s), float(cy + dx * s + dy * c), float(alpha)});
        }
        // A fan from the first vertex covers the piece because it is convex; five corners give
        // three triangles.
        for (size_t i = 1; i + 1 < verts.size(); ++i) {
            out.push_back(verts[0]);
            out.push_back(verts[i]);
            out.push_back(verts[i + 1]);
        }
    }
    return out;
}

QSGNode *SheenBand::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    const std::vector<Vertex> tris = triangles();
    auto *node = static_cast<QSGGeometryNode *>(old);
    if (tris.empty()) {
        delete node;
        return nullptr;
    }
    if (!node) {
        node = new QSGGeometryNode;
        auto *geometry = new QSGGeometry(QSGGeometry::defaultAttributes_ColoredPoint2D(), 0);
        geometry->setDrawingMode(QSGGeometry::DrawTriangles);
        node->setGeometry(geometry);
        // With both ownership flags set, deleting the node also frees its geometry and material.
        node->setFlag(QSGNode::OwnsGeometry);
        node->setMaterial(new QSGVertexColorMaterial);
        node->setFlag(QSGNode::OwnsMaterial);
    }
    QSGGeometry *geometry = node->geometry();
    // Clipping changes the number of corners as the band moves, so the vertex storage is sized
    // anew on each update.
    geometry->allocate(int(tris.size()));
    auto *v = geometry->vertexDataAsColoredPoint2D();
    for (size_t i = 0; i < tris.size(); ++i) {
        // White, premultiplied.
        const uchar a = uchar(std::lround(tris[i].alpha * 255));
        v[i].set(tris[i].x, tris[i].y, a, a, a, a);
    }
    node->markDirty(QSGNode::DirtyGeometry);
    return node;
}
