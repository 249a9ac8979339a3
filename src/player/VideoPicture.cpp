#include "VideoPicture.h"

#include "MpvEngine.h"

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickOpenGLUtils>
#include <QQuickWindow>
#include <QSGNode>
#include <mpv/render_gl.h>

// Lives on the GUI thread; mpv's render thread and the underlay signal through it, so a frame
// notice never reaches an item that is gone. `state` is written when the window synchronises
// and read when it draws, both on the render thread.
class VideoFrames : public QObject
{
    Q_OBJECT
public:
    struct State
    {
        std::shared_ptr<MpvCore> core;
        QRect target;      // the item's area in the window, device pixels, top-left origin
        QSize windowSize;  // device pixels
        bool shown = false;
    };
    State state;

signals:
    void frameReady();
    void frameDrawn();
    // A render context now exists for the core with this serial.
    void contextCreated(quint64 core);
};

namespace {

void *procAddress(void *, const char *name)
{
    QOpenGLContext *gl = QOpenGLContext::currentContext();
    return gl ? reinterpret_cast<void *>(gl->getProcAddress(QByteArray(name))) : nullptr;
}

void onMpvUpdate(void *frames) { emit static_cast<VideoFrames *>(frames)->frameReady(); }

void setMargin(mpv_handle *h, const char *name, double v)
{
    mpv_set_property_async(h, 0, name, MPV_FORMAT_DOUBLE, &v);
}

} // namespace

// Draws on the render thread at the start of the window's render pass, after Qt has cleared
// it and before any item. mpv gets the whole window as its target, with margins that leave
// exactly the item's area to the picture: it clears the rest black, which the items over it
// then cover.
class VideoUnderlay : public QObject
{
public:
    VideoUnderlay(std::shared_ptr<VideoFrames> frames, QQuickWindow *window)
        : m_frames(std::move(frames)), m_window(window)
    {
        connect(window, &QQuickWindow::beforeRenderPassRecording, this, &VideoUnderlay::paint, Qt::DirectConnection);
    }
    ~VideoUnderlay() override { release(); }

    void paint()
    {
        const VideoFrames::State &s = m_frames->state;
        if (!s.shown || s.target.isEmpty())
            return;
        m_window->beginExternalCommands();
        if (s.core != m_core)
            createContext(s.core);
        QOpenGLFunctions *f = QOpenGLContext::currentContext()->functions();
        if (!m_ctx) {
            // No picture yet: the item's area is black.
            f->glEnable(GL_SCISSOR_TEST);
            f->glScissor(s.target.x(), s.windowSize.height() - s.target.bottom() - 1, s.target.width(),
                         s.target.height());
            f->glClearColor(0, 0, 0, 1);
            f->glClear(GL_COLOR_BUFFER_BIT);
            f->glDisable(GL_SCISSOR_TEST);
            m_window->endExternalCommands();
            return;
        }
        if (s.target != m_target || s.windowSize != m_windowSize) {
            m_target = s.target;
            m_windowSize = s.windowSize;
            const double w = m_windowSize.width(), h = m_windowSize.height();
            setMargin(m_core->handle, "video-margin-ratio-left", m_target.x() / w);
            setMargin(m_core->handle, "video-margin-ratio-right", (w - m_target.x() - m_target.width()) / w);
            setMargin(m_core->handle, "video-margin-ratio-top", m_target.y() / h);
            setMargin(m_core->handle, "video-margin-ratio-bottom", (h - m_target.y() - m_target.height()) / h);
        }
        QQuickOpenGLUtils::resetOpenGLState();
        GLint fbo = 0;
        f->glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fbo);
        mpv_opengl_fbo target{fbo, m_windowSize.width(), m_windowSize.height(), 0};
        int flip = 1;  // the window's framebuffer has its origin at the bottom
        mpv_render_param params[] = {{MPV_RENDER_PARAM_OPENGL_FBO, &target},
                                     {MPV_RENDER_PARAM_FLIP_Y, &flip},
                                     {MPV_RENDER_PARAM_INVALID, nullptr}};
        const bool frame = mpv_render_context_update(m_ctx) & MPV_RENDER_UPDATE_FRAME;
        mpv_render_context_render(m_ctx, params);
        QQuickOpenGLUtils::resetOpenGLState();
        m_window->endExternalCommands();
        if (frame)
            emit m_frames->frameDrawn();
    }

