#pragma once
// A lenient, read-only view of one decoded JSON value. Readers never fail: a missing key,
// a null or a value of another kind yields the reader's default.
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

class J
{
public:
    J() = default;  // absent
    explicit J(const QJsonValue &value) : m_raw(value), m_present(!value.isUndefined()) {}

    // Parses a body whose top level is an object or an array; absent otherwise.
    static std::optional<J> parse(const QByteArray &bytes);

    bool isPresent() const { return m_present; }
    bool isNull() const { return m_present && m_raw.isNull(); }
    bool isObject() const { return m_present && m_raw.isObject(); }
    bool isArray() const { return m_present && m_raw.isArray(); }
    const QJsonValue &raw() const { return m_raw; }

    J operator[](const QString &key) const;
    J operator[](QLatin1String key) const;
    J operator[](const char *key) const { return (*this)[QLatin1String(key)]; }

    QString string() const;
    qint64 toInt() const;
    std::optional<double> toDouble() const;
    bool toBool() const;
    QList<J> array() const;

    // The whole value as compact JSON (objects and arrays only; empty otherwise).
    QByteArray toJson() const;

    // Text rules shared by toInt and toDouble, exposed for tests.
    static std::optional<double> strtodWhole(const QString &text);

private:
    QJsonValue m_raw = QJsonValue(QJsonValue::Undefined);
    bool m_present = false;
};
