/*
 * Turns a named glyph file into a tinted image. setName reads the file and keeps its shapes as
 * separate elements, document puts any selection of them back into an SVG, and render paints those
 * documents and colours the result. The split into elements is what lets the filled look treat the
 * body and the strokes within it differently. paintTexture draws through render, and textureKey
 * names the look that texture has.
 */
#include "Icon.h"

#include <QFile>
#include <QPainter>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSvgRenderer>

namespace {
constexpr const char *iconDir = ":/qt/qml/Brinvale/resources/icons/";

// The drawable children of a glyph file; the set uses only self-closing shape elements.
QList<QByteArray> shapeElements(const QByteArray &svg)
{
    // The word boundary keeps line from matching the start of a longer tag such as linearGradient.
    static const QRegularExpression shape(
        QStringLiteral("<(path|rect|circle|ellipse|line|polyline|polygon)\\b[^>]*/>"));
    QList<QByteArray> out;
    const QString text = QString::fromUtf8(svg);
    for (auto it = shape.globalMatch(text); it.hasNext();)
        out.append(it.next().captured(0).toUtf8());
    return out;
}
}

Icon::Icon(QQuickItem *parent) : TexturedItem(parent)
{
    setImplicitSize(24, 24);
    setAntialiasing(true);
}

void Icon::setName(const QString &n)
{
    if (m_name == n)
        return;
    m_name = n;
    // Cleared before the name is checked, so a malformed name or an unreadable file leaves no
    // shapes: valid is then false and render returns a transparent image.
    m_elements.clear();
    // Names are the set's file names: lower-case words joined by dashes, nothing else.
    static const QRegularExpression plain(QStringLiteral("^[a-z0-9]+(-[a-z0-9]+)*$"));
    if (plain.match(n).hasMatch()) {
        QFile f(QLatin1String(iconDir) + n + QLatin1String(".svg"));
        if (f.open(QIODevice::ReadOnly)) {
            const QByteArray svg = f.readAll();
            static const QRegularExpression vb(QStringLiteral("viewBox=\"([^\"]+)\""));
            const auto m = vb.match(QString::fromUtf8(svg));
            if (m.hasMatch())
                m_viewBox = m.captured(1).toUtf8();
            m_elements = shapeElements(svg);
        }
    }
    // This signal also announces valid, so it is sent only after the elements are in place.
    emit nameChanged();
    update();
}

void Icon::setColor(const QColor &c)
{
    if (m_color == c)
        return;
    m_color = c;
    emit colorChanged();
    update();
}

void Icon::setFilled(bool f)
{
    if (m_filled == f)
        return;
    m_filled = f;
    emit filledChanged();
    update();
}

void Icon::setStrokeWidth(qreal w)
{
    if (qFuzzyCompare(m_strokeWidth, w))
        return;
    m_strokeWidth = w;
    emit strokeWidthChanged();
    update();
}

QByteArray Icon::document(const QList<int> &which, const QByteArray &fill, const QByteArray &stroke) const
{
    QByteArray doc = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"" + m_viewBox + "\" fill=\"" + fill
        + "\" stroke=\"" + stroke + "\" stroke-width=\"" + QByteArray::number(m_strokeWidth)
        + "\" stroke-linecap=\"round\" stroke-linejoin=\"round\">";
    // Ids follow the position in m_elements, not in the selection, so element 2 is e2 in each
    // document and render can look up its bounds by index.
    for (int i : which) {
        QByteArray e = m_elements.at(i);
        e.replace("currentColor", stroke);
        // Each element gets an id so its bounds can be asked for.
        e.insert(e.indexOf(' '), " id=\"e" + QByteArray::number(i) + "\"");
        doc += e;
    }
    return doc + "</svg>";
}

QImage Icon::render(const QSize &pixels) const
{
    QImage img(pixels, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    if (m_elements.isEmpty() || pixels.isEmpty())
        return img;

    // The glyph keeps its proportions in a centred square: 40 by 24 pixels give a side of 24
    // starting at x 8.
    const qreal side = qMin(pixels.width(), pixels.height());
    const QRectF box((pixels.width() - side) / 2, (pixels.height() - side) / 2, side, side);
    QList<int> all;
    for (int i = 0; i < m_elements.size(); ++i)
        all.append(i);

    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    if (!m_filled) {
        // Black is only a placeholder, since the tint below keeps nothing but the alpha.
        QSvgRenderer(document(all, "none", "#000")).render(&p, box);
    } else {
        // The largest shape is the body; strokes lying within it are cut out, the rest drawn.
        QSvgRenderer measure(document(all, "none", "#000"));
        int body = 0;
        // Starting below zero lets even a shape with no area become the body; on a tie the earlier
        // shape stays.
        qreal bodyArea = -1;
        QList<QRectF> bounds;
        for (int i : all) {
            bounds.append(measure.boundsOnElement(QStringLiteral("e%1").arg(i)));
            const qreal area = bounds.last().width() * bounds.last().height();
            if (area > bodyArea) {
                bodyArea = area;
                body = i;
            }
        }
        QList<int> inside, outside;
        // Half a unit of slack counts strokes that touch or slightly cross the body's edge as
        // inside.
        const QRectF bodyBox = bounds.at(body).adjusted(-0.5, -0.5, 0.5, 0.5);
        for (int i : all) {
            if (i != body)
                (bodyBox.contains(bounds.at(i)) ? inside : outside).append(i);
        }
        // The order matters: the body must be there before strokes can be cut from it, and the
        // outside strokes come last, in normal mode again, so that the cut does not remove them.
        QSvgRenderer(document({body}, "#000", "#000")).render(&p, box);
        if (!inside.isEmpty()) {
            p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
            QSvgRenderer(document(inside, "none", "#000")).render(&p, box);
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
        if (!outside.isEmpty())
            QSvgRenderer(document(outside, "none", "#000")).render(&p, box);
    }
    // Tint: keep the drawn alpha, take the colour.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    // The colour's own alpha multiplies the drawn one, so a half-covered pixel in a
    // half-transparent colour ends at a quarter.
    p.fillRect(img.rect(), m_color);
    return img;
}

QString Icon::textureKey() const
{
    // Holds each property that changes the look, for example star|#ffffffff|l|2; one left out
    // would let different icons share a texture.
    return m_name + QLatin1Char('|') + m_color.name(QColor::HexArgb) + (m_filled ? QLatin1String("|f|") : QLatin1String("|l|"))
        + QString::number(m_strokeWidth);
}

void Icon::paintTexture(QPainter *painter) const
{
    // The texture is made at the item's size in device pixels: draw the glyph into all of it.
    const QPaintDevice *device = painter->device();
    // Rendered in device pixels and then given the device's ratio, so 48 pixels at ratio 2 cover
    // 24 units without being scaled.
    QImage img = render(QSize(device->width(), device->height()));
    img.setDevicePixelRatio(device->devicePixelRatioF());
    painter->drawImage(QPointF(0, 0), img);
}
