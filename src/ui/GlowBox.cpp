#include "GlowBox.h"

#include "SharedTextures.h"

#include <QQuickWindow>
#include <algorithm>

namespace {

// Texels of one falloff ramp; the texture holds two ramps and two full texels per axis.
constexpr int ramp = 64;
constexpr int side = 2 * ramp + 2;

qreal smoothStep(qreal t)
{
    t = std::clamp<qreal>(t, 0, 1);
    return t * t * (3 - 2 * t);
}

// The profile texture of one colour: texel i of an axis holds the falloff at i/ramp of the way
// in, mirrored on the far side; a pixel's alpha is the product of its two axes.
QImage profile(const QColor &color)
{
    std::array<qreal, side> axis{};
    for (int i = 0; i <= ramp; ++i) {
        const qreal s = smoothStep(qreal(i) / ramp);
        axis[i] = axis[side - 1 - i] = s * s;
    }
    QImage img(side, side, QImage::Format_ARGB32_Premultiplied);
    const QColor opaque = color.toRgb();
    for (int y = 0; y < side; ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < side; ++x) {
            const qreal a = axis[x] * axis[y];
            line[x] = qRgba(qRound(opaque.red() * a), qRound(opaque.green() * a), qRound(opaque.blue() * a),
                            qRound(255 * a));
        }
    }
    return img;
}

// Where the texture's ramps map along one axis of the glowing area, `size` long.
struct Axis
{
    qreal pos[4];
    qreal tex[4];
};

Axis axisOf(qreal start, qreal size, qreal rampLength)
{
    const qreal half = std::min(rampLength, size / 2);
    const qreal inner = rampLength > 0 ? half / rampLength : 1;
    const qreal t0 = 0.5 / side;
    const qreal t1 = (0.5 + ramp * inner) / side;
    // Where the ramp is complete the middle repeats the full texels.
    const qreal m0 = half < rampLength ? t1 : (ramp + 0.5) / side;
    const qreal m1 = half < rampLength ? t1 : (ramp + 1.5) / side;
    Axis a;
    a.pos[0] = start;
    a.pos[1] = start + half;
    a.pos[2] = start + size - half;
    a.pos[3] = start + size;
    a.tex[0] = t0;
    a.tex[1] = half < rampLength ? t1 : m0;
    a.tex[2] = half < rampLength ? t1 : m1;
    a.tex[3] = 1 - t0;
    if (half < rampLength)
        a.tex[2] = 1 - t1, a.tex[1] = t1;
    return a;
}

} // namespace

GlowBox::GlowBox(QQuickItem *parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents);
}

void GlowBox::setGlowRadius(qreal r)
{
    if (qFuzzyCompare(m_glowRadius + 1, r + 1))
        return;
    m_glowRadius = r;
    emit glowRadiusChanged();
    update();
}

void GlowBox::setCornerRadius(qreal r)
{
    if (qFuzzyCompare(m_cornerRadius + 1, r + 1))
        return;
    m_cornerRadius = r;
    emit cornerRadiusChanged();
    update();
}

void GlowBox::setColor(const QColor &c)
{
    if (m_color == c)
        return;
    m_color = c;
    emit colorChanged();
    update();
}

qreal GlowBox::falloff(qreal d, qreal rampLength)
{
    const qreal s = rampLength > 0 ? smoothStep(d / rampLength) : (d > 0 ? 1 : 0);
    return s * s;
}

void GlowBox::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    update();
}

QSGNode *GlowBox::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    auto *node = static_cast<NinePatchNode *>(old);
    const qreal w = width(), h = height(), g = std::max<qreal>(0, m_glowRadius);
    if (w <= 0 || h <= 0 || m_color.alpha() == 0 || (g <= 0 && m_cornerRadius <= 0)) {
        delete node;
        return nullptr;
    }
    // The glowing area and its falloff as RectangularGlow lays them out (spread 0).
    const qreal corner = std::max<qreal>(0, std::min(m_cornerRadius, std::min(w, h) / 2 + g));
    const qreal reach = g + corner;
    const qreal rampLength = g + 2 * corner;
    if (!node)
        node = new NinePatchNode(window());
    QColor rgb = m_color;
    rgb.setAlpha(255);
    node->show(QStringLiteral("glow|%1").arg(rgb.rgb(), 6, 16), [rgb] { return profile(rgb); });
    node->setOpacity(m_color.alphaF());
    const Axis x = axisOf(-reach, w + 2 * reach, rampLength), y = axisOf(-reach, h + 2 * reach, rampLength);
    node->setPatches(x.pos, x.tex, y.pos, y.tex);
    return node;
}
