#pragma once
// What the trailer's web view does besides drawing: builds the page address, loads it once,
// gives the page its "tsr" message handler over a web channel, keeps the main frame on the
// service's host, refuses certificate errors (the stand-in's own certificate aside), and
// takes the page down when the view goes. TrailerWeb.qml makes the view and hands it here.
#include "TrailerController.h"

#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QWebChannel>
#include <QtQml/qqmlregistration.h>

#include <QWebEngineCertificateError>
#include <QWebEngineNavigationRequest>

// The object behind the page's window.webkit.messageHandlers.tsr, reached only from the
// application's own script world.
class TrailerBridge : public QObject
{
    Q_OBJECT
public:
    explicit TrailerBridge(QObject *parent = nullptr) : QObject(parent) {}
    Q_INVOKABLE void postMessage(const QJsonValue &body);
    bool enabled = true;
signals:
    void playing();
};

class TrailerWebDriver : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *view READ view WRITE setView NOTIFY viewChanged)
    Q_PROPERTY(TrailerController *controller READ controller WRITE setController NOTIFY controllerChanged)
    Q_PROPERTY(QString host READ host WRITE setHost NOTIFY hostChanged)
    Q_PROPERTY(QString key READ key WRITE setKey NOTIFY keyChanged)
    Q_PROPERTY(bool background READ background WRITE setBackground NOTIFY backgroundChanged)
    Q_PROPERTY(bool dismantled READ dismantled NOTIFY dismantledChanged)

public:
    explicit TrailerWebDriver(QObject *parent = nullptr);
    ~TrailerWebDriver() override;

    QObject *view() const { return m_view; }
    void setView(QObject *view);
    TrailerController *controller() const { return m_controller; }
    void setController(TrailerController *c);
    QString host() const { return m_host; }
    void setHost(const QString &h);
    QString key() const { return m_key; }
    void setKey(const QString &k);
    bool background() const { return m_background; }
    void setBackground(bool b);
    bool dismantled() const { return m_dismantled; }

    // Configures the view, registers it with the controller and loads the page; once.
    Q_INVOKABLE void start();
    // Removes the message handler and loads the blank page so the trailer stops at once.
    Q_INVOKABLE void dismantle();

    // "https://<host>/web/trailer_embed.php?" ["bg=1&"] "key=" <key, percent-encoded>;
    // an invalid address gives an empty URL.
    static QUrl trailerUrl(const QString &host, const QString &key, bool background);
    // Sub-frames and new windows are free; the main frame stays on the service's host.
    static bool allowNavigation(const QUrl &url, bool mainFrame, const QString &host);
    // The longest message that reaches the application: "playing".
    static constexpr int maxMessageLength = 7;
    // Run at document creation: in the page, its "tsr" handler; in a world of the
    // application's own, the web channel that hands short texts to the application.
    static QString pageScript();
    static QString bridgeScript();

signals:
    void viewChanged();
    void controllerChanged();
    void hostChanged();
    void keyChanged();
    void backgroundChanged();
    void dismantledChanged();

private slots:
    void onNavigationRequested(QWebEngineNavigationRequest *request);
    void onCertificateError(const QWebEngineCertificateError &error);

private:
    QPointer<QObject> m_view;
    QPointer<TrailerController> m_controller;
    QString m_host;
    QString m_key;
    bool m_background = false;
    bool m_started = false;
    bool m_dismantled = false;
    QPointer<QWebChannel> m_channel;
    QPointer<TrailerBridge> m_bridge;
};
