/*
 * Shares textures within a window by counting the users of each key. A node's show goes through
 * exchange, which secures the new texture before it releases the old one. A texture without users
 * leaves the table at once but is deleted only after rendering or when the scene graph is
 * invalidated. Nodes hold the table by shared pointer, so it can outlive its place in the window
 * map.
 */
#include "SharedTextures.h"

#include <QMutex>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>

std::shared_ptr<SharedTextures> SharedTextures::of(QQuickWindow *window)
{
    // Guards only the window map, which the destroyed handler also changes; the entries of a table
    // are outside it.
    static QMutex mutex;
    static QHash<QQuickWindow *, std::shared_ptr<SharedTextures>> all;
    QMutexLocker locker(&mutex);
    auto it = all.find(window);
    if (it != all.end())
        return *it;
    std::shared_ptr<SharedTextures> textures(new SharedTextures(window));
    all.insert(window, textures);
    // Nodes that outlive the scene graph hold the object, not its textures.
    QObject::connect(window, &QQuickWindow::sceneGraphInvalidated, window,
                     [weak = std::weak_ptr<SharedTextures>(textures)] {
                         // The weak pointer keeps the connection from holding the table alive once
                         // the map and the nodes have let go.
                         if (auto t = weak.lock())
                             t->dropAll();
                     }, Qt::DirectConnection);
    // The direct connection runs this on the thread that emits the signal, the one that renders,
    // where textures have to be deleted.
    QObject::connect(window, &QQuickWindow::afterRendering, window,
                     [weak = std::weak_ptr<SharedTextures>(textures)] {
                         if (auto t = weak.lock())
                             t->bury();
                     }, Qt::DirectConnection);
    // Without this, a later window at the same address would be given the old window's table.
    QObject::connect(window, &QObject::destroyed, [window] {
        QMutexLocker locker(&mutex);
        all.remove(window);
    });
    return textures;
}

QSGTexture *SharedTextures::acquire(const QString &key)
{
    auto it = m_entries.find(key);
    if (it == m_entries.end())
        return nullptr;
    ++it->users;
    return it->texture;
}

QSGTexture *SharedTextures::add(const QString &key, const QImage &image)
{
    // A key already present gains a user and `image` is ignored, so the insert below never
    // overwrites a live texture.
    if (QSGTexture *t = acquire(key))
        return t;
    QQuickWindow::CreateTextureOptions options;
    if (image.hasAlphaChannel())
        options |= QQuickWindow::TextureHasAlphaChannel;
    QSGTexture *texture = m_window->createTextureFromImage(image, options);
    if (!texture)
        return nullptr;
    texture->setFiltering(QSGTexture::Linear);
    m_entries.insert(key, Entry{texture, 1});
    return texture;
}

void SharedTextures::release(const QString &key)
{
    auto it = m_entries.find(key);
    // A node may release after dropAll has emptied the table; its key is then unknown and there is
    // nothing to do.
    if (it == m_entries.end())
        return;
    if (--it->users > 0)
        return;
    // The renderer may still name it in this frame's batches: delete it after the frame.
    m_released.push_back(it->texture);
    m_entries.erase(it);
}

void SharedTextures::bury()
{
    qDeleteAll(m_released);
    m_released.clear();
}

void SharedTextures::dropAll()
{
    bury();
    // User counts do not matter here: the textures cannot outlive the scene graph, even while
    // nodes still hold their keys.
    for (const Entry &e : std::as_const(m_entries))
        delete e.texture;
    m_entries.clear();
}

SharedTextureNode::SharedTextureNode(QQuickWindow *window) : m_textures(SharedTextures::of(window))
{
    m_image = window->createImageNode();
    // The table owns the texture. Were the image node its owner, deleting one node would take the
    // texture from every other user.
    m_image->setOwnsTexture(false);
    m_image->setFiltering(QSGTexture::Linear);
    m_image->setFlag(QSGNode::OwnedByParent);
    appendChildNode(m_image);
}

SharedTextureNode::~SharedTextureNode()
{
    if (!m_key.isEmpty())
        m_textures->release(m_key);
}

QSGTexture *SharedTextures::exchange(QString &held, const QString &key, const std::function<QImage()> &image)
{
    // Both failure paths return before `held` is touched, so the node keeps its old texture and
    // its count.
    QSGTexture *texture = acquire(key);
    if (!texture) {
        const QImage img = image();
        if (img.isNull())
            return nullptr;
        texture = add(key, img);
        if (!texture)
            return nullptr;
    }
    if (!held.isEmpty())
        release(held);
    held = key;
    return texture;
}

bool SharedTextureNode::show(const QString &key, const std::function<QImage()> &image)
{
    // The node already counts as a user of this key, so another acquire is not needed.
    if (key == m_key)
        return true;
    QSGTexture *texture = m_textures->exchange(m_key, key, image);
    if (!texture)
        return false;
    m_image->setTexture(texture);
    m_image->markDirty(QSGNode::DirtyMaterial);
    return true;
}

// Call it after show: the source rectangle covers the whole of the current texture and is empty
// when there is none.
void SharedTextureNode::setRect(const QRectF &rect)
{
    if (m_image->rect() != rect)
        m_image->setRect(rect);
    const QRectF source(QPointF(0, 0), m_image->texture() ? QSizeF(m_image->texture()->textureSize()) : QSizeF());
    if (m_image->sourceRect() != source)
        m_image->setSourceRect(source);
}

// Four places along each axis make 16 vertices; nine cells of two triangles make 54 indices.
NinePatchNode::NinePatchNode(QQuickWindow *window)
    : m_textures(SharedTextures::of(window))
    , m_geometry(QSGGeometry::defaultAttributes_TexturedPoint2D(), 16, 54)
{
    m_geometry.setDrawingMode(QSGGeometry::DrawTriangles);
    quint16 *idx = m_geometry.indexDataAsUShort();
    int n = 0;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            // Row 1, column 2 gives 6, 7, 10, 11: the cell's top-left, top-right, bottom-left and
            // bottom-right vertices, split along the diagonal from b to c.
            const quint16 a = quint16(row * 4 + col), b = quint16(a + 1), c = quint16(a + 4), d = quint16(a + 5);
            for (quint16 v : {a, b, c, b, d, c})
                idx[n++] = v;
        }
    // No ownership flags are set, because geometry and material are members and must not be
    // deleted by the node.
    m_node.setGeometry(&m_geometry);
    m_node.setMaterial(&m_material);
    m_material.setFiltering(QSGTexture::Linear);
    appendChildNode(&m_node);
}

NinePatchNode::~NinePatchNode()
{
    // The child is a member too, so it is detached while everything it refers to still exists.
    removeChildNode(&m_node);
    if (!m_key.isEmpty())
        m_textures->release(m_key);
}

bool NinePatchNode::show(const QString &key, const std::function<QImage()> &image)
{
    if (key == m_key)
        return true;
    QSGTexture *texture = m_textures->exchange(m_key, key, image);
    if (!texture)
        return false;
    m_material.setTexture(texture);
    m_node.markDirty(QSGNode::DirtyMaterial);
    return true;
}

void NinePatchNode::setPatches(const qreal (&xPos)[4], const qreal (&xTex)[4], const qreal (&yPos)[4],
                               const qreal (&yTex)[4])
{
    auto *v = m_geometry.vertexDataAsTexturedPoint2D();
    // Vertices are laid out row by row, as the constructor's indices expect; the indices
    // themselves never change.
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
            v[row * 4 + col].set(float(xPos[col]), float(yPos[row]), float(xTex[col]), float(yTex[row]));
    m_node.markDirty(QSGNode::DirtyGeometry);
}
