#include "VideoPicture.h"

#include "MpvEngine.h"

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QQuickOpenGLUtils>
#include <QQuickWindow>
#include <mpv/render_gl.h>

// Lives on the GUI thread; mpv's render thread and the renderer signal through it, so a
// frame notice never reaches an item that is gone.
class VideoFrames : public QObject
{
    Q_OBJECT
signals:
    void frameReady();
    void frameDrawn();
    // A render context now exists for this core (compared by address only).
    void contextCreated(quintptr core);
};

namespace {

void *procAddress(void *, const char *name)
{
    QOpenGLContext *gl = QOpenGLContext::currentContext();
    return gl ? reinterpret_cast<void *>(gl->getProcAddress(QByteArray(name))) : nullptr;
}

void onMpvUpdate(void *frames) { emit static_cast<VideoFrames *>(frames)->frameReady(); }

} // namespace

class VideoRenderer : public QQuickFramebufferObject::Renderer
{
public:
    explicit VideoRenderer(std::shared_ptr<VideoFrames> frames) : m_frames(std::move(frames)) {}
    ~VideoRenderer() override { release(); }

    void synchronize(QQuickFramebufferObject *item) override
    {
        auto *surface = static_cast<VideoPicture *>(item);
        m_window = surface->window();
        auto *mpv = qobject_cast<MpvEngine *>(surface->m_engine.data());
        std::shared_ptr<MpvCore> core = mpv ? mpv->core() : nullptr;
        if (core == m_core)
            return;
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
        mpv_render_context_set_update_callback(m_ctx, onMpvUpdate, m_frames.get());
        emit m_frames->contextCreated(reinterpret_cast<quintptr>(m_core.get()));
    }

    void render() override
    {
        QOpenGLFramebufferObject *fbo = framebufferObject();
        if (!m_ctx) {
            QOpenGLFunctions *f = QOpenGLContext::currentContext()->functions();
            f->glClearColor(0, 0, 0, 1);
            f->glClear(GL_COLOR_BUFFER_BIT);
            return;
        }
        if (m_window)
            QQuickOpenGLUtils::resetOpenGLState();
        mpv_opengl_fbo target{static_cast<int>(fbo->handle()), fbo->width(), fbo->height(), 0};
        int flip = 0;
        mpv_render_param params[] = {{MPV_RENDER_PARAM_OPENGL_FBO, &target},
                                     {MPV_RENDER_PARAM_FLIP_Y, &flip},
                                     {MPV_RENDER_PARAM_INVALID, nullptr}};
        const bool frame = mpv_render_context_update(m_ctx) & MPV_RENDER_UPDATE_FRAME;
        mpv_render_context_render(m_ctx, params);
        if (m_window)
            QQuickOpenGLUtils::resetOpenGLState();
        if (frame)
            emit m_frames->frameDrawn();
    }

private:
    void release()
    {
        // The render context goes before its handle, which the shared core may then free.
        if (m_ctx)
            mpv_render_context_free(m_ctx);
        m_ctx = nullptr;
        m_core.reset();
    }

    std::shared_ptr<VideoFrames> m_frames;
    std::shared_ptr<MpvCore> m_core;
    mpv_render_context *m_ctx = nullptr;
    QQuickWindow *m_window = nullptr;
};

VideoPicture::VideoPicture(QQuickItem *parent)
    : QQuickFramebufferObject(parent)
    , m_frames(new VideoFrames, [](VideoFrames *f) { f->deleteLater(); })
{
    connect(m_frames.get(), &VideoFrames::frameReady, this, &QQuickItem::update, Qt::QueuedConnection);
    connect(m_frames.get(), &VideoFrames::contextCreated, this, [this](quintptr core) {
        auto *mpv = qobject_cast<MpvEngine *>(m_engine.data());
        if (mpv && reinterpret_cast<quintptr>(mpv->core().get()) == core)
            mpv->renderReady();
    }, Qt::QueuedConnection);
    connect(m_frames.get(), &VideoFrames::frameDrawn, this, [this] {
        ++m_framesShown;
        emit framesShownChanged();
    }, Qt::QueuedConnection);
}

VideoPicture::~VideoPicture() = default;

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

QQuickFramebufferObject::Renderer *VideoPicture::createRenderer() const
{
    return new VideoRenderer(m_frames);
}

#include "VideoPicture.moc"
