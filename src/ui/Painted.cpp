/*
 * Draws three small pictures, a fading arc, a gradient box and gradient text, through the texture
 * sharing of their base class. A setter that sees a real change emits changed() and asks for an
 * update; paintTexture then draws the look from the members and the item's size, and textureKey
 * names that look. A member that paintTexture reads therefore has to be part of textureKey too, or
 * two different looks would share one name. RoundedGradient leaves this path for plain two-colour
 * boxes, which it draws as four coloured vertices. GradientText also takes its implicit size from
 * text and font, so changes to those go through relayout.
 */
#include "Painted.h"

#include <QConicalGradient>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSGGeometryNode>
#include <QSGVertexColorMaterial>
#include <cmath>

// ---- RingArc

RingArc::RingArc(QQuickItem *parent) : TexturedItem(parent)
{
    setAntialiasing(true);
}

void RingArc::setColor(const QColor &c)
{
    if (m_color == c)
        return;
    m_color = c;
    emit changed();
    update();
}

void RingArc::setLineWidth(qreal w)
{
    if (qFuzzyCompare(m_lineWidth, w))
        return;
    m_lineWidth = w;
    emit changed();
    update();
}

void RingArc::setTrim(qreal t)
{
    // Clamped before the comparison, so setting 1.3 on a full ring counts as no change and emits
    // nothing.
    t = qBound<qreal>(0, t, 1);
    if (qFuzzyCompare(m_trim, t))
        return;
    m_trim = t;
    emit changed();
    update();
}

void RingArc::paintTexture(QPainter *p) const
{
    const qreal lw = m_lineWidth;
    const QRectF circle = boundingRect().adjusted(lw / 2, lw / 2, -lw / 2, -lw / 2);
    if (circle.width() <= 0 || m_trim <= 0)
        return;
    p->setRenderHint(QPainter::Antialiasing);

    // Qt's conic gradient turns counter-clockwise from three o'clock; the arc runs clockwise,
    // so the opacity ramp is laid out backwards: clockwise angle a sits at 1 - a/360.
    QConicalGradient g(circle.center(), 0);
    QColor opaque = m_color, clear = m_color;
    clear.setAlphaF(0);
    // With a trim of 0.72 the arc ends at 259.2 degrees clockwise, which is position 0.28 in the
    // gradient and so 0.72 of the colour's opacity.
    g.setColorAt(0, opaque);
    g.setColorAt(1, clear);

    // Flat ends keep the stroke from reaching back past three o'clock, where the gradient jumps
    // from clear to fully opaque; a round cap would show there as a solid blob at the tail.
    QPen pen(QBrush(g), lw, Qt::SolidLine, Qt::FlatCap);
    p->setPen(pen);
    // Clockwise on screen is a negative span in Qt's angles.
    p->drawArc(circle, 0, -int(std::lround(m_trim * 360 * 16)));

    // The head's round end; the tail's would be transparent anyway.
    const qreal a = -m_trim * 2 * M_PI;
    const QPointF head(circle.center().x() + circle.width() / 2 * std::cos(a),
                       circle.center().y() - circle.height() / 2 * std::sin(a));
    QColor headColor = m_color;
    // The same opacity the gradient has where the arc ends, so the cap joins the stroke without a
    // visible step.
    headColor.setAlphaF(m_color.alphaF() * float(m_trim));
    p->setPen(Qt::NoPen);
    p->setBrush(headColor);
    // Only the half beyond the arc's end: clip to the side of the end radius it points to.
    QPainterPath cap;
    cap.addEllipse(head, lw / 2, lw / 2);
    QPainterPath ahead;
    // For a trim of 0.25, a is -90 degrees: the head is at the bottom of the circle, dir is (-1,
    // 0), pointing left, and n is (0, 1), pointing outwards.
    const QPointF dir(std::sin(a), std::cos(a)); // clockwise tangent on screen
    const QPointF n(std::cos(a), -std::sin(a));
    // The clip box reaches a full line width to both sides and ahead, more than the cap's radius
    // of half a line, so only its edge along the end radius cuts the disc. A whole disc would
    // blend twice over the translucent stroke.
    ahead.moveTo(head + n * lw);
    ahead.lineTo(head + n * lw + dir * lw);
    ahead.lineTo(head - n * lw + dir * lw);
    ahead.lineTo(head - n * lw);
    ahead.closeSubpath();
    p->drawPath(cap.intersected(ahead));
}

// ---- RoundedGradient

