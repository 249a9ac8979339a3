#include "Api.h"

#include "BuildConfig.h"
#include "CookieStore.h"
#include "Trust.h"

#include <QJSEngine>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSettings>
#include <QTimer>
#include <QUrl>

#include <QCoro/QCoroNetworkReply>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

const QString kUserKeySetting = QStringLiteral("tsr.userKey");
constexpr qint64 kRefreshThrottleMs = 60000;

// Deletes a reply (and a write's own manager) once its coroutine is done with them.
struct ReplyGuard
{
    QPointer<QNetworkReply> reply;
    QPointer<QNetworkAccessManager> manager;
    ~ReplyGuard()
    {
        if (reply)
            reply->deleteLater();
        if (manager)
            manager->deleteLater();
    }
};

// A write's body that can be read once and never rewound. Qt resends a request whose
// connection closed before any answer, POSTs included, but only when it can rewind the body:
// with this device a write reaches the service at most once per attempt.
class OnceBody : public QIODevice
{
public:
    OnceBody(QByteArray data, QObject *parent) : QIODevice(parent), m_data(std::move(data))
    {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override
    {
        return m_data.size() - m_pos + QIODevice::bytesAvailable();
    }
    bool atEnd() const override { return bytesAvailable() == 0; }
    bool reset() override { return false; }
    bool seek(qint64) override { return false; }

protected:
    qint64 readData(char *out, qint64 max) override
    {
        const qint64 n = std::min<qint64>(max, m_data.size() - m_pos);
        std::memcpy(out, m_data.constData() + m_pos, size_t(n));
        m_pos += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_data;
    qint64 m_pos = 0;
};

// Errors that Qt derives from an HTTP error status; such answers go to the envelope.
bool isStatusError(QNetworkReply::NetworkError e)
{
    switch (e) {
    case QNetworkReply::ContentAccessDenied:
    case QNetworkReply::ContentOperationNotPermittedError:
    case QNetworkReply::ContentNotFoundError:
    case QNetworkReply::AuthenticationRequiredError:
    case QNetworkReply::ContentConflictError:
    case QNetworkReply::ContentGoneError:
    case QNetworkReply::UnknownContentError:
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::InternalServerError:
    case QNetworkReply::OperationNotImplementedError:
    case QNetworkReply::ServiceUnavailableError:
    case QNetworkReply::UnknownServerError:
        return true;
    default:
        return false;
    }
}

// True when no whole HTTP answer arrived: no status, or any error of the transfer itself,
// including content and protocol errors that come with a status (a body that cannot be
// decompressed reports status 200 and an error).
bool transferFailed(const QNetworkReply *reply)
{
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return true;
    const QNetworkReply::NetworkError e = reply->error();
    if (e == QNetworkReply::NoError)
        return false;
    return !(status.toInt() >= 400 && isStatusError(e));
}

} // namespace

// Suspends a request until the cookie restore has finished (or the client is going away).
struct Api::CookieWait
{
    Api *api;
    bool await_ready() const noexcept { return api->m_cookies->ready() || api->m_closing; }
    void await_suspend(std::coroutine_handle<> h) { api->m_cookieWaiters.push_back(h); }
    void await_resume() const noexcept {}
};

// Waits for the turn to send a write that replaces the session (or for the client to go).
struct Api::SessionTurn
{
    Api *api;
    // Takes a free turn at once. A waiter is woken with the turn already handed to it, or by
    // the client going away (and then must not touch it).
    bool await_ready() const noexcept
    {
        if (api->m_closing)
            return true;
        if (api->m_sessionTurnTaken)
            return false;
        api->m_sessionTurnTaken = true;
        return true;
    }
    void await_suspend(std::coroutine_handle<> h) { api->m_sessionWaiters.push_back(h); }
    void await_resume() const noexcept {}
};

// Hands the turn on when the write that holds it ends, however it ends.
struct Api::SessionTurnHold
{
    explicit SessionTurnHold(Api *a) : api(a) {}
    SessionTurnHold(const SessionTurnHold &) = delete;
    SessionTurnHold &operator=(const SessionTurnHold &) = delete;
    QPointer<Api> api;
    ~SessionTurnHold()
    {
        if (api)
            api->passSessionTurn();
    }
};

Api::Api(const QString &host, QObject *parent) : QObject(parent), m_host(host)
{
    m_nam = new QNetworkAccessManager(this);
    m_nam->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);

