#pragma once
// Picture-in-picture: the playing video moves into a small borderless window that stays above
// other windows, and back. Only one surface may draw an mpv player at a time, so the video is
// handed over: the surface it leaves lets go first (one frame of its window), then the other
// one takes it. `mainEngine` and `pipEngine` are what the player screen's picture and the small
// window's picture draw. The small window keeps the video's aspect ratio when resized, and is
// moved by dragging anywhere on it; closing it brings the video back.
#include "PlayerEngine.h"

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRect>
#include <QSize>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <atomic>
#include <memory>



class PictureInPicture : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // What plays (null when nothing plays natively: picture-in-picture ends).
    Q_PROPERTY(PlayerEngine *engine READ engine WRITE setEngine NOTIFY engineChanged)
    // The player screen's item; its window is the one the video leaves and comes back to.
    Q_PROPERTY(QQuickItem *view READ view WRITE setView NOTIFY viewChanged)
    // The small window, made by the screen while it is wanted.
    Q_PROPERTY(QQuickWindow *window READ window WRITE setWindow NOTIFY windowChanged)
    Q_PROPERTY(bool active READ active NOTIFY activeChanged)
    Q_PROPERTY(bool windowWanted READ windowWanted NOTIFY windowWantedChanged)
    Q_PROPERTY(PlayerEngine *mainEngine READ mainEngine NOTIFY surfacesChanged)
    Q_PROPERTY(PlayerEngine *pipEngine READ pipEngine NOTIFY surfacesChanged)
    Q_PROPERTY(qreal aspect READ aspect NOTIFY aspectChanged)

public:
    explicit PictureInPicture(QObject *parent = nullptr);
    ~PictureInPicture() override;

    static constexpr int margin = 24;
    static constexpr int startWidth = 400;
    static constexpr int minWidth = 240;

    PlayerEngine *engine() const { return m_engine; }
    void setEngine(PlayerEngine *engine);
    QQuickItem *view() const { return m_view; }
    void setView(QQuickItem *view);
    QQuickWindow *window() const { return m_window; }
    void setWindow(QQuickWindow *window);
    bool active() const { return m_active; }
    bool windowWanted() const { return m_windowWanted; }
    PlayerEngine *mainEngine() const { return m_main; }
    PlayerEngine *pipEngine() const { return m_pip; }
    qreal aspect() const { return m_aspect; }
    // The video's width / height when known (tests and engines that draw nothing: 16:9).
    void setAspect(qreal aspect);

    // Moves the video into the small window; nothing without an engine.
    Q_INVOKABLE void start();
    // Brings the video back to the player screen.
    Q_INVOKABLE void stop();
    // Dragging the window: a press anywhere on it, then the pointer's moves (global positions).
    Q_INVOKABLE void press(QPointF global);
    Q_INVOKABLE void dragTo(QPointF global);
    // Resizing from its corner grip: a press, then the pointer's moves (global positions).
    Q_INVOKABLE void pressCorner(QPointF global);
    Q_INVOKABLE void resizeTo(QPointF global);

    // The window's first place: at the bottom right of the available area, `margin` in.
    static QRect startGeometry(const QRect &available, qreal aspect);
    // A size of the given aspect near `wanted`: the dimension that changed more from `was`
    // leads, the width at least `minWidth` and the window within `available`.
    static QSize fitted(QSize wanted, QSize was, qreal aspect, const QSize &available);

signals:
    void engineChanged();
    void viewChanged();
    void windowChanged();
    void activeChanged();
    void windowWantedChanged();
    void surfacesChanged();
    void aspectChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Phase { Off, Leaving, In, Returning };
    void setSurfaces(PlayerEngine *main, PlayerEngine *pip);
    void setActive(bool on);
    void setWindowWanted(bool on);
    // Calls `then` once `window` has drawn a frame synchronised after now (at once without one).
    void afterFrameOf(QQuickWindow *window, std::function<void()> then);
    void handedToWindow();
    void handedBack();
    // Back on the screen with the small window gone.
    void close();
    void end();
    void showWindow();
    void keepAspect();
    void readAspect();
    QRect available() const;

    QPointer<PlayerEngine> m_engine;
    QPointer<QQuickItem> m_view;
    QPointer<QQuickWindow> m_window;
    QPointer<PlayerEngine> m_main;
    QPointer<PlayerEngine> m_pip;
    Phase m_phase = Phase::Off;
    bool m_active = false;
    bool m_windowWanted = false;
    qreal m_aspect = 16.0 / 9.0;
    QSize m_lastSize;
    QPointF m_grab;
    QPointF m_pressAt;
    QSize m_pressSize;
    bool m_resizing = false;
    // One handover at a time; a newer one voids the older wait.
    quint64 m_handover = 0;
    std::vector<QMetaObject::Connection> m_frameWatch;
};
