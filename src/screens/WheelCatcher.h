#pragma once
// Turns vertical wheel and trackpad scrolling over its bounds into single steps (+1 next,
// -1 previous) and keeps those events from anything else in the window. Draws nothing.
// It watches its window through an event filter, so items lying over it (buttons, texts)
// do not keep their area from it; the filter goes when the item leaves the window.
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class QQuickWindow;
class QWheelEvent;

class WheelCatcher : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit WheelCatcher(QQuickItem *parent = nullptr);
    ~WheelCatcher() override;

    // True when the event was turned into a step (or is part of one) and must be swallowed.
    bool handle(const QWheelEvent &event);
    // The step of a precise vertical delta: 0 unless its size is strictly more than 2.0.
    static int pixelStep(double dy);

signals:
    void step(int step);

protected:
    void itemChange(ItemChange change, const ItemChangeData &data) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watch(QQuickWindow *window);

    QPointer<QQuickWindow> m_window;
    int m_angleRest = 0;  // classic wheel: eighths of a degree not yet turned into a step
};
