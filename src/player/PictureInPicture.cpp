/*
 * Moves the video between the player screen and a small window of its own, giving the engine to at
 * most one of their surfaces at a time. start and stop first take it from both, then wait in
 * afterFrameOf for the window losing the picture to draw a frame without it, and handedToWindow or
 * handedBack completes the move. m_phase goes Off, Leaving, In, Returning and decides which calls
 * count; m_handover makes an outdated wait come to nothing. The remaining methods place, drag and
 * resize the small window while holding it to the video's aspect ratio.
 */
#include "PictureInPicture.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QScreen>

#include <algorithm>
#include <cmath>

PictureInPicture::PictureInPicture(QObject *parent)
    : QObject(parent)
{
}

PictureInPicture::~PictureInPicture()
{
    for (const auto &c : m_frameWatch)
        disconnect(c);
    if (m_window)
        m_window->removeEventFilter(this);
}

void PictureInPicture::setEngine(PlayerEngine *engine)
{
    if (engine == m_engine)
        return;
    m_engine = engine;
    emit engineChanged();
    // m_engine is already null here, so end() leaves both surfaces empty as it hides the window.
    if (!engine) {
        end();
        return;
    }
    readAspect();
    // A new engine (the next source or episode) plays where the video is now; a handover
    // under way gives the new one when it completes.
    if (m_phase == Phase::In)
        setSurfaces(nullptr, engine);
    else if (m_phase == Phase::Off)
        setSurfaces(engine, nullptr);
}

void PictureInPicture::setView(QQuickItem *view)
{
    if (view == m_view)
        return;
    m_view = view;
    emit viewChanged();
}

