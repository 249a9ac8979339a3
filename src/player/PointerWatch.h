#pragma once
// Sees the pointer move over an item without taking it: a filter on the item's window that
// reports every movement inside the item (in its coordinates) and lets the event go on, so
// the items under the pointer (an embedded page, the seek bar, the exit hint) still get it.
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class QQuickWindow;

class PointerWatch : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *item READ item WRITE setItem NOTIFY itemChanged)

public:
    explicit PointerWatch(QObject *parent = nullptr);
    ~PointerWatch() override;

    QQuickItem *item() const { return m_item; }
    void setItem(QQuickItem *item);

signals:
    void itemChanged();
    // The pointer moved to (x, y) inside the item.
    void moved(qreal x, qreal y);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watch(QQuickWindow *window);

    QPointer<QQuickItem> m_item;
    QPointer<QQuickWindow> m_window;
    QMetaObject::Connection m_windowChange;
};
