/*
 * Runs a separate HTTPS server process for tests and steers it through its /__control paths.
 * start() has to succeed first, because it learns the port from the child's output and the base
 * URLs are built from that port. script(), config(), reset() and log() are thin requests over
 * call(), which blocks on a local event loop, while writes() and count() filter a freshly fetched
 * log. stop() ends the process, and the destructor runs it too.
 */
#include "StandinFixture.h"

#include "BuildConfig.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>

StandinFixture::~StandinFixture() { stop(); }

QString StandinFixture::certDir()
{
    const QString env = qEnvironmentVariable("BRINVALE_STANDIN_CERT_DIR");
    return env.isEmpty() ? QString::fromUtf8(BuildConfig::standinCertDir) : env;
}

bool StandinFixture::start(const QStringList &extraArgs)
{
    QString program = qEnvironmentVariable("BRINVALE_STANDIN");
    if (program.isEmpty())
        return false;
    // Port 0 lets the system pick a free port, so parallel runs do not collide; the real number is
    // read back from the output below.
    QStringList args{QStringLiteral("--port"), QStringLiteral("0"),
                     QStringLiteral("--cert"), certDir() + QStringLiteral("/cert.pem"),
                     QStringLiteral("--key"), certDir() + QStringLiteral("/key.pem"),
                     QStringLiteral("--test-control")};
    const QString data = qEnvironmentVariable("BRINVALE_STANDIN_DATA");
    if (!data.isEmpty())
        args << QStringLiteral("--data") << data;
    args << extraArgs;
    // Only stderr is passed through. Stdout has to stay readable here, since the ready line is
    // parsed from it.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(program, args);
    if (!m_process.waitForStarted(5000))
        return false;
    // The stand-in prints "listening on <port>" once it accepts connections.
    static const QRegularExpression re(QStringLiteral("listening on (\\d+)"));
    QByteArray out;
    QElapsedTimer t;
    t.start();
    // Output is gathered across reads because the ready line may arrive in pieces. A 500 ms wait
    // that brings nothing is harmless while the child runs; a child that has exited ends the loop
    // early.
    while (t.elapsed() < 15000) {
        if (!m_process.waitForReadyRead(500) && m_process.state() != QProcess::Running)
            return false;
        out += m_process.readAllStandardOutput();
        const auto m = re.match(QString::fromUtf8(out));
        if (m.hasMatch()) {
            static const QRegularExpression plain(QStringLiteral("plain http on (\\d+)"));
            // Without a plain-HTTP line captured(1) is empty and toInt() gives 0. The text is
            // searched only once, so that line has to be printed no later than the ready line.
            m_plainPort = plain.match(QString::fromUtf8(out)).captured(1).toInt();
            m_port = m.captured(1).toInt();
            return m_port > 0;
        }
    }
    return false;
}

void StandinFixture::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(2000);
    }
}

StandinFixture::Reply StandinFixture::call(const QByteArray &method, const QString &path,
                                           const QByteArray &body, const QByteArray &contentType)
{
    QNetworkAccessManager nam;
    QNetworkRequest req(QUrl(baseUrl() + path));
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    // Adding the server's own certificate as an authority lets normal TLS verification succeed for
    // localhost.
    ssl.addCaCertificates(QSslCertificate::fromPath(certDir() + QStringLiteral("/cert.pem")));
    req.setSslConfiguration(ssl);
    req.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    QNetworkReply *reply = nam.sendCustomRequest(req, method, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(15000, &loop, &QEventLoop::quit);
    loop.exec();
    Reply r;
    // With no HTTP answer the attribute is an invalid variant, which converts to 0.
    r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    r.body = reply->readAll();
    reply->deleteLater();
    nam.clearConnectionCache();
    return r;
}

bool StandinFixture::script(const QString &action, const QJsonObject &answer)
{
    QJsonObject o = answer;
    // insert() replaces an "action" key already present in answer, so the argument wins.
    o.insert(QStringLiteral("action"), action);
    return call("POST", QStringLiteral("/__control/script"),
                QJsonDocument(o).toJson(QJsonDocument::Compact)).status == 200;
}

bool StandinFixture::config(const QJsonObject &settings)
{
    return call("POST", QStringLiteral("/__control/config"),
                QJsonDocument(settings).toJson(QJsonDocument::Compact)).status == 200;
}

bool StandinFixture::reset()
{
    return call("POST", QStringLiteral("/__control/reset"), "{}").status == 200;
}

QJsonArray StandinFixture::log()
{
    // An empty or unparsable body becomes an empty array, so count() then gives 0.
    return QJsonDocument::fromJson(call("GET", QStringLiteral("/__control/log")).body).array();
}

QList<QJsonObject> StandinFixture::writes(const QString &action)
{
    QList<QJsonObject> out;
    for (const auto &v : log()) {
        const QJsonObject r = v.toObject();
        if (r.value("action").toString() == action && r.value("method").toString() == QLatin1String("POST"))
            out << r.value("form").toObject();
    }
    return out;
}

int StandinFixture::count(const QString &actionOrPath)
{
    int n = 0;
    for (const auto &v : log()) {
        const QJsonObject o = v.toObject();
        // The two tests are joined by "or", so an entry matching both is counted once.
        if (o.value(QStringLiteral("action")).toString() == actionOrPath
            || o.value(QStringLiteral("path")).toString() == actionOrPath)
            ++n;
    }
    return n;
}
