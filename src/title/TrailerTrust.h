#pragma once
// Which certificate errors a trailer page may pass: none, except in a build made for the local
// stand-in service, whose own certificate (the whole certificate, not its name) is accepted.
#include <QList>
#include <QSslCertificate>

namespace TrailerTrust {
// True only when the chain's leaf is exactly the certificate this build trusts.
bool acceptsChain(const QList<QSslCertificate> &chain);
// The trusted certificate, or a null certificate when the build trusts none.
QSslCertificate trusted();
}