void PictureInPicture::setWindow(QQuickWindow *window)
{
    if (window == m_window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    emit windowChanged();
    if (!window)
        return;
    window->installEventFilter(this);
    connect(window, &QWindow::widthChanged, this, &PictureInPicture::keepAspect);
    connect(window, &QWindow::heightChanged, this, &PictureInPicture::keepAspect);
    if (m_windowWanted)
        showWindow();
}

void PictureInPicture::setAspect(qreal aspect)
{
    // The negated test also refuses NaN, which a plain "aspect <= 0" would let through. fitted()
    // divides by this value.
    if (!(aspect > 0) || !std::isfinite(aspect) || aspect == m_aspect)
        return;
    m_aspect = aspect;
    emit aspectChanged();
    keepAspect();
}

void PictureInPicture::start()
{
    // Returning is let through: starting again on the way back outdates the pending handedBack and
    // heads for the small window once more.
    if (!m_engine || m_phase == Phase::In || m_phase == Phase::Leaving)
        return;
    readAspect();
    m_phase = Phase::Leaving;
    setActive(true);
    setWindowWanted(true);
    // The player screen's surface lets go first: mpv draws into one surface at a time.
    setSurfaces(nullptr, nullptr);
    afterFrameOf(m_view ? m_view->window() : nullptr, [this] { handedToWindow(); });
}

void PictureInPicture::stop()
{
    // Leaving is let through: the new wait outdates the pending handedToWindow, and the engine
    // goes back to the player screen.
    if (m_phase == Phase::Off || m_phase == Phase::Returning)
        return;
    m_phase = Phase::Returning;
    setSurfaces(nullptr, nullptr);
    // The small window stays until its surface has let go.
    afterFrameOf(m_window, [this] { handedBack(); });
}

void PictureInPicture::handedToWindow()
{
    if (m_phase != Phase::Leaving)
        return;
    m_phase = Phase::In;
    setSurfaces(nullptr, m_engine);
}

void PictureInPicture::handedBack()
{
    if (m_phase != Phase::Returning)
        return;
    close();
}

void PictureInPicture::end()
{
    // Outdates a handover still waiting for its frame. Unlike stop(), this switches at once.
    ++m_handover;
    close();
}

void PictureInPicture::close()
{
    m_phase = Phase::Off;
    setSurfaces(m_engine, nullptr);
    setActive(false);
    if (m_window)
        m_window->hide();
    setWindowWanted(false);
}

void PictureInPicture::afterFrameOf(QQuickWindow *window, std::function<void()> then)
{
    for (const auto &c : m_frameWatch)
        disconnect(c);
    m_frameWatch.clear();
    // The frame and the timeout both hold this id, and the first to arrive moves m_handover on.
    // With id 7, the first makes it 8 and calls then; the second sees 7 against 8 and returns.
    const quint64 id = ++m_handover;
    auto fire = [this, id, then = std::move(then)] {
        if (id != m_handover)
            return;
        ++m_handover;
        for (const auto &c : m_frameWatch)
            disconnect(c);
        m_frameWatch.clear();
        then();
    };
    // A window that is not exposed may draw no frame to wait for. The zero timer still lets the
    // caller finish before the handover completes.
    if (!window || !window->isExposed()) {
        QTimer::singleShot(0, this, fire);
        return;
    }
    // Frames are synchronised while the GUI thread waits, so a synchronisation seen after this
    // point has taken the surfaces set before it; its frame is drawn when it is swapped.
    auto synced = std::make_shared<std::atomic<int>>(0);
    m_frameWatch.push_back(connect(window, &QQuickWindow::afterSynchronizing, this, [synced] {
        int no = 0;
        synced->compare_exchange_strong(no, 1);
    }, Qt::DirectConnection));
    m_frameWatch.push_back(connect(window, &QQuickWindow::frameSwapped, this, [this, synced, fire] {
        int yes = 1;
        // Only the step from 1 to 2 fires, so it happens once. A swap that finds 0 belongs to a
        // frame synchronised before the watch began, which may still show the old surfaces. The
        // call is queued because this can run on the render thread.
        if (synced->compare_exchange_strong(yes, 2))
            QMetaObject::invokeMethod(this, fire, Qt::QueuedConnection);
    }, Qt::DirectConnection));
    window->update();
    // A window that draws no more frames (hidden meanwhile) does not hold the video.
    QTimer::singleShot(1000, this, fire);
}

void PictureInPicture::setSurfaces(PlayerEngine *main, PlayerEngine *pip)
{
    if (main == m_main && pip == m_pip)
        return;
    m_main = main;
    m_pip = pip;
    emit surfacesChanged();
}

void PictureInPicture::setActive(bool on)
{
    if (on == m_active)
        return;
    m_active = on;
    emit activeChanged();
}

void PictureInPicture::setWindowWanted(bool on)
{
    if (on == m_windowWanted)
        return;
    m_windowWanted = on;
    emit windowWantedChanged();
    if (on && m_window)
        showWindow();
}

void PictureInPicture::showWindow()
{
    if (!m_window || m_window->isVisible())
        return;
    const QRect g = startGeometry(available(), m_aspect);
    m_lastSize = g.size();
    m_window->setGeometry(g);
    m_window->show();
    m_window->raise();
}

void PictureInPicture::keepAspect()
{
    if (!m_window || !m_window->isVisible())
        return;
    const QSize now = m_window->size();
    const QSize f = fitted(now, m_lastSize, m_aspect, available().size());
    // Stored before resize(), whose size signals lead back here: the nested call then compares the
    // fitted size with itself and changes nothing.
    m_lastSize = f;
    if (f != now)
        m_window->resize(f);
}

void PictureInPicture::readAspect()
{
    const double aspect = m_engine ? m_engine->videoAspect() : 0;
    // An engine reports 0 while it has no picture size; the last known ratio then stays.
    if (aspect > 0)
        setAspect(aspect);
}

QRect PictureInPicture::available() const
{
    QScreen *screen = m_view && m_view->window() ? m_view->window()->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
}

void PictureInPicture::press(QPointF global)
{
    if (!m_window)
        return;
    m_resizing = false;
    // Where the pointer sits inside the window: pressed at (130, 110) on a window at (100, 100),
    // it is (30, 10), and dragging to (200, 150) puts the window at (170, 140).
    m_grab = global - QPointF(m_window->position());
    // The window manager moves it when it can; otherwise dragTo does.
    m_window->startSystemMove();
}

void PictureInPicture::dragTo(QPointF global)
{
    if (m_window && !m_resizing)
        m_window->setPosition((global - m_grab).toPoint());
}

void PictureInPicture::pressCorner(QPointF global)
{
    if (!m_window)
        return;
    m_resizing = true;
    m_pressAt = global;
    m_pressSize = m_window->size();
    // Resized by hand rather than by the window manager, so every step keeps the aspect ratio.
}

void PictureInPicture::resizeTo(QPointF global)
{
    if (!m_window || !m_resizing)
        return;
    // Measured from the press, not the previous step, so rounding and clamping do not add up over
    // a long drag.
    const QPointF d = global - m_pressAt;
    const QSize wanted(qRound(m_pressSize.width() + d.x()), qRound(m_pressSize.height() + d.y()));
    const QSize f = fitted(wanted, m_pressSize, m_aspect, available().size());
    m_lastSize = f;
    m_window->resize(f);
}

bool PictureInPicture::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Close) {
        // Closing the small window ends picture-in-picture: the video comes back first.
        event->ignore();
        stop();
        // Stops the close from reaching the window, which stays up until handedBack() hides it.
        return true;
    }
    return false;
}

QRect PictureInPicture::startGeometry(const QRect &available, qreal aspect)
{
    // The invalid previous size makes the width lead, so the height of 0 is not used.
    const QSize s = fitted(QSize(startWidth, 0), QSize(), aspect, available.size());
    return QRect(available.x() + available.width() - margin - s.width(),
                 available.y() + available.height() - margin - s.height(), s.width(), s.height());
}

QSize PictureInPicture::fitted(QSize wanted, QSize was, qreal aspect, const QSize &available)
{
    // The side that changed more leads, and the other follows. At aspect 2, going from 400x200 to
    // a wanted 410x260 changes the height by 60 and the width by 10, so the width becomes 520
    // before the limits apply.
    const bool heightLeads = was.isValid()
        && std::abs(wanted.height() - was.height()) > std::abs(wanted.width() - was.width());
    qreal w = heightLeads ? wanted.height() * aspect : wanted.width();
    // The widest that fits both ways: 1280x800 at aspect 1 allows 800. It is not let below
    // minWidth, since clamp needs ordered bounds, so on a very small screen the minimum wins over
    // fitting.
    const qreal most = std::max<qreal>(minWidth, std::min<qreal>(available.width(), available.height() * aspect));
    w = std::clamp<qreal>(w, minWidth, most);
    return QSize(qRound(w), qRound(w / aspect));
}