    m_cookies = new CookieStore(m_nam->cookieJar(),
                                QUrl(QStringLiteral("https://") + m_host + QLatin1Char('/')),
                                [this] { return now(); }, this);
    connect(m_cookies, &CookieStore::restored, this, &Api::wakeCookieWaiters);
    connect(m_cookies, &CookieStore::written, this, &Api::cookiesWritten);
    m_cookies->restore();
}

Api::~Api()
{
    // Waiting coroutines must resume (and fail) rather than hang: wake them, and abort the
    // transfers; they see m_closing and throw.
    m_closing = true;
    wakeCookieWaiters();
    for (std::coroutine_handle<> h : std::exchange(m_sessionWaiters, {}))
        QTimer::singleShot(0, [h] { h.resume(); });
    const auto replies = findChildren<QNetworkReply *>();
    for (QNetworkReply *r : replies) {
        if (!r->isFinished())
            r->abort();
    }
}

QNetworkAccessManager *Api::writeManager()
{
    auto *nam = new QNetworkAccessManager(this);
    nam->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    // One jar for every exchange; it stays owned by the main manager.
    QNetworkCookieJar *jar = m_nam->cookieJar();
    nam->setCookieJar(jar);
    jar->setParent(m_nam);
    return nam;
}

Api *Api::shared()
{
    static Api *instance = new Api(QString::fromUtf8(BuildConfig::serviceHost));
    return instance;
}

Api *Api::create(QQmlEngine *, QJSEngine *)
{
    Api *api = shared();
    QJSEngine::setObjectOwnership(api, QJSEngine::CppOwnership);
    return api;
}

ApiError Api::unreachable()
{
    return ApiError(QStringLiteral("Can’t reach Brinvale. Check your internet connection."), 0);
}

// ---- encoding -------------------------------------------------------------------------

QString Api::encode(const QString &text)
{
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray bytes = text.toUtf8();
    QString out;
    out.reserve(bytes.size() * 3);
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            out += QLatin1Char(char(c));
        } else {
            out += QLatin1Char('%');
            out += QLatin1Char(hex[c >> 4]);
            out += QLatin1Char(hex[c & 0xF]);
        }
    }
    return out;
}

QStringList Api::formBody(const Fields &fields)
{
    QStringList pairs;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        pairs << encode(it.key()) + QLatin1Char('=') + encode(it.value());
    return pairs;
}

QString Api::queryPair(const QString &key, const QString &value)
{
    return QLatin1Char('&') + encode(key) + QLatin1Char('=') + encode(value);
}

QString Api::queryString(const Fields &fields)
{
    QString out;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        out += queryPair(it.key(), it.value());
    return out;
}

// ---- state ----------------------------------------------------------------------------

QString Api::userName() const { return m_user ? (*m_user)["name"].string() : QString(); }

QString Api::userEmail() const { return m_user ? (*m_user)["email"].string() : QString(); }

QJsonObject Api::userObject() const
{
    return signedIn() ? m_user->raw().toObject() : QJsonObject();
}

void Api::setUser(std::optional<J> user)
{
    const bool same = user.has_value() == m_user.has_value()
                      && (!user || user->raw() == m_user->raw());
    m_user = std::move(user);
    if (!same)
        emit userChanged();
}

void Api::setRegistrationOpen(bool open)
{
    if (open == m_registrationOpen)
        return;
    m_registrationOpen = open;
    emit registrationOpenChanged();
}

void Api::setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

QDateTime Api::now() const { return m_clock ? m_clock() : QDateTime::currentDateTimeUtc(); }

void Api::setTimeouts(std::chrono::milliseconds request, std::chrono::milliseconds idle)
{
    m_requestTimeout = request;
    m_idleTimeout = idle;
}

// ---- the exchange ---------------------------------------------------------------------

