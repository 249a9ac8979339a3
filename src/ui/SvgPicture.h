#pragma once
// A picture from one of the program's own SVG files, drawn once per size and shared. It is
// rasterised at twice its pixel size and halved by averaging, the look of an Image drawn
// smoothly at half its source size, but as a texture of its own: an Image would open the scene
// graph's 2048x1024 atlas for it (8 MB and its upload in the first frame), and a mipmapped one
// makes the software renderer compile its mipmap shaders at every launch.
#include "TexturedItem.h"
#include <QtQml/qqmlregistration.h>

class SvgPicture : public TexturedItem
{
    Q_OBJECT
    QML_ELEMENT
    // A resource path (":/…" or "qrc:/…").
    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY sourceChanged)

public:
    explicit SvgPicture(QQuickItem *parent = nullptr);

    QString source() const { return m_source; }
    void setSource(const QString &source);

signals:
    void sourceChanged();

protected:
    QString textureKey() const override;
    void paintTexture(QPainter *painter) const override;

private:
    QString m_source;
    QByteArray m_svg;
};
