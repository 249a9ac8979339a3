#include "Control.h"

#include <QJsonDocument>

bool Control::addScript(const QJsonObject &o)
{
    const QString key = o.value("action").toString();
    if (key.isEmpty())
        return false;
    Script s;
    s.status = o.value("status").toInt(0);
    if (o.contains("body")) {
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
    s.delayMs = qMax(0, o.value("delay_ms").toInt(0));
    s.drop = o.value("drop").toBool(false);
    const int times = o.contains("times") ? o.value("times").toInt(1) : 1;
    std::lock_guard lock(m_mutex);
    auto &queue = m_scripts[key];
    for (int i = 0; i < times; ++i)
        queue.push_back(s);
    return true;
}

std::optional<Script> Control::take(const QString &key)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_scripts.find(key);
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