QCoro::Task<J> Api::request(QString action, Fields fields, bool post)
{
    QPointer<Api> self(this);
    if (m_closing)
        throw unreachable();
    // The first requests of a launch go out with the cookies of the last one.
    co_await CookieWait{this};
    if (!alive(self))
        throw unreachable();

    QString address = QStringLiteral("https://") + m_host
                      + QStringLiteral("/api/mobile.php?action=") + encode(action);
    if (!post)
        address += queryString(fields);
    QNetworkRequest req(QUrl::fromEncoded(address.toLatin1()));
    req.setHeader(QNetworkRequest::UserAgentHeader,
                  QByteArray("TessaronMac/") + BuildConfig::appVersion);
    req.setRawHeader("Accept", "application/json");
    req.setTransferTimeout(int(m_idleTimeout.count()));
    // Made at the first request rather than with the client: in the stand-in's build it
    // waits for the system roots, which start-up reads meanwhile (Trust::preload).
    if (!m_ssl)
        m_ssl = Trust::sslConfiguration();
    req.setSslConfiguration(*m_ssl);

    // Cookies are taken only from answers that arrived whole (below).
    req.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);

    ReplyGuard guard;
    if (post) {
        Fields body = fields;
        body.insert(QStringLiteral("action"), action);
        body.insert(QStringLiteral("csrf"), m_csrf);
        const QByteArray bytes = formBody(body).join(QLatin1Char('&')).toUtf8();
        req.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArray("application/x-www-form-urlencoded"));
        req.setHeader(QNetworkRequest::ContentLengthHeader, bytes.size());
        req.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
        req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        // Each write on a fresh connection of its own: with a body that cannot be resent, a
        // kept-alive connection that the server has just closed would fail the write.
        guard.manager = writeManager();
        auto *device = new OnceBody(bytes, guard.manager);
        guard.reply = guard.manager->post(req, device);
        device->setParent(guard.reply);
    } else {
        guard.reply = m_nam->get(req);
    }
    QNetworkReply *reply = guard.reply;
    // The idle limit above does not bound a slow trickle; this bounds the whole exchange.
    auto *limit = new QTimer(reply);
    limit->setSingleShot(true);
    connect(limit, &QTimer::timeout, reply, &QNetworkReply::abort);
    limit->start(m_requestTimeout);
    // Answers are small: one past the limit is stopped as soon as its length is announced or
    // its bytes pass the limit, before it is buffered whole.
    const qint64 maxBytes = m_maxAnswerBytes;
    auto tooLarge = std::make_shared<bool>(false);
    auto checkSize = [reply, maxBytes, tooLarge](qint64 received, qint64 total) {
        if (!*tooLarge && (received > maxBytes || total > maxBytes)) {
            *tooLarge = true;
            reply->abort();
        }
    };
    connect(reply, &QNetworkReply::downloadProgress, reply, checkSize);
    connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, checkSize] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid())
            checkSize(0, length.toLongLong());
    });

    co_await reply;
    if (!alive(self) || !guard.reply)
        throw unreachable();

    if (*tooLarge || transferFailed(reply) || reply->bytesAvailable() > maxBytes)
        throw unreachable();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const auto cookies = reply->header(QNetworkRequest::SetCookieHeader).value<QList<QNetworkCookie>>();
    if (!cookies.isEmpty())
        m_nam->cookieJar()->setCookiesFromUrl(cookies, reply->url());
    m_cookies->save();

    const std::optional<J> parsed = J::parse(reply->readAll());
    if (!parsed) {
        throw ApiError(QStringLiteral("The server sent an unexpected response (HTTP %1). "
                                      "Please try again later.")
                           .arg(status),
                       status);
    }
    const J &root = *parsed;
    if (root["ok"].toBool()) {
        const J data = root["data"];
        const QString token = data["csrf"].string();
        if (!token.isEmpty())
            m_csrf = token;
        if (data.isObject() && data.raw().toObject().contains(QStringLiteral("user"))) {
            const J u = data["user"];
            setUser(u.isObject() ? std::optional<J>(u) : std::nullopt);
        }
        const J registration = data["registration"];
        if (registration.isPresent() && !registration.isNull())
            setRegistrationOpen(registration.toBool());
        co_return data;
    }

    if (status == 401) {
        m_csrf.clear();
        setUser(std::nullopt);
    } else if (status == 403) {
        m_csrf.clear();
    }
    QString message = root["error"].string();
    if (message.isEmpty())
        message = QStringLiteral("Request failed (HTTP %1).").arg(status);
    throw ApiError(message, status);
}

QCoro::Task<void> Api::bootstrap()
{
    if (!m_csrf.isEmpty())
        co_return;
    co_await request(QStringLiteral("bootstrap"), {}, false);
}

QCoro::Task<J> Api::get(QString action, Fields fields)
{
    QPointer<Api> self(this);
    if (!isCacheable(action)) {
        co_await bootstrap();
        if (!alive(self))
            throw unreachable();
        co_return co_await request(action, fields, false);
    }

    // Chosen before anything else: the answer lands here even if the user changes meanwhile.
    const QString file = cacheURL(action, fields);
    if (std::optional<J> cached = readCache(file)) {
        revalidate(action, fields, file);
        co_return *cached;
    }
    co_await bootstrap();
    if (!alive(self))
        throw unreachable();
    const J data = co_await request(action, fields, false);
    if (shouldCache(action, data))
        writeCache(file, data);
    co_return data;
}

bool Api::replacesSession(const QString &action)
{
    return action == QLatin1String("login") || action == QLatin1String("register")
        || action == QLatin1String("logout");
}

