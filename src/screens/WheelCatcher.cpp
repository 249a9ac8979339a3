#include "WheelCatcher.h"

#include <QQuickWindow>
#include <QWheelEvent>
#include <cmath>

WheelCatcher::WheelCatcher(QQuickItem *parent) : QQuickItem(parent)
{
    // Made with a parent already in a window: no scene change reaches this class then.
    watch(window());
}

WheelCatcher::~WheelCatcher() { watch(nullptr); }

void WheelCatcher::itemChange(ItemChange change, const ItemChangeData &data)
{
    if (change == ItemSceneChange)
        watch(data.window);
    QQuickItem::itemChange(change, data);
}

void WheelCatcher::watch(QQuickWindow *window)
{
    if (m_window == window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    m_angleRest = 0;
    if (m_window)
        m_window->installEventFilter(this);
}

bool WheelCatcher::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Wheel || !m_window || watched != m_window.data())
        return false;
    return handle(*static_cast<QWheelEvent *>(event));
}

int WheelCatcher::pixelStep(double dy)
{
    if (std::abs(dy) <= 2.0)
        return 0;
    // The sign as the platform reports it: content pulled up (negative) is the next title.
    return dy < 0 ? 1 : -1;
}

bool WheelCatcher::handle(const QWheelEvent &event)
{
    if (!isVisible() || !window())
        return false;
    if (!contains(mapFromScene(event.position())))
        return false;

    // Precise (trackpad, pixel) deltas: every event whose vertical delta is strictly more
    // than 2.0 in size is one step; smaller ones pass on untouched.
    if (!event.pixelDelta().isNull()) {
        const int s = pixelStep(event.pixelDelta().y());
        if (s == 0)
            return false;
        emit step(s);
        return true;
    }

    // A classic wheel reports angles and no pixels: one notch (120 eighths of a degree, 15°)
    // is one step. Finer wheels send parts of a notch; they add up, and every full notch makes
    // one step. Every vertical wheel event over the catcher is swallowed.
    const int a = event.angleDelta().y();
    if (a == 0)
        return false;
    if ((a > 0) != (m_angleRest > 0))
        m_angleRest = 0;  // a change of direction starts a new notch
    m_angleRest += a;
    while (std::abs(m_angleRest) >= 120) {
        const bool up = m_angleRest > 0;
        m_angleRest += up ? -120 : 120;
        emit step(up ? -1 : 1);
    }
    return true;
}
