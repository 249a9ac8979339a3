/*
 * Keeps a first-in, first-out queue of scripted answers per key, plus a log of entries.
 * addScript() checks the numbers first, then builds one Script and queues as many copies as asked,
 * so a refused request leaves nothing behind; take() removes and returns the oldest copy. One
 * mutex guards both the queues and the log and is held just while they are touched, not while a
 * script is built.
 */
#include "Control.h"

#include <QJsonDocument>

#include <cmath>

namespace {
// A whole JSON number within [lo, hi]; a missing member gives the fallback.
std::optional<int> bounded(const QJsonObject &o, const char *key, int lo, int hi, int fallback)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined())
        return fallback;
    // Anything but a number becomes NaN, for which both comparisons are false, so the negated
    // range refuses it. The range test also keeps the cast to int within bounds. 3.0 passes as 3,
    // 2.5 is refused.
    const double d = v.toDouble(std::nan(""));
    if (!v.isDouble() || !(d >= lo && d <= hi) || d != std::trunc(d))
        return std::nullopt;
    return int(d);
}
}

QString Control::addScript(const QJsonObject &o)
{
    const QString key = o.value("action").toString();
    if (key.isEmpty())
        return QStringLiteral("no action");
    const auto status = bounded(o, "status", 0, 599, 0);
    const auto delay = bounded(o, "delay_ms", 0, 600000, 0);
    const auto times = bounded(o, "times", 0, 10000, 1);
    // bounded() lets 1 to 99 through, so they are refused here: 0 and 404 pass, 42 does not.
    if (!status || (*status != 0 && *status < 100))
        return QStringLiteral("status must be 0 or from 100 to 599");
    if (!delay)
        return QStringLiteral("delay_ms must be from 0 to 600000");
    if (!times)
        return QStringLiteral("times must be from 0 to 10000");
    Script s;
    s.status = *status;
    if (o.contains("body")) {
        // A bare number or boolean cannot be the top of a QJsonDocument, so it is wrapped in an
        // array and the brackets are cut off: [42] becomes 42. A null leaves the body unset,
        // whereas "" sets an empty one.
        const QJsonValue b = o.value("body");
        // A body given as JSON (not text) is sent as its serialisation.
        if (b.isString())
            s.body = b.toString().toUtf8();
        else if (b.isObject())
            s.body = QJsonDocument(b.toObject()).toJson(QJsonDocument::Compact);
        else if (b.isArray())
            s.body = QJsonDocument(b.toArray()).toJson(QJsonDocument::Compact);
        else if (!b.isNull())
            s.body = QJsonDocument(QJsonArray{b}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
    }
    // Raw bytes, for bodies that are not text (a broken compressed body, say).
    if (o.contains("body_base64"))
        s.body = QByteArray::fromBase64(o.value("body_base64").toString().toLatin1());
    // A valid envelope padded to this many bytes (at most 64 MiB).
    if (o.contains("size")) {
        // Out-of-range sizes are clamped, not refused. Head and tail take 26 + 3 bytes, so size
        // 100 gets 71 bytes of padding and anything below 29 still gives 29. This replaces a body
        // set by either member above.
        const qint64 size = qBound<qint64>(0, qint64(o.value("size").toDouble(0)), qint64(64) << 20);
        const QByteArray head = R"({"ok":true,"data":{"pad":")";
        const QByteArray tail = R"("}})";
        QByteArray pad(qMax<qint64>(0, size - head.size() - tail.size()), 'x');
        for (qsizetype i = 0; i < pad.size(); ++i)
            pad[i] = "0123456789abcdefghijklmnopqrstuv"[i % 32];
        s.body = head + pad + tail;
    }
    s.delayMs = *delay;
    s.drop = o.value("drop").toBool(false);
    const QJsonObject headers = o.value("headers").toObject();
    for (auto it = headers.begin(); it != headers.end(); ++it)
        s.headers.append({it.key().toLatin1(), it.value().toString().toLatin1()});
    s.chunked = o.value("chunked").toBool(false);
    s.trickleMs = qBound(0, o.value("trickle_ms").toInt(0), 10000);
    std::lock_guard lock(m_mutex);
    // Creates the queue on first use; with times 0 it stays empty, which take() treats like no
    // script.
    auto &queue = m_scripts[key];
    for (int i = 0; i < *times; ++i)
        queue.push_back(s);
    return {};
}

std::optional<Script> Control::take(const QString &key)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_scripts.find(key);
    // take() leaves a drained queue in the hash, so it must be tested for emptiness before
    // front().
    if (it == m_scripts.end() || it->empty())
        return std::nullopt;
    Script s = it->front();
    it->pop_front();
    return s;
}

void Control::log(const QJsonObject &entry)
{
    std::lock_guard lock(m_mutex);
    m_log.append(entry);
}

QJsonArray Control::log() const
{
    std::lock_guard lock(m_mutex);
    return m_log;
}

void Control::reset()
{
    std::lock_guard lock(m_mutex);
    m_scripts.clear();
    m_log = QJsonArray();
}