void Api::passSessionTurn()
{
    if (m_sessionWaiters.empty()) {
        m_sessionTurnTaken = false;
        return;
    }
    // The turn stays taken and goes to the next waiter, so no write that starts meanwhile
    // can slip in ahead of it.
    const std::coroutine_handle<> next = m_sessionWaiters.front();
    m_sessionWaiters.pop_front();
    QTimer::singleShot(0, [next] { next.resume(); });
}

QCoro::Task<J> Api::post(QString action, Fields fields)
{
    QPointer<Api> self(this);
    std::optional<SessionTurnHold> turn;
    if (replacesSession(action)) {
        co_await SessionTurn{this};
        if (!alive(self))
            throw unreachable();
        turn.emplace(this);
    }
    invalidateCache(fields);
    m_revalidating.clear();

    std::optional<ApiError> failure;
    J data;
    bool sent = false;  // only the write's own 403 is retried, not one of its bootstrap
    bool retry = false;
    try {
        co_await bootstrap();
        if (!alive(self))
            throw unreachable();
        sent = true;
        data = co_await request(action, fields, true);
    } catch (const ApiError &e) {
        if (sent && e.status() == 403 && alive(self))
            retry = true;
        else
            failure = e;
    }
    if (retry) {
        try {
            m_csrf.clear();
            co_await bootstrap();
            if (!alive(self))
                throw unreachable();
            data = co_await request(action, fields, true);
        } catch (const ApiError &e) {
            failure = e;
        }
    }
    // Again on the way out: a read that raced the write may have cached the old answer.
    invalidateCache(fields);
    if (failure)
        throw *failure;
    co_return data;
}

QCoro::Task<void> Api::logout()
{
    QPointer<Api> self(this);
    try {
        co_await post(QStringLiteral("logout"));
    } catch (const ApiError &) {
    }
    if (alive(self))
        setUser(std::nullopt);
}

// ---- JSON answer cache ----------------------------------------------------------------

bool Api::isCacheable(const QString &action) { return AnswerCache::isCacheable(action); }

bool Api::shouldCache(const QString &action, const J &data)
{
    return AnswerCache::shouldCache(action, data);
}

QString Api::userKey()
{
    QSettings settings;
    const QString stored = settings.value(kUserKeySetting).toString();
    if (m_csrf.isEmpty() && !m_user)
        return stored.isEmpty() ? QStringLiteral("guest") : stored;
    QString key = QStringLiteral("guest");
    if (m_user) {
        const QString id = (*m_user)["id"].string();
        if (!id.isEmpty())
            key = QLatin1Char('u') + id;
    }
    if (stored != key)
        settings.setValue(kUserKeySetting, key);
    return key;
}

QString Api::cacheURL(const QString &action, const Fields &fields)
{
    return m_answers.file(userKey(), action, fields);
}

std::optional<J> Api::readCache(const QString &file) const
{
    return m_answers.read(file, now(), m_maxAnswerBytes);
}

void Api::writeCache(const QString &file, const J &data) { AnswerCache().write(file, data); }

void Api::invalidateCache(const Fields &fields) { AnswerCache().invalidate(fields); }

void Api::revalidate(const QString &action, const Fields &fields, const QString &file)
{
    const QDateTime t = now();
    const auto it = m_revalidating.constFind(file);
    if (it != m_revalidating.constEnd() && it.value().msecsTo(t) < kRefreshThrottleMs)
        return;
    m_revalidating.insert(file, t);
    // Nobody waits for it; it ends quietly on any failure or when the client goes away.
    QCoro::Task<void> task = refresh(action, fields, file);
    Q_UNUSED(task);
}

QCoro::Task<void> Api::refresh(QString action, Fields fields, QString file)
{
    QPointer<Api> self(this);
    try {
        co_await bootstrap();
        if (!alive(self))
            co_return;
        const J data = co_await request(action, fields, false);
        if (!alive(self))
            co_return;
        if (shouldCache(action, data))
            writeCache(file, data);
    } catch (...) {
    }
}

// ---- cookies --------------------------------------------------------------------------

bool Api::secretStoreUsable() const { return m_cookies->usable(); }

bool Api::cookiesRestored() const { return m_cookies->ready(); }

bool Api::cookieWritePending() const { return m_cookies->writePending(); }

void Api::wakeCookieWaiters()
{
    const auto waiters = std::exchange(m_cookieWaiters, {});
    // Resumed from the event loop, never inside the caller's stack (or this destructor).
    for (std::coroutine_handle<> h : waiters)
        QTimer::singleShot(0, [h] { h.resume(); });
}
