#pragma once
// The one error of service calls: a text for the user and the HTTP status (0 when no
// answer arrived). Thrown out of the Api coroutines; nothing else leaves them.
#include <QByteArray>
#include <QString>
#include <exception>

class ApiError : public std::exception
{
public:
    ApiError(QString message, int status)
        : m_message(std::move(message)), m_status(status), m_what(m_message.toUtf8()) {}

    const QString &message() const { return m_message; }
    int status() const { return m_status; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    int m_status = 0;
    QByteArray m_what;
};
