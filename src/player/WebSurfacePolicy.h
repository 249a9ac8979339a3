#pragma once
// The embedded player page's rules: in the main frame only secure addresses of the site the
// page was opened on (its subdomains and parent domain too); any frame inside the page may
// load anything. Also the certificate rule and the loaded call 0.6 s after each finished
// main navigation.
#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <QWebEngineCertificateError>

class WebSurfacePolicy : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // The lower-cased host of the address the surface last loaded; empty without one.
    Q_PROPERTY(QString host READ host NOTIFY hostChanged)

public:
    using QObject::QObject;
    static constexpr int loadedDelayMs = 600;

    QString host() const { return m_host; }
    // A new page address from the model: the site main-frame navigations may stay on.
    Q_INVOKABLE void openedOn(const QUrl &url);

    static bool allows(const QString &host, const QUrl &url, bool mainFrame);
    Q_INVOKABLE bool allows(const QUrl &url, bool mainFrame);
    Q_INVOKABLE void navigationFinished();
    Q_INVOKABLE bool trusts(const QWebEngineCertificateError &error) const;

signals:
    void hostChanged();
    void decided(const QUrl &url, bool mainFrame, bool allowed);
    void loaded();

private:
    QString m_host;
};

