#pragma once
// One glyph of the bundled line-icon set, drawn in any colour. `filled` gives the solid look:
// the glyph's main shape is filled, the strokes inside it are cut out of it. Drawn once per
// glyph, size and colour, and shared by every icon of the window that looks the same.
#include <QColor>
#include "TexturedItem.h"
#include <QtQml/qqmlregistration.h>

class Icon : public TexturedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(bool filled READ filled WRITE setFilled NOTIFY filledChanged)
    // In the glyphs' 24-unit grid; the set is drawn at 2.
    Q_PROPERTY(qreal strokeWidth READ strokeWidth WRITE setStrokeWidth NOTIFY strokeWidthChanged)
    Q_PROPERTY(bool valid READ valid NOTIFY nameChanged)

public:
    explicit Icon(QQuickItem *parent = nullptr);

    QString name() const { return m_name; }
    void setName(const QString &n);
    QColor color() const { return m_color; }
    void setColor(const QColor &c);
    bool filled() const { return m_filled; }
    void setFilled(bool f);
    qreal strokeWidth() const { return m_strokeWidth; }
    void setStrokeWidth(qreal w);
    bool valid() const { return !m_elements.isEmpty(); }

    // The glyph as QImage, for tests and for callers that paint it themselves.
    QImage render(const QSize &pixels) const;

signals:
    void nameChanged();
    void colorChanged();
    void filledChanged();
    void strokeWidthChanged();

protected:
    QString textureKey() const override;
    void paintTexture(QPainter *painter) const override;

private:
    QByteArray document(const QList<int> &which, const QByteArray &fill, const QByteArray &stroke) const;

    QString m_name;
    QColor m_color = Qt::white;
    bool m_filled = false;
    qreal m_strokeWidth = 2;
    QByteArray m_viewBox = "0 0 24 24";
    QList<QByteArray> m_elements;
};
