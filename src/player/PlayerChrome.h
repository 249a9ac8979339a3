#pragma once
// The player screen's own state: full screen, the exit hint with its generation rule, and
// `chrome`, which goes false after 3 s without pointer movement while playing so that the
// transport controls fade. The window itself is switched by the view.
#include "PlayerTimers.h"

#include <QDateTime>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

class PlayerChrome : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool chrome READ chrome NOTIFY chromeChanged)
    Q_PROPERTY(bool fullScreen READ fullScreen WRITE setFullScreen NOTIFY fullScreenChanged)
    Q_PROPERTY(bool hint READ hint NOTIFY hintChanged)
    // The hint's opacity target (1 or 0) and how long the change animates.
    Q_PROPERTY(qreal hintOpacity READ hintOpacity NOTIFY hintOpacityChanged)
    Q_PROPERTY(int hintFadeMs READ hintFadeMs NOTIFY hintOpacityChanged)
    Q_PROPERTY(qint64 hintGen READ hintGen NOTIFY hintChanged)
    // Playback has started (the idle rule only hides controls over a playing picture).
    Q_PROPERTY(bool started READ started WRITE setStarted NOTIFY startedChanged)

public:
    explicit PlayerChrome(QObject *parent = nullptr);

    static constexpr int hintHoldMs = 2250;
    static constexpr int hintFadeOutMs = 2000;
    static constexpr int hintGoneMs = 2100;
    static constexpr int idleMs = 3000;
    static constexpr int hintZone = 70;

    void setTimers(std::shared_ptr<PlayerTimers> timers);

    bool chrome() const { return m_chrome; }
    bool fullScreen() const { return m_fullScreen; }
    // Entering or leaving full screen while shown: entering shows the hint.
    void setFullScreen(bool on);
    // The window's state when the screen appears: no hint until the pointer nears the top.
    Q_INVOKABLE void appear(bool fullScreen);
    bool hint() const { return m_hint; }
    qreal hintOpacity() const { return m_hintOpacity; }
    int hintFadeMs() const { return m_hintFadeMs; }
    qint64 hintGen() const { return m_hintGen; }
    bool started() const { return m_started; }
    void setStarted(bool s);

    Q_INVOKABLE void pointerMoved(qreal y);
    Q_INVOKABLE void showHint();
    Q_INVOKABLE void hintHover(bool inside);
    // Esc: leaves full screen, or goes back when not in full screen.
    Q_INVOKABLE void escapePressed();

signals:
    void chromeChanged();
    void fullScreenChanged();
    void hintChanged();
    void hintOpacityChanged();
    void startedChanged();
    void toggleFullScreenRequested();
    void backRequested();

private:
    void scheduleHintHide();
    void setHintOpacity(qreal o, int ms);
    void setHint(bool h);
    void idleTurn();

    std::shared_ptr<PlayerTimers> m_timers;
    std::shared_ptr<bool> m_idleCancel;
    bool m_chrome = true;
    bool m_fullScreen = false;
    bool m_hint = false;
    qreal m_hintOpacity = 0;
    int m_hintFadeMs = 0;
    qint64 m_hintGen = 0;
    bool m_hintHovered = false;
    bool m_started = false;
    QDateTime m_lastMove;
};
