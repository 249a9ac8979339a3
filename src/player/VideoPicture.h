#pragma once
// The picture of a PlayerEngine, fitted into the item with bars as needed. mpv draws its frames
// through its OpenGL render API straight into the window, before Qt draws the items, so each
// video pixel is drawn once; whatever lies over the item's area is drawn on top. The items
// behind it must leave its area clear (no opaque background there). Any other engine shows
// black.
#include "PlayerEngine.h"

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <memory>

class VideoFrames;

class VideoPicture : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(PlayerEngine *engine READ engine WRITE setEngine NOTIFY engineChanged)
    // Frames drawn for the current engine (the first one is the moment video shows).
    Q_PROPERTY(int framesShown READ framesShown NOTIFY framesShownChanged)

public:
    explicit VideoPicture(QQuickItem *parent = nullptr);
    ~VideoPicture() override;

    PlayerEngine *engine() const { return m_engine; }
    void setEngine(PlayerEngine *engine);
    int framesShown() const { return m_framesShown; }

signals:
    void engineChanged();
    void framesShownChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;

private:
    void synchronize();  // render thread, while the GUI thread waits

    QPointer<PlayerEngine> m_engine;
    QMetaObject::Connection m_sync;
    std::shared_ptr<VideoFrames> m_frames;
    int m_framesShown = 0;
};
