#pragma once
// The picture of a PlayerEngine, fitted into the item with bars as needed. Draws mpv's frames
// through its OpenGL render API into the item's framebuffer; any other engine shows black.
#include "PlayerEngine.h"

#include <QPointer>
#include <QQuickFramebufferObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

class VideoFrames;

class VideoPicture : public QQuickFramebufferObject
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

    Renderer *createRenderer() const override;

signals:
    void engineChanged();
    void framesShownChanged();

private:
    friend class VideoRenderer;
    QPointer<PlayerEngine> m_engine;
    std::shared_ptr<VideoFrames> m_frames;
    int m_framesShown = 0;
};
