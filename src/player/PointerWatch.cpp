/*
 * Keeps one event filter on whichever window currently holds the item. Both setItem and the item's
 * windowChanged signal go through watch, which moves the filter, and eventFilter turns that
 * window's mouse moves into moved().
 */
#include "PointerWatch.h"

#include <QMouseEvent>
#include <QQuickWindow>

PointerWatch::PointerWatch(QObject *parent)
    : QObject(parent)
{
}

PointerWatch::~PointerWatch()
{
    watch(nullptr);
}

void PointerWatch::setItem(QQuickItem *item)
{
    if (item == m_item)
        return;
    disconnect(m_windowChange);
    m_item = item;
    if (item)
        m_windowChange = connect(item, &QQuickItem::windowChanged, this, &PointerWatch::watch);
    watch(item ? item->window() : nullptr);
    emit itemChanged();
}

void PointerWatch::watch(QQuickWindow *window)
{
    if (window == m_window)
        return;
    // m_window is a QPointer, so a window already destroyed reads as null and is skipped.
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (m_window)
        m_window->installEventFilter(this);
}

bool PointerWatch::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::MouseMove && m_item && m_item->isVisible()) {
        const QPointF p = m_item->mapFromScene(static_cast<QMouseEvent *>(event)->scenePosition());
        if (m_item->contains(p))
            emit moved(p.x(), p.y());
    }
    return false;  // never taken
}
