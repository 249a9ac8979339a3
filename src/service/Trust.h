#pragma once
// Which servers the client believes: the system's root certificates, plus the stand-in
// service's own certificate in a build whose host is the stand-in on loopback. Every
// network user of the client (service calls, images, the player, web views) starts here.
#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>

class Trust
{
public:
    // The build's extra certificate (PEM); empty when the system store alone is trusted.
    static QByteArray extraCertificatePem();

    // The system roots plus the certificates of `extraPem` (the build's when not given). The
    // system roots are read on the first call, from any thread, and kept for the process.
    static QList<QSslCertificate> caCertificates(const QByteArray &extraPem);
    static QList<QSslCertificate> caCertificates();

    // Starts reading the system roots on a pool thread when this build will need them, so
    // that the first request finds them read. Call early at start-up, once the application
    // object exists.
    static void preload();

    // A peer-verifying configuration that trusts caCertificates().
    static QSslConfiguration sslConfiguration(const QByteArray &extraPem);
    static QSslConfiguration sslConfiguration();

    // True when `certificate` is, byte for byte (DER), the one certificate the build trusts
    // beside the system store. Always false in a build that trusts the system store alone.
    static bool isStandinCertificate(const QSslCertificate &certificate);
};
