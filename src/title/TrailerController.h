#pragma once
// The state of one trailer player: whether its page reported playback, whether the sound is
// off, and the page it drives. Each title page and each trailer sheet owns its own.
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class TrailerController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool playing READ playing NOTIFY playingChanged)
    Q_PROPERTY(bool muted READ muted NOTIFY mutedChanged)
    Q_PROPERTY(QObject *web READ web NOTIFY webChanged)

public:
    using QObject::QObject;

    bool playing() const { return m_playing; }
    bool muted() const { return m_muted; }
    // The page's view; not owned, and none once the view is gone.
    QObject *web() const { return m_web; }
    void setWeb(QObject *web);

    // Runs one script in the page, result ignored; nothing happens without a page.
    Q_INVOKABLE void send(const QString &script);
    Q_INVOKABLE void toggleMute();
    // The page said the video plays; never undone.
    Q_INVOKABLE void markPlaying();

signals:
    void playingChanged();
    void mutedChanged();
    void webChanged();

private:
    bool m_playing = false;
    bool m_muted = true;
    QPointer<QObject> m_web;
};
