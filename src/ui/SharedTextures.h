#pragma once
// Textures shared by every item of a window that draws the same thing: an artwork at one size,
// an icon at one size and colour, a glow profile. Each is made once, counted by the nodes that
// show it, and deleted when the last one goes. Used on the render thread only (from
// updatePaintNode and node destructors), so it needs no lock of its own.
#include <QHash>
#include <QImage>
#include <QRectF>
#include <QSGGeometryNode>
#include <QSGNode>
#include <QSGOpacityNode>
#include <QSGTextureMaterial>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QQuickWindow;
class QSGImageNode;
class QSGTexture;

class SharedTextures
{
public:
    // The textures of a window; made on first use, emptied when its scene graph goes.
    static std::shared_ptr<SharedTextures> of(QQuickWindow *window);

    // The texture under `key` with one more user, or null when there is none.
    QSGTexture *acquire(const QString &key);
    // Uploads `image` as the texture under `key`, with one user.
    QSGTexture *add(const QString &key, const QImage &image);
    void release(const QString &key);
    // A node's move from the texture under `held` to the one under `key`, made from `image()`
    // when nobody shows it yet: the new texture (and `held` becomes `key`), or null (and
    // nothing changes) when there is none.
    QSGTexture *exchange(QString &held, const QString &key, const std::function<QImage()> &image);
    int count() const { return int(m_entries.size()); }
    bool contains(const QString &key) const { return m_entries.contains(key); }

    QQuickWindow *window() const { return m_window; }

private:
    explicit SharedTextures(QQuickWindow *window) : m_window(window) {}
    void dropAll();
    void bury();

    struct Entry
    {
        QSGTexture *texture = nullptr;
        int users = 0;
    };
    QQuickWindow *m_window;
    QHash<QString, Entry> m_entries;
    std::vector<QSGTexture *> m_released;
};

// An item's paint node showing one shared texture in a rectangle. Gives its use back when it
// is deleted, with the item or when the item shows another texture.
class SharedTextureNode : public QSGNode
{
public:
    explicit SharedTextureNode(QQuickWindow *window);
    ~SharedTextureNode() override;

    const QString &key() const { return m_key; }
    // Shows the texture under `key`, made from `image()` when no item shows it yet. False when
    // there is no texture and `image()` gives none.
    bool show(const QString &key, const std::function<QImage()> &image);
    void setRect(const QRectF &rect);

private:
    std::shared_ptr<SharedTextures> m_textures;
    QSGImageNode *m_image = nullptr;
    QString m_key;
};

// A shared texture stretched over a rectangle as a nine-patch (glows and shadows): four places
// along each axis, the corners drawn as they are and the middle stretched. Opacity applies to
// the whole, so one texture per colour serves every alpha.
class NinePatchNode : public QSGOpacityNode
{
public:
    explicit NinePatchNode(QQuickWindow *window);
    ~NinePatchNode() override;

    // As SharedTextureNode::show.
    bool show(const QString &key, const std::function<QImage()> &image);
    // Item coordinates and texture coordinates (0..1) of the four places along each axis.
    void setPatches(const qreal (&xPos)[4], const qreal (&xTex)[4], const qreal (&yPos)[4], const qreal (&yTex)[4]);

private:
    std::shared_ptr<SharedTextures> m_textures;
    QString m_key;
    QSGGeometry m_geometry;
    QSGTextureMaterial m_material;
    QSGGeometryNode m_node;
};
