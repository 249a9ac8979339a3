#pragma once
// The one client of the service: request building, the answer envelope, the csrf token,
// the signed-in user, and cache-first reads. Cookies kept across launches are CookieStore's,
// the answer files AnswerCache's. Lives on the GUI thread; every call is a coroutine.
#include "AnswerCache.h"
#include "ApiError.h"
#include "J.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <chrono>
#include <coroutine>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

class CookieStore;
class QNetworkAccessManager;
class QQmlEngine;
class QJSEngine;

class Api : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY userChanged)
    Q_PROPERTY(QString userName READ userName NOTIFY userChanged)
    Q_PROPERTY(QString userEmail READ userEmail NOTIFY userChanged)
    Q_PROPERTY(QJsonObject user READ userObject NOTIFY userChanged)
    Q_PROPERTY(bool registrationOpen READ registrationOpen NOTIFY registrationOpenChanged)

public:
    explicit Api(const QString &host, QObject *parent = nullptr);
    ~Api() override;

    // The process-wide client of the build's host, made on first use.
    static Api *shared();
    static Api *create(QQmlEngine *, QJSEngine *);

    QString host() const { return m_host; }

    // One exchange with the endpoint; returns the envelope's "data".
    QCoro::Task<J> request(QString action, Fields fields, bool post);
    // Fetches a csrf token unless one is held.
    QCoro::Task<void> bootstrap();
    // Reads: cache-first for the cacheable actions, plain otherwise.
    QCoro::Task<J> get(QString action, Fields fields = {});
    // Writes: carries the csrf token, invalidates cached answers, retried once after a 403.
    QCoro::Task<J> post(QString action, Fields fields = {});
    // Never fails: signs out locally whatever the service says.
    QCoro::Task<void> logout();

    bool signedIn() const { return m_user.has_value() && m_user->isObject(); }
    QString userName() const;
    QString userEmail() const;
    std::optional<J> user() const { return m_user; }
    QJsonObject userObject() const;
    bool registrationOpen() const { return m_registrationOpen; }
    QString csrf() const { return m_csrf; }

    // Percent-encoding: only ASCII letters and digits pass; upper-case hex for the rest.
    static QString encode(const QString &text);
    static QStringList formBody(const Fields &fields);
    static QString queryPair(const QString &key, const QString &value);
    static QString queryString(const Fields &fields);

    // JSON answer cache.
    static bool isCacheable(const QString &action);
    static bool shouldCache(const QString &action, const J &data);
    QString userKey();
    QString cacheURL(const QString &action, const Fields &fields);
    std::optional<J> readCache(const QString &file) const;
    static void writeCache(const QString &file, const J &data);
    static void invalidateCache(const Fields &fields);

    // Time source for cache freshness, the refresh throttle and cookie expiry.
    void setClock(std::function<QDateTime()> clock);
    QDateTime now() const;
    // Whole-request limit and idle limit of each transfer (60 s and 30 s unless changed).
    void setTimeouts(std::chrono::milliseconds request, std::chrono::milliseconds idle);
    // The largest answer taken from the service or read from the answer cache; a larger
    // one is a failed transfer (or no copy). The largest real answer is a few hundred KB.
    static constexpr qint64 defaultMaxAnswerBytes = qint64(8) << 20;
    void setMaxAnswerBytes(qint64 bytes) { m_maxAnswerBytes = bytes; }
    qint64 maxAnswerBytes() const { return m_maxAnswerBytes; }

    // Cookie persistence: false once the secret store failed or did not answer this run
    // (cookies are then kept in memory only).
    bool secretStoreUsable() const;
    bool cookiesRestored() const;
    bool cookieWritePending() const;

signals:
    void userChanged();
    void registrationOpenChanged();
    // After each write of the cookie list to the secret store ends (ok or not).
    void cookiesWritten(bool ok);

private:
    struct CookieWait;
    struct SessionTurn;
    struct SessionTurnHold;

    static ApiError unreachable();
    QNetworkAccessManager *writeManager();
    static bool alive(const QPointer<Api> &self) { return self && !self->m_closing; }
    QCoro::Task<void> refresh(QString action, Fields fields, QString file);
    void revalidate(const QString &action, const Fields &fields, const QString &file);
    void setUser(std::optional<J> user);
    void setRegistrationOpen(bool open);

    void wakeCookieWaiters();
    // True for the writes after which the service hands out a new session (cookie and token).
    static bool replacesSession(const QString &action);
    void passSessionTurn();

    QString m_host;
    QNetworkAccessManager *m_nam = nullptr;
    std::optional<QSslConfiguration> m_ssl;
    std::optional<J> m_user;
    bool m_registrationOpen = true;
    QString m_csrf;
    QHash<QString, QDateTime> m_revalidating;
    std::function<QDateTime()> m_clock;
    std::chrono::milliseconds m_requestTimeout{60000};
    std::chrono::milliseconds m_idleTimeout{30000};
    qint64 m_maxAnswerBytes = defaultMaxAnswerBytes;
    bool m_closing = false;

    AnswerCache m_answers;
    CookieStore *m_cookies = nullptr;
    std::vector<std::coroutine_handle<>> m_cookieWaiters;
    // Writes that replace the session go one at a time: one sent beside another carries the
    // session the other is replacing, and is refused (and its resend can be too).
    bool m_sessionTurnTaken = false;
    std::deque<std::coroutine_handle<>> m_sessionWaiters;
};
