#include "WebSurfacePolicy.h"

#include "Trust.h"

#include <QSslCertificate>
#include <QTimer>
#include <QWebEngineCertificateError>

void WebSurfacePolicy::openedOn(const QUrl &url)
{
    const QString h = url.host().toLower();
    if (h == m_host)
        return;
    m_host = h;
    emit hostChanged();
}

bool WebSurfacePolicy::allows(const QString &site, const QUrl &url, bool mainFrame)
{
    if (!mainFrame || url.isEmpty())
        return true;
    const QString scheme = url.scheme();
    if (scheme == QLatin1String("about") || scheme == QLatin1String("data"))
        return true;
    if (scheme != QLatin1String("https"))
        return false;
    const QString h = url.host().toLower();
    // Whole labels only: "evilsite.test" is not a subdomain of "site.test".
    return h == site || h.endsWith(QLatin1Char('.') + site) || site.endsWith(QLatin1Char('.') + h);
}

bool WebSurfacePolicy::allows(const QUrl &url, bool mainFrame)
{
    const bool ok = allows(m_host, url, mainFrame);
    emit decided(url, mainFrame, ok);
    return ok;
}

void WebSurfacePolicy::navigationFinished()
{
    // Not cancelled by a newer navigation: each finished one gives its own call.
    QTimer::singleShot(loadedDelayMs, this, &WebSurfacePolicy::loaded);
}

bool WebSurfacePolicy::trusts(const QWebEngineCertificateError &error) const
{
    const QList<QSslCertificate> chain = error.certificateChain();
    // Only the build's own certificate, compared whole, passes an error.
    return !chain.isEmpty() && Trust::isStandinCertificate(chain.first());
}
