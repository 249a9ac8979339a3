/*
 * Draws a blurred rounded-rectangle shadow through the scene graph. Setters and size changes only
 * request an update; updatePaintNode then clamps the inputs, picks a texture keyed by blur, corner
 * and opaque colour, and lays it out as a nine-patch reaching `blur` points beyond the item. The
 * texture is computed on the CPU by profile, and only when no node shows that key yet.
 */
#include "ShadowBox.h"

#include "SharedTextures.h"

#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// DropShadow's kernel: 2 * blur + 1 taps of a Gaussian whose deviation follows the radius.
std::vector<double> kernel(int blur)
{
    // A blur of 0 gives a deviation of 0.3 and a single tap, which normalises to 1 and leaves the
    // shape as it is.
    const double deviation = std::max(0.00001, (blur + 1.0) / 3.3333);
    std::vector<double> k(size_t(2 * blur + 1));
    double sum = 0;
    for (int i = -blur; i <= blur; ++i)
        sum += k[size_t(i + blur)] = std::exp(-double(i * i) / (2 * deviation * deviation));
    // With the taps adding up to 1, the solid inside of a shape keeps its full opacity.
    for (double &w : k)
        w /= sum;
    return k;
}

} // namespace

ShadowBox::ShadowBox(QQuickItem *parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents);
}

void ShadowBox::setBlurRadius(int r)
{
    if (r == m_blurRadius)
        return;
    m_blurRadius = r;
    emit blurRadiusChanged();
    update();
}

void ShadowBox::setCornerRadius(qreal r)
{
    // Both sides are shifted by 1 because qFuzzyCompare is relative and does not work near zero.
    if (qFuzzyCompare(m_cornerRadius + 1, r + 1))
        return;
    m_cornerRadius = r;
    emit cornerRadiusChanged();
    update();
}

void ShadowBox::setColor(const QColor &c)
{
    if (m_color == c)
        return;
    m_color = c;
    emit colorChanged();
    update();
}

QImage ShadowBox::profile(int blur, int corner, const QColor &opaque)
{
    // Past `corner + blur` points from a side, the blurred shape no longer changes along it.
    const int patch = blur + corner + blur;
    // Blur 4 and corner 6 give a patch of 14 and a side of 29, of which the shape itself takes 21.
    const int side = 2 * patch + 1;
    QImage mask(side, side, QImage::Format_Alpha8);
    mask.fill(0);
    {
        // The painter has its own scope so that it has finished before the mask is read.
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        const qreal inner = side - 2.0 * blur;
        p.drawRoundedRect(QRectF(blur, blur, inner, inner), corner, corner);
    }
    const std::vector<double> k = kernel(blur);
    std::vector<double> a(size_t(side * side)), b(size_t(side * side));
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            a[size_t(y * side + x)] = mask.constScanLine(y)[x] / 255.0;
    // Separable, as the effect's two passes; outside the texture there is nothing.
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            double s = 0;
            for (int i = -blur; i <= blur; ++i)
                if (x + i >= 0 && x + i < side)
                    s += k[size_t(i + blur)] * a[size_t(y * side + x + i)];
            b[size_t(y * side + x)] = s;
        }
    QImage out(side, side, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < side; ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < side; ++x) {
            double s = 0;
            for (int i = -blur; i <= blur; ++i)
                if (y + i >= 0 && y + i < side)
                    s += k[size_t(i + blur)] * b[size_t((y + i) * side + x)];
            const double alpha = std::clamp(s, 0.0, 1.0);
            // The format is premultiplied, so each colour channel is scaled by the same alpha.
            line[x] = qRgba(qRound(opaque.red() * alpha), qRound(opaque.green() * alpha),
                            qRound(opaque.blue() * alpha), qRound(255 * alpha));
        }
    }
    return out;
}

void ShadowBox::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    update();
}

QSGNode *ShadowBox::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    auto *node = static_cast<NinePatchNode *>(old);
    const int blur = std::max(0, m_blurRadius);
    const int corner = int(std::ceil(std::max<qreal>(0, m_cornerRadius)));
    const int patch = 2 * blur + corner;
    // A shape too small for its patches is not drawn rather than drawn wrong.
    if (width() < 2 * (blur + corner) || height() < 2 * (blur + corner) || m_color.alpha() == 0) {
        // The old node belongs to this function: it is deleted here, and null tells the scene
        // graph that the item draws nothing.
        delete node;
        return nullptr;
    }
    if (!node)
        node = new NinePatchNode(window());
    // Alpha is taken out before the key is built, so shadows differing only in alpha share a
    // texture; the node's opacity puts it back.
    QColor rgb = m_color;
    rgb.setAlpha(255);
    node->show(QStringLiteral("shadow|%1|%2|%3").arg(blur).arg(corner).arg(rgb.rgb(), 6, 16),
               [=] { return profile(blur, corner, rgb); });
    node->setOpacity(m_color.alphaF());
    // The texture's patches are `patch` texels; its middle texel stretches.
    const int side = 2 * patch + 1;
    // Blur 4, corner 6 and size 100 give positions -4, 10, 90, 104 and texture places 0, 14/29,
    // 15/29, 1. The size check above keeps the second position from passing the third.
    auto axis = [&](qreal size, qreal (&pos)[4], qreal (&tex)[4]) {
        pos[0] = -blur;
        pos[1] = patch - blur;
        pos[2] = size + blur - patch;
        pos[3] = size + blur;
        tex[0] = 0;
        tex[1] = qreal(patch) / side;
        tex[2] = qreal(patch + 1) / side;
        tex[3] = 1;
    };
    qreal xp[4], xt[4], yp[4], yt[4];
    axis(width(), xp, xt);
    axis(height(), yp, yt);
    node->setPatches(xp, xt, yp, yt);
    return node;
}
