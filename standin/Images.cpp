/*
 * Answers an image path with PNG bytes. get() checks the path's form, asks the callback whether
 * the id exists, looks in the cache and, on a miss, draws the picture and stores it under its
 * path. Each drawing takes its random choices from a generator seeded from the request, so a
 * redraw repeats the same choices. The mutex covers the cache alone, not the drawing.
 */
#include "Images.h"

#include <QBuffer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRegularExpression>
#include <random>

namespace {
QByteArray encodePng(const QImage &img)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

QColor hue(std::mt19937 &rng, int sat, int val)
{
    return QColor::fromHsv(int(rng() % 360), sat, val);
}

// Two-colour gradient with a few soft discs and bars; seeded by kind and id.
QImage artwork(int w, int h, quint32 seed)
{
    // The picture depends on the sequence of draws from this generator: adding, removing or moving
    // one rng() call changes everything drawn after it.
    std::mt19937 rng(seed);
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, w * 0.4, h);
    g.setColorAt(0, hue(rng, 170, 150));
    g.setColorAt(1, hue(rng, 200, 40));
    p.fillRect(img.rect(), g);
    for (int i = 0; i < 5; ++i) {
        // Between 0.1 and 0.43 of the longer side. A draw of 50 on a 300 x 450 poster gives 0.267
        // x 450, a radius of 120.
        const qreal r = (0.1 + (rng() % 100) / 300.0) * qMax(w, h);
        const QPointF c(rng() % w, rng() % h);
        QRadialGradient rg(c, r);
        QColor col = hue(rng, 160, 230);
        col.setAlpha(150);
        rg.setColorAt(0, col);
        // The rim has the same colour with no opacity, so the disc fades out instead of ending in
        // an edge.
        col.setAlpha(0);
        rg.setColorAt(1, col);
        p.setPen(Qt::NoPen);
        p.setBrush(rg);
        p.drawEllipse(c, r, r);
    }
    for (int i = 0; i < 3; ++i) {
        QColor col = hue(rng, 120, 250);
        col.setAlpha(60);
        p.setBrush(col);
        // Translation and rotation add up in the painter; without save and restore each bar would
        // start from the previous bar's position and tilt.
        p.save();
        p.translate(rng() % w, rng() % h);
        // Tilts from -45 to 44 degrees. The bar is two widths long and centred lengthwise on the
        // translated origin.
        p.rotate(int(rng() % 90) - 45);
        p.drawRect(QRectF(-w, -h * 0.02, 2 * w, h * (0.02 + (rng() % 10) / 200.0)));
        p.restore();
    }
    return img;
}

QImage portrait(int w, int h, quint32 seed)
{
    QImage img = artwork(w, h, seed);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(10, 10, 14, 170));
    p.drawEllipse(QPointF(w / 2.0, h * 0.38), w * 0.2, w * 0.24);
    QPainterPath body;
    // At 240 x 320 the shoulders start at y 198.4, below the head's end at 179.2, and run to
    // 358.4, so the bottom edge cuts off the lower rounded corners.
    body.addRoundedRect(QRectF(w * 0.18, h * 0.62, w * 0.64, h * 0.5), w * 0.25, w * 0.25);
    p.drawPath(body);
    return img;
}

QImage noise(quint32 seed)
{
    // Random pixels do not compress: 320 x 320 x 3 bytes gives about 300 KB of PNG.
    std::mt19937 rng(seed);
    QImage img(320, 320, QImage::Format_RGB888);
    for (int y = 0; y < img.height(); ++y) {
        uchar *line = img.scanLine(y);
        // Three bytes per pixel make 960 per row; each takes the low byte of one draw.
        for (int x = 0; x < img.width() * 3; ++x)
            line[x] = uchar(rng());
    }
    return img;
}
}

QByteArray Images::draw(const QString &kind, qint64 n)
{
    // Ids have at most nine digits, so the product stays below 2.7e18 and fits 64 bits. The
    // multiplier is odd, so after the cut to 32 bits different ids of one kind still give
    // different seeds.
    const quint32 seed = quint32(qHash(kind)) ^ quint32(n * 2654435761u);
    if (kind == QLatin1String("poster"))
        return encodePng(artwork(300, 450, seed));
    if (kind == QLatin1String("backdrop"))
        return encodePng(artwork(1280, 720, seed));
    if (kind == QLatin1String("person"))
        return encodePng(portrait(240, 320, seed));
    if (kind == QLatin1String("noise"))
        return encodePng(noise(quint32(n) + 1));
    return {};
}

Images::Result Images::get(const QString &path)
{
    static const QRegularExpression re(QStringLiteral("^(poster|backdrop|person|noise|broken)/(\\d{1,9})\\.png$"));
    const auto m = re.match(path);
    if (!m.hasMatch())
        return {};
    const QString kind = m.captured(1);
    const qint64 n = m.captured(2).toLongLong();
    // Answered before the existence check and the cache, so any number works; noise skips the
    // existence check as well.
    if (kind == QLatin1String("broken"))
        return {true, QByteArray("this is not an image, only text pretending to be one\n"), "image/png"};
    if ((kind == QLatin1String("poster") || kind == QLatin1String("backdrop")
         || kind == QLatin1String("person")) && !m_exists(kind, n))
        return {};
    {
        // The block ends the lock before drawing, so a slow picture does not hold up cached ones,
        // and the mutex is free to be taken again below. Two threads may both draw the same path;
        // the second insert then replaces equal bytes.
        std::lock_guard lock(m_mutex);
        const auto it = m_cache.constFind(path);
        if (it != m_cache.cend())
            return {true, *it, "image/png"};
    }
    const QByteArray bytes = draw(kind, n);
    std::lock_guard lock(m_mutex);
    m_cache.insert(path, bytes);
    return {true, bytes, "image/png"};
}
