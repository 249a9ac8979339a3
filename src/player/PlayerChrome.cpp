/*
 * Runs the timing behind the player screen's controls and exit hint. A self-rescheduling
 * one-second turn compares the clock with the last pointer move and hides the controls, and
 * pointerMoved brings them back. The hint goes through delayed calls that carry a generation
 * number, so showing or hovering it again makes older calls do nothing.
 */
#include "PlayerChrome.h"

PlayerChrome::PlayerChrome(QObject *parent)
    : QObject(parent)
{
    setTimers(std::make_shared<PlayerTimers>());
}

void PlayerChrome::setTimers(std::shared_ptr<PlayerTimers> timers)
{
    // The old loop's pending turn still holds this flag, so setting it stops that loop and just
    // one keeps running.
    if (m_idleCancel)
        *m_idleCancel = true;
    m_timers = std::move(timers);
    m_lastMove = m_timers->now();
    m_idleCancel = std::make_shared<bool>(false);
    idleTurn();
}

void PlayerChrome::idleTurn()
{
    auto cancel = m_idleCancel;
    m_timers->after(1000, this, [this, cancel] {
        if (*cancel)
            return;
        // Checked once a second, so hiding comes late by up to a turn: a move 200 ms after a turn
        // is 2800 ms old at the third check and hides at the fourth, 3800 ms.
        if (m_chrome && m_started && m_lastMove.msecsTo(m_timers->now()) > idleMs) {
            m_chrome = false;
            emit chromeChanged();
        }
        idleTurn();
    });
}

void PlayerChrome::setStarted(bool s)
{
    if (s == m_started)
        return;
    m_started = s;
    emit startedChanged();
}

void PlayerChrome::setFullScreen(bool on)
{
    if (on == m_fullScreen)
        return;
    m_fullScreen = on;
    emit fullScreenChanged();
    if (on) {
        showHint();
    } else {
        m_hintHovered = false;
        setHint(false);
        setHintOpacity(0, 0);
    }
}

void PlayerChrome::appear(bool fullScreen)
{
    if (fullScreen == m_fullScreen)
        return;
    m_fullScreen = fullScreen;
    emit fullScreenChanged();
}

void PlayerChrome::pointerMoved(qreal y)
{
    m_lastMove = m_timers->now();
    if (!m_chrome) {
        m_chrome = true;
        emit chromeChanged();
    }
    if (m_fullScreen && y < hintZone)
        showHint();
}

void PlayerChrome::showHint()
{
    setHint(true);
    // Hides already scheduled hold the old number and give up. Untouched, the hint fades from 2250
    // ms and is removed at 4350 ms.
    ++m_hintGen;
    emit hintChanged();
    setHintOpacity(1, 250);
    scheduleHintHide();
}

void PlayerChrome::scheduleHintHide()
{
    const qint64 g = m_hintGen;
    m_timers->after(hintHoldMs, this, [this, g] {
        // A pointer resting on the hint keeps it; leaving it schedules a new hide.
        if (m_hintGen != g || m_hintHovered)
            return;
        setHintOpacity(0, hintFadeOutMs);
        m_timers->after(hintGoneMs, this, [this, g] {
            if (m_hintGen == g)
                setHint(false);
        });
    });
}

void PlayerChrome::hintHover(bool inside)
{
    m_hintHovered = inside;
    if (inside) {
        ++m_hintGen;  // voids any pending hide
        emit hintChanged();
        setHintOpacity(1, 150);
    } else {
        scheduleHintHide();
    }
}

void PlayerChrome::escapePressed()
{
    if (m_fullScreen)
        emit toggleFullScreenRequested();
    else
        emit backRequested();
}

void PlayerChrome::setHintOpacity(qreal o, int ms)
{
    if (o == m_hintOpacity && ms == m_hintFadeMs)
        return;
    m_hintOpacity = o;
    m_hintFadeMs = ms;
    emit hintOpacityChanged();
}

void PlayerChrome::setHint(bool h)
{
    if (h == m_hint)
        return;
    m_hint = h;
    emit hintChanged();
}