RoundedGradient::RoundedGradient(QQuickItem *parent) : TexturedItem(parent)
{
    setAntialiasing(true);
}

void RoundedGradient::setColors(const QVariantList &c)
{
    if (m_colors == c)
        return;
    m_colors = c;
    emit changed();
    update();
}

void RoundedGradient::setStart(QPointF pt)
{
    if (m_start == pt)
        return;
    m_start = pt;
    emit changed();
    update();
}

void RoundedGradient::setEnd(QPointF pt)
{
    if (m_end == pt)
        return;
    m_end = pt;
    emit changed();
    update();
}

void RoundedGradient::setRadius(qreal r)
{
    if (qFuzzyCompare(m_radius, r))
        return;
    m_radius = r;
    emit changed();
    update();
}

void RoundedGradient::paintTexture(QPainter *p) const
{
    if (m_colors.isEmpty())
        return;
    const QRectF r = boundingRect();
    if (r.isEmpty())
        return;
    // Unit coordinates stretched over the box, like the platform's gradients.
    QLinearGradient g(m_start, m_end);
    g.setCoordinateMode(QGradient::ObjectMode);
    const int n = int(m_colors.size());
    // Three colours sit at 0, 0.5 and 1; a single colour is put at 0, which avoids dividing by
    // zero.
    for (int i = 0; i < n; ++i)
        g.setColorAt(n == 1 ? 0 : qreal(i) / (n - 1), m_colors.at(i).value<QColor>());
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(Qt::NoPen);
    p->setBrush(g);
    // A corner can take at most half the shorter side: a radius of 30 in a 40 by 20 box becomes
    // 10.
    const qreal radius = qMin(m_radius, qMin(r.width(), r.height()) / 2);
    if (radius > 0)
        p->drawRoundedRect(r, radius, radius);
    else
        p->drawRect(r);
}

// A square box of two colours whose gradient does not clamp inside it: the colour is affine over
// the box, so the corners' colours interpolated over two triangles give the same fill as the
// painted texture, without painting and uploading a box-sized picture.
bool RoundedGradient::drawnAsGeometry() const
{
    if (m_radius > 0 || m_colors.size() != 2)
        return false;
    // The software scene graph draws only its own node types.
    if (!window() || !window()->rendererInterface()
        || window()->rendererInterface()->graphicsApi() == QSGRendererInterface::Software)
        return false;
    const QPointF d = m_end - m_start;
    const qreal len2 = QPointF::dotProduct(d, d);
    // With start and end at the same point there is no direction to project on, and the division
    // below would be by zero.
    if (len2 <= 0)
        return false;
    for (const QPointF corner : {QPointF(0, 0), QPointF(1, 0), QPointF(0, 1), QPointF(1, 1)}) {
        // The corner's place along the gradient, 0 at start and 1 at end. The default diagonal
        // gives 0, 0.5, 0.5 and 1, which qualifies; an end at (0.5, 0) puts the right corners at
        // 2, where the painted gradient would hold its last colour, so that box is painted. The
        // small tolerance absorbs rounding.
        const qreal t = QPointF::dotProduct(corner - m_start, d) / len2;
        if (t < -1e-6 || t > 1 + 1e-6)
            return false;
    }
    return true;
}

