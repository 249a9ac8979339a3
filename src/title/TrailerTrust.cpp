/*
 * Matches a chain's first certificate, by its DER bytes, against one parsed once from built-in PEM
 * text.
 */
#include "TrailerTrust.h"

#include "BuildConfig.h"

QSslCertificate TrailerTrust::trusted()
{
    static const QSslCertificate cert = [] {
        const QByteArray pem(BuildConfig::trustedCertPem);
        if (pem.trimmed().isEmpty())
            return QSslCertificate();
        const QList<QSslCertificate> certs = QSslCertificate::fromData(pem, QSsl::Pem);
        return certs.isEmpty() ? QSslCertificate() : certs.first();
    }();
    return cert;
}

bool TrailerTrust::acceptsChain(const QList<QSslCertificate> &chain)
{
    const QSslCertificate cert = trusted();
    // Null certificates all give empty DER and would compare equal, so they are refused first.
    if (cert.isNull() || chain.isEmpty() || chain.first().isNull())
        return false;
    return chain.first().toDer() == cert.toDer();
}
