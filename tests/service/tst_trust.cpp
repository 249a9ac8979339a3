// The one trust set-up of the client: the system roots, plus the stand-in's certificate in a
// build whose host is the stand-in on loopback.
#include "BuildConfig.h"
#include "Trust.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TestTrust : public QObject
{
    Q_OBJECT

private slots:
    void systemRootsAlwaysIncluded()
    {
        const QList<QSslCertificate> system = QSslConfiguration::systemCaCertificates();
        const QList<QSslCertificate> cas = Trust::caCertificates(QByteArray());
        QCOMPARE(cas.size(), system.size());
        QCOMPARE(Trust::sslConfiguration(QByteArray()).peerVerifyMode(), QSslSocket::VerifyPeer);
    }

    void standinCertificate()
    {
        const QByteArray pem = Trust::extraCertificatePem();
        if (pem.isEmpty()) {
            // A build for a real host trusts the system store alone.
            QCOMPARE(Trust::caCertificates().size(), QSslConfiguration::systemCaCertificates().size());
            QVERIFY(!Trust::isStandinCertificate(QSslCertificate()));
            return;
        }
        const QSslCertificate own = QSslCertificate::fromData(pem, QSsl::Pem).value(0);
        QVERIFY(!own.isNull());
        QVERIFY(Trust::caCertificates().contains(own));
        QVERIFY(Trust::sslConfiguration().caCertificates().contains(own));
        QVERIFY(Trust::isStandinCertificate(own));
        QVERIFY(!Trust::isStandinCertificate(QSslCertificate()));
        // Another certificate, even one the system trusts, is not the stand-in's.
        const QList<QSslCertificate> system = QSslConfiguration::systemCaCertificates();
        if (!system.isEmpty())
            QVERIFY(!Trust::isStandinCertificate(system.first()));
        // Nor is one with the same name and a key of its own.
        QTemporaryDir dir;
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=localhost",
                       "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1", "-keyout",
                       dir.filePath("key.pem"), "-out", dir.filePath("cert.pem")});
        QVERIFY(openssl.waitForFinished(30000));
        const QSslCertificate twin = QSslCertificate::fromPath(dir.filePath("cert.pem")).value(0);
        QVERIFY(!twin.isNull());
        QCOMPARE(twin.subjectInfo(QSslCertificate::CommonName), own.subjectInfo(QSslCertificate::CommonName));
        QVERIFY(!Trust::isStandinCertificate(twin));
    }
};

QTEST_GUILESS_MAIN(TestTrust)
#include "tst_trust.moc"
