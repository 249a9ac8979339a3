#pragma once
// Starts the stand-in service as a real process on a free loopback port, talks to its
// test control, and stops it. Used by tests and benchmarks.
#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

class StandinFixture
{
public:
    StandinFixture() = default;
    ~StandinFixture();
    StandinFixture(const StandinFixture &) = delete;
    StandinFixture &operator=(const StandinFixture &) = delete;

    // Starts with the test control enabled; false when the process did not come up.
    bool start(const QStringList &extraArgs = {});
    void stop();

    int port() const { return m_port; }
    QString host() const { return QStringLiteral("localhost:%1").arg(m_port); }
    QString baseUrl() const { return QStringLiteral("https://localhost:%1").arg(m_port); }
    // The plain-HTTP server serving the same media (started with "--plain-port" "0"); its
    // requests are in log() with "scheme" "http". 0 when there is none.
    int plainPort() const { return m_plainPort; }
    QString plainBaseUrl() const { return QStringLiteral("http://localhost:%1").arg(m_plainPort); }

    // Queues the next answers of an action (or path): keys "status", "body" (raw text),
    // "body_base64" (raw bytes), "size" (a valid envelope padded to that many bytes),
    // "headers" (object: set on the answer), "chunked" (no Content-Length), "trickle_ms"
    // (one byte of the body per that many ms), "delay_ms", "drop" (close without
    // answering), "times" (how many answers; default 1).
    bool script(const QString &action, const QJsonObject &answer);
    // Service settings: "registration" (bool), "top10_source" (text; empty: the data file's).
    bool config(const QJsonObject &settings);
    // Forgets scripts, users, sessions and the request log (and the settings above).
    bool reset();
    // Every request received since the last reset, oldest first.
    QJsonArray log();
    // Requests of the log whose "action" (or, for others, "path") equals the argument.
    int count(const QString &actionOrPath);
    // The forms POSTed to `action` since the last reset, oldest first.
    QList<QJsonObject> writes(const QString &action);

    // One HTTPS exchange with the stand-in; status 0 when no answer came.
    struct Reply { int status = 0; QByteArray body; };
    Reply call(const QByteArray &method, const QString &path, const QByteArray &body = {},
               const QByteArray &contentType = "application/json");

    static QString certDir();

private:
    QProcess m_process;
    int m_port = 0;
    int m_plainPort = 0;
};
