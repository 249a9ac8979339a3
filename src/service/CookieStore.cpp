/*
 * Carries the site's cookies from one launch to the next as one JSON text in the system's secret
 * store. restore() has to end before save() writes anything: it fills the jar, settles whether the
 * store is usable and notes what it holds. save() compares the jar's list with that note and
 * starts a write when they differ or a session cookie's expiry is due for renewal. A failed or
 * unanswered job ends storing for this run.
 */
#include "CookieStore.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkCookieJar>
#include <QTimer>

#include <qt6keychain/keychain.h>

namespace {

const QString kCookieKey = QStringLiteral("tsr.cookies");
constexpr qint64 kCookieRewriteMs = 86400000;  // keeps a session cookie's expiry sliding

} // namespace

CookieStore::CookieStore(QNetworkCookieJar *jar, QUrl site, std::function<QDateTime()> clock,
                         QObject *parent)
    : QObject(parent), m_jar(jar), m_site(std::move(site)), m_clock(std::move(clock))
{
}

QString CookieStore::serviceName()
{
    // "Brinvale" in the application; each test program gets an entry of its own.
    const QString app = QCoreApplication::applicationName();
    return app.isEmpty() ? QStringLiteral("Brinvale") : app;
}

std::optional<QList<QNetworkCookie>> CookieStore::parse(const QByteArray &stored)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(stored, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return std::nullopt;
    // One entry that is not a string rejects the whole list, while a string that does not yield
    // exactly one cookie with a name and a domain is merely skipped.
    const QJsonArray list = doc.array();
    for (const QJsonValue &v : list) {
        if (!v.isString())
            return std::nullopt;
    }
    QList<QNetworkCookie> out;
    for (const QJsonValue &v : list) {
        const QList<QNetworkCookie> parsed = QNetworkCookie::parseCookies(v.toString().toLatin1());
        if (parsed.size() != 1 || parsed.first().name().isEmpty() || parsed.first().domain().isEmpty())
            continue;
        out.append(parsed.first());
    }
    return out;
}

void CookieStore::restore()
{
    auto *job = new QKeychain::ReadPasswordJob(serviceName());
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(kCookieKey);
    // The answer and the timer below race; m_ready lets only the first one through, so a late
    // answer changes nothing. A missing entry counts as a working store that holds no cookies yet.
    connect(job, &QKeychain::Job::finished, this, [this](QKeychain::Job *j) {
        if (m_ready)
            return;
        if (j->error() == QKeychain::NoError)
            finishRestore(static_cast<QKeychain::ReadPasswordJob *>(j)->textData().toUtf8(), true);
        else
            finishRestore({}, j->error() == QKeychain::EntryNotFound);
    });
    QTimer::singleShot(storeTimeoutMs, this, [this] {
        if (!m_ready)
            finishRestore({}, false);
    });
    job->start();
}

void CookieStore::finishRestore(const QByteArray &stored, bool storeAnswered)
{
    m_ready = true;
    m_usable = storeAnswered;
    if (!stored.isEmpty() && m_jar) {
        if (const auto cookies = parse(stored)) {
            for (const QNetworkCookie &c : *cookies)
                m_jar->insertCookie(c);
        }
    }
    if (m_usable && m_jar) {
        // What the store holds now, so an unchanged list is not written again.
        QJsonArray plain;
        for (const QNetworkCookie &c : m_jar->cookiesForUrl(m_site))
            plain.append(QString::fromLatin1(c.toRawForm()));
        // With nothing stored the key stays empty, which differs even from the "[]" of an empty
        // list, so the first save() writes.
        m_storedKey = stored.isEmpty() ? QByteArray() : QJsonDocument(plain).toJson(QJsonDocument::Compact);
        m_storedAt = now();
    }
    emit restored();
}

void CookieStore::save()
{
    if (!m_jar)
        return;
    QJsonArray plain;
    QJsonArray stored;
    bool session = false;
    const QDateTime t = now();
    // Each cookie is a copy, so the added expiry reaches only the stored text and the jar's cookie
    // stays a session cookie. The plain form is taken before that; otherwise the moving expiry
    // would make the list look changed at each save.
    for (QNetworkCookie c : m_jar->cookiesForUrl(m_site)) {
        plain.append(QString::fromLatin1(c.toRawForm()));
        if (c.isSessionCookie()) {
            session = true;
            c.setExpirationDate(t.addSecs(sessionCookieLifeS));
        }
        stored.append(QString::fromLatin1(c.toRawForm()));
    }
    if (!m_ready || !m_usable)
        return;
    const QByteArray key = QJsonDocument(plain).toJson(QJsonDocument::Compact);
    // Unchanged lists are not written again, except that a session cookie's added expiry
    // is moved forward once a day while the client is in use.
    const bool stale = session && (!m_storedAt.isValid() || m_storedAt.msecsTo(t) >= kCookieRewriteMs);
    // The newest list is noted even while a write is running; when that write succeeds it picks
    // the list up, so several changes in between cost one more write.
    m_wantedKey = key;
    m_wantedText = QJsonDocument(stored).toJson(QJsonDocument::Compact);
    if (m_writeInFlight || (key == m_storedKey && !stale))
        return;
    writeStored();
}

void CookieStore::writeStored()
{
    m_writeInFlight = true;
    // The job and the timer both call `done`. The number and the in-flight flag let the first call
    // count and drop a late one, even when a newer write has begun.
    const int job = ++m_job;
    const QByteArray key = m_wantedKey;
    auto done = [this, job, key](bool ok) {
        if (job != m_job || !m_writeInFlight)
            return;
        m_writeInFlight = false;
        if (ok) {
            m_storedKey = key;
            m_storedAt = now();
        } else {
            // No answer or a refusal: keep cookies for this run only.
            m_usable = false;
        }
        emit written(ok);
        if (ok && m_wantedKey != m_storedKey)
            writeStored();
    };
    auto *w = new QKeychain::WritePasswordJob(serviceName());
    w->setAutoDelete(true);
    w->setInsecureFallback(false);
    w->setKey(kCookieKey);
    w->setTextData(QString::fromUtf8(m_wantedText));
    connect(w, &QKeychain::Job::finished, this,
            [done](QKeychain::Job *j) { done(j->error() == QKeychain::NoError); });
    QTimer::singleShot(storeTimeoutMs, this, [done] { done(false); });
    w->start();
}
