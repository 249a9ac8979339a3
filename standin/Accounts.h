#pragma once
// Users, their lists and viewing history, and the browser-style sessions that carry the
// signed-in user and the csrf token. Not thread-safe: the service holds its lock around it.
#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QList>
#include <QSet>
#include <QString>

struct HistoryEntry
{
    qint64 titleId = 0;
    qint64 episodeId = 0;
    qint64 position = 0;
    qint64 duration = 0;
    bool hidden = false;

    bool finished() const { return duration > 0 && position >= duration - 30; }
};

struct PasswordHash
{
    QByteArray salt;
    QByteArray hash;
    int iterations = 0;
};

struct User
{
    qint64 id = 0;
    QString name;
    QString email;
    PasswordHash password;
    QList<qint64> watchlist;    // most recently added first
    QSet<qint64> likes;
    QList<HistoryEntry> history; // most recent first
};

struct Session
{
    QByteArray id;
    QByteArray csrf;
    qint64 userId = 0;
};

class Accounts
{
public:
    // Back to the users of the data file; every session is forgotten.
    void reset(const QJsonArray &seedUsers);

    Session *session(const QByteArray &id);
    Session &newSession(qint64 userId = 0);
    void dropSession(const QByteArray &id);

    User *user(qint64 id);
    User *userByEmail(const QString &email);
    User &addUser(const QString &name, const QString &email, const PasswordHash &password);

    // Slow on purpose (PBKDF2-HMAC-SHA256): call it without holding the service's lock.
    static PasswordHash hashPassword(const QString &password, const QByteArray &salt = {},
                                     int iterations = 0);
    static bool matches(const QString &password, const PasswordHash &stored);
    static QByteArray randomHex(int bytes);

private:
    QHash<qint64, User> m_users;
    QHash<QByteArray, Session> m_sessions;
    qint64 m_nextUserId = 1;
};