QSGNode *RoundedGradient::updatePaintNode(QSGNode *old, UpdatePaintNodeData *data)
{
    auto *fill = dynamic_cast<QSGGeometryNode *>(old);
    if (!drawnAsGeometry() || width() <= 0 || height() <= 0 || !isVisible()) {
        if (fill) {
            delete fill;
            // Cleared so that the base class is not handed the node just deleted.
            old = nullptr;
        }
        return drawnAsGeometry() ? nullptr : TexturedItem::updatePaintNode(old, data);
    }
    if (!fill) {
        // The box was painted until now, or has no node yet; deleting null does nothing.
        delete old;
        fill = new QSGGeometryNode;
        auto *geometry = new QSGGeometry(QSGGeometry::defaultAttributes_ColoredPoint2D(), 4);
        geometry->setDrawingMode(QSGGeometry::DrawTriangleStrip);
        fill->setGeometry(geometry);
        // The node frees its geometry and material along with itself, so deleting it is enough
        // elsewhere.
        fill->setFlag(QSGNode::OwnsGeometry);
        fill->setMaterial(new QSGVertexColorMaterial);
        fill->setFlag(QSGNode::OwnsMaterial);
    }
    const QColor c0 = m_colors.at(0).value<QColor>();
    const QColor c1 = m_colors.at(1).value<QColor>();
    const QPointF d = m_end - m_start;
    const qreal len2 = QPointF::dotProduct(d, d);
    auto *v = fill->geometry()->vertexDataAsColoredPoint2D();
    // In strip order: the first three corners make one triangle and the last three the other,
    // together covering the box.
    const QPointF corners[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (int i = 0; i < 4; ++i) {
        const qreal t = qBound<qreal>(0, QPointF::dotProduct(corners[i] - m_start, d) / len2, 1);
        // The material takes premultiplied colours; the painter blends them premultiplied too.
        auto channel = [&](float from, float fromAlpha, float to, float toAlpha) {
            // Halfway from opaque red to fully transparent blue, red comes to 128, blue to 0 and
            // alpha to 128, so the hidden blue does not tint the fade.
            return uchar(qRound(qBound<qreal>(0, from * fromAlpha * (1 - t) + to * toAlpha * t, 1) * 255));
        };
        const float a0 = c0.alphaF(), a1 = c1.alphaF();
        v[i].set(float(corners[i].x() * width()), float(corners[i].y() * height()),
                 channel(c0.redF(), a0, c1.redF(), a1), channel(c0.greenF(), a0, c1.greenF(), a1),
                 channel(c0.blueF(), a0, c1.blueF(), a1), channel(1, a0, 1, a1));
    }
    // The vertices are rewritten in place, which the renderer does not notice by itself.
    fill->markDirty(QSGNode::DirtyGeometry);
    return fill;
}

// ---- GradientText

GradientText::GradientText(QQuickItem *parent) : TexturedItem(parent)
{
    setAntialiasing(true);
    relayout();
}

void GradientText::setText(const QString &t)
{
    if (m_text == t)
        return;
    m_text = t;
    relayout();
}

void GradientText::setFont(const QFont &f)
{
    if (m_font == f)
        return;
    m_font = f;
    relayout();
}

void GradientText::setTopColor(const QColor &c)
{
    if (m_top == c)
        return;
    m_top = c;
    emit changed();
    update();
}

void GradientText::setBottomColor(const QColor &c)
{
    if (m_bottom == c)
        return;
    m_bottom = c;
    emit changed();
    update();
}

qreal GradientText::textWidth() const
{
    return QFontMetricsF(m_font).horizontalAdvance(m_text);
}

// Both the natural size and textWidth depend on text and font, so their setters come here instead
// of emitting changed() themselves. Empty text still keeps the height of a line.
void GradientText::relayout()
{
    const QFontMetricsF fm(m_font);
    setImplicitSize(fm.horizontalAdvance(m_text), fm.height());
    emit changed();
    update();
}

void GradientText::paintTexture(QPainter *p) const
{
    const QFontMetricsF fm(m_font);
    QPainterPath path;
    // Trailing-aligned: a numeral wider than the box overflows on the leading side.
    const qreal x = width() - fm.horizontalAdvance(m_text);
    // The baseline lies one ascent down, so the line box starts at the top of the item. Text 50
    // wide in an item 40 wide starts at -10.
    path.addText(x, fm.ascent(), m_font, m_text);
    // Spans the line box rather than the glyphs' own outline, so the colour at a given height does
    // not depend on which characters are shown.
    QLinearGradient g(0, 0, 0, fm.height());
    g.setColorAt(0, m_top);
    g.setColorAt(1, m_bottom);
    p->setRenderHint(QPainter::Antialiasing);
    p->fillPath(path, g);
}

// Holds what paintTexture reads apart from the item's size; a new property that alters the drawing
// has to be added here as well.
QString RingArc::textureKey() const
{
    return QStringLiteral("%1|%2|%3").arg(m_color.name(QColor::HexArgb)).arg(m_lineWidth).arg(m_trim);
}

QString RoundedGradient::textureKey() const
{
    QString key = QStringLiteral("%1,%2,%3,%4|%5|").arg(m_start.x()).arg(m_start.y()).arg(m_end.x()).arg(m_end.y())
                      .arg(m_radius);
    // Names in this format all have the same length, so the list needs no separators, and the
    // order of the colours counts.
    for (const QVariant &c : m_colors)
        key += c.value<QColor>().name(QColor::HexArgb);
    return key;
}

QString GradientText::textureKey() const
{
    return m_text + QLatin1Char('|') + m_font.toString() + QLatin1Char('|') + m_top.name(QColor::HexArgb)
        + m_bottom.name(QColor::HexArgb);
}