private:
    void createContext(std::shared_ptr<MpvCore> core)
    {
        release();
        m_core = std::move(core);
        if (!m_core)
            return;
        mpv_opengl_init_params gl{procAddress, nullptr};
        const char *api = MPV_RENDER_API_TYPE_OPENGL;
        mpv_render_param params[] = {{MPV_RENDER_PARAM_API_TYPE, const_cast<char *>(api)},
                                     {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &gl},
                                     {MPV_RENDER_PARAM_INVALID, nullptr},
                                     {MPV_RENDER_PARAM_INVALID, nullptr}};
        // Hardware decoders hand their frames over through the display connection.
#if QT_CONFIG(xcb)
        if (auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
            params[2] = {MPV_RENDER_PARAM_X11_DISPLAY, x11->display()};
#endif
        if (mpv_render_context_create(&m_ctx, m_core->handle, params) < 0) {
            m_ctx = nullptr;
            m_core.reset();
            return;
        }
        m_target = QRect();
        mpv_render_context_set_update_callback(m_ctx, onMpvUpdate, m_frames.get());
        emit m_frames->contextCreated(m_core->serial);
    }

    void release()
    {
        // The render context goes before its handle, which the shared core may then free.
        if (m_ctx)
            mpv_render_context_free(m_ctx);
        m_ctx = nullptr;
        m_core.reset();
    }

    std::shared_ptr<VideoFrames> m_frames;
    QQuickWindow *m_window;
    std::shared_ptr<MpvCore> m_core;
    mpv_render_context *m_ctx = nullptr;
    QRect m_target;
    QSize m_windowSize;
};

namespace {

// Draws nothing itself; it carries the underlay, so the scene graph frees mpv's render context
// on the render thread with the context current, whenever it lets the item go.
class VideoNode : public QSGNode
{
public:
    explicit VideoNode(std::unique_ptr<VideoUnderlay> u) : underlay(std::move(u)) {}
    std::unique_ptr<VideoUnderlay> underlay;
};

} // namespace

VideoPicture::VideoPicture(QQuickItem *parent)
    : QQuickItem(parent)
    , m_frames(new VideoFrames, [](VideoFrames *f) { f->deleteLater(); })
{
    setFlag(ItemHasContents);
    connect(m_frames.get(), &VideoFrames::frameReady, this, &QQuickItem::update, Qt::QueuedConnection);
    connect(m_frames.get(), &VideoFrames::contextCreated, this, [this](quint64 core) {
        auto *mpv = qobject_cast<MpvEngine *>(m_engine.data());
        if (mpv && mpv->core() && mpv->core()->serial == core)
            mpv->renderReady();
    }, Qt::QueuedConnection);
    connect(m_frames.get(), &VideoFrames::frameDrawn, this, [this] {
        ++m_framesShown;
        emit framesShownChanged();
    }, Qt::QueuedConnection);
}

VideoPicture::~VideoPicture() { disconnect(m_sync); }

void VideoPicture::setEngine(PlayerEngine *engine)
{
    if (m_engine == engine)
        return;  // the same engine keeps its picture untouched
    m_engine = engine;
    m_framesShown = 0;
    emit engineChanged();
    emit framesShownChanged();
    update();
}

void VideoPicture::itemChange(ItemChange change, const ItemChangeData &value)
{
    if (change == ItemSceneChange) {
        disconnect(m_sync);
        // Where the picture goes is read on every frame: the item may move with its parents.
        if (value.window)
            m_sync = connect(value.window, &QQuickWindow::beforeSynchronizing, this, &VideoPicture::synchronize,
                             Qt::DirectConnection);
    }
    QQuickItem::itemChange(change, value);
}

void VideoPicture::synchronize()
{
    QQuickWindow *w = window();
    VideoFrames::State &s = m_frames->state;
    auto *mpv = qobject_cast<MpvEngine *>(m_engine.data());
    s.core = mpv ? mpv->core() : nullptr;
    s.shown = isVisible();
    if (!w)
        return;
    const qreal dpr = w->effectiveDevicePixelRatio();
    const QRectF r = mapRectToScene(boundingRect());
    s.target = QRectF(r.topLeft() * dpr, r.size() * dpr).toAlignedRect();
    s.windowSize = w->size() * dpr;
}

QSGNode *VideoPicture::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    if (old)
        return old;
    return new VideoNode(std::make_unique<VideoUnderlay>(m_frames, window()));
}

#include "VideoPicture.moc"
