#pragma once
// Test control: scripted answers queued per action (or per path) and the request log.
// Thread-safe.
#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <deque>
#include <mutex>
#include <optional>

struct Script
{
    int status = 0;                  // 0: keep the normal handler's status
    std::optional<QByteArray> body;  // answered raw, without running the handler
    int delayMs = 0;
    bool drop = false;               // close the connection without an answer
    QList<std::pair<QByteArray, QByteArray>> headers;  // added to (or replacing) the answer's
    bool chunked = false;            // sent without a Content-Length
    int trickleMs = 0;               // the body goes out one byte per this many ms
};

class Control
{
public:
    // From the JSON of POST /__control/script; the reason it was refused (no action, a
    // number out of range), or an empty text when queued.
    QString addScript(const QJsonObject &o);
    std::optional<Script> take(const QString &key);
    void log(const QJsonObject &entry);
    QJsonArray log() const;
    void reset();

private:
    mutable std::mutex m_mutex;
    QHash<QString, std::deque<Script>> m_scripts;
    QJsonArray m_log;
};
