/*
 * Sound commands leave as script for the attached page, while playback comes back only through
 * markPlaying, which signals once.
 */
#include "TrailerController.h"

#include <QMetaObject>

void TrailerController::setWeb(QObject *web)
{
    if (m_web == web)
        return;
    if (m_web)
        disconnect(m_web, &QObject::destroyed, this, nullptr);
    m_web = web;
    // QPointer clears itself silently, so the view's destruction is announced here.
    if (web)
        connect(web, &QObject::destroyed, this, [this] { emit webChanged(); });
    emit webChanged();
}

void TrailerController::send(const QString &script)
{
    if (!m_web)
        return;
    // The view's own invokable; a page that cannot run the script just ignores it.
    QMetaObject::invokeMethod(m_web, "runJavaScript", Q_ARG(QString, script));
}

void TrailerController::toggleMute()
{
    // The flag flips even with no page attached; the command is then dropped.
    m_muted = !m_muted;
    emit mutedChanged();
    send(m_muted ? QStringLiteral("cmd('mute')") : QStringLiteral("cmd('unMute')"));
}

void TrailerController::markPlaying()
{
    if (m_playing)
        return;
    m_playing = true;
    emit playingChanged();
}
