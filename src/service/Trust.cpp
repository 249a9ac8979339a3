#include "Trust.h"

#include "BuildConfig.h"

#include <QThreadPool>

QByteArray Trust::extraCertificatePem()
{
    return QByteArray(BuildConfig::trustedCertPem).trimmed();
}

QList<QSslCertificate> Trust::caCertificates(const QByteArray &extraPem)
{
    // Reading the system store parses a few hundred files (about 0.2 s): once per process.
    static const QList<QSslCertificate> system = QSslConfiguration::systemCaCertificates();
    QList<QSslCertificate> cas = system;
    if (!extraPem.trimmed().isEmpty())
        cas += QSslCertificate::fromData(extraPem, QSsl::Pem);
    return cas;
}

QList<QSslCertificate> Trust::caCertificates() { return caCertificates(extraCertificatePem()); }

void Trust::preload()
{
    // Only a build with an extra certificate lists the roots itself; otherwise TLS loads
    // them on demand.
    if (!extraCertificatePem().isEmpty())
        QThreadPool::globalInstance()->start([] { caCertificates(); });
}

QSslConfiguration Trust::sslConfiguration(const QByteArray &extraPem)
{
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    // Adding a CA stops the on-demand loading of the system roots: set them explicitly.
    if (!extraPem.trimmed().isEmpty())
        ssl.setCaCertificates(caCertificates(extraPem));
    return ssl;
}

QSslConfiguration Trust::sslConfiguration() { return sslConfiguration(extraCertificatePem()); }

bool Trust::isStandinCertificate(const QSslCertificate &certificate)
{
    if (certificate.isNull())
        return false;
    const QByteArray der = certificate.toDer();
    static const QList<QSslCertificate> extra =
        QSslCertificate::fromData(extraCertificatePem(), QSsl::Pem);
    for (const QSslCertificate &c : extra) {
        if (!c.isNull() && c.toDer() == der)
            return true;
    }
    return false;
}
