/*
 * Keeps users and sessions in two in-memory hashes; lookups hand out pointers into them, or null
 * when nothing matches. reset() replaces the users with those in the given JSON, forgets the
 * sessions and moves the next id past the seeded ones. Making and checking a password share one
 * PBKDF2 routine, so the stored salt and iteration count are enough to repeat the derivation. A
 * returned pointer or reference must not be kept across a later insert, removal or reset() on the
 * same hash.
 */
#include "Accounts.h"

#include <QJsonObject>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace {
constexpr int kIterations = 120000;
constexpr int kHashBytes = 32;

// An empty result means the derivation failed; matches() counts that as a mismatch.
QByteArray pbkdf2(const QString &password, const QByteArray &salt, int iterations)
{
    const QByteArray pw = password.toUtf8();
    QByteArray out(kHashBytes, '\0');
    if (PKCS5_PBKDF2_HMAC(pw.constData(), int(pw.size()),
                          reinterpret_cast<const unsigned char *>(salt.constData()), int(salt.size()),
                          iterations, EVP_sha256(), kHashBytes,
                          reinterpret_cast<unsigned char *>(out.data())) != 1)
        return {};
    return out;
}
}

QByteArray Accounts::randomHex(int bytes)
{
    QByteArray raw(bytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char *>(raw.data()), bytes) != 1)
        qFatal("no random bytes");
    // Hex doubles the length: 24 random bytes become 48 characters.
    return raw.toHex();
}

void Accounts::reset(const QJsonArray &seedUsers)
{
    m_users.clear();
    m_sessions.clear();
    m_nextUserId = 1;
    for (const auto &v : seedUsers) {
        const QJsonObject o = v.toObject();
        User u;
        u.id = o.value("id").toInteger();
        u.name = o.value("name").toString();
        u.email = o.value("email").toString();
        u.password.salt = QByteArray::fromHex(o.value("salt").toString().toLatin1());
        u.password.hash = QByteArray::fromHex(o.value("hash").toString().toLatin1());
        // A seed without an iteration count is taken to have been hashed with kIterations; another
        // count would give a different hash and no password would match.
        u.password.iterations = o.value("iterations").toInt(kIterations);
        for (const auto &w : o.value("watchlist").toArray())
            u.watchlist.append(w.toInteger());
        for (const auto &l : o.value("likes").toArray())
            u.likes.insert(l.toInteger());
        for (const auto &h : o.value("history").toArray()) {
            const QJsonObject ho = h.toObject();
            u.history.append({ho.value("id").toInteger(), ho.value("episode_id").toInteger(),
                              ho.value("position_seconds").toInteger(),
                              ho.value("duration_seconds").toInteger(), ho.value("hidden").toBool()});
        }
        // Stays above every id seen so far, whatever their order: seeds 1, 7, 3 give 2, 8, 8.
        m_nextUserId = qMax(m_nextUserId, u.id + 1);
        m_users.insert(u.id, u);
    }
}

Session *Accounts::session(const QByteArray &id)
{
    const auto it = m_sessions.find(id);
    return it == m_sessions.end() ? nullptr : &*it;
}

Session &Accounts::newSession(qint64 userId)
{
    // addUser() counts up from 1 or more, so the default userId 0 is not an id it hands out.
    Session s{randomHex(24), randomHex(16), userId};
    return *m_sessions.insert(s.id, s);
}

void Accounts::dropSession(const QByteArray &id) { m_sessions.remove(id); }

User *Accounts::user(qint64 id)
{
    const auto it = m_users.find(id);
    return it == m_users.end() ? nullptr : &*it;
}

User *Accounts::userByEmail(const QString &email)
{
    for (auto &u : m_users)
        if (u.email.compare(email, Qt::CaseInsensitive) == 0)
            return &u;
    return nullptr;
}

PasswordHash Accounts::hashPassword(const QString &password, const QByteArray &salt,
                                     int iterations)
{
    PasswordHash h;
    // randomHex() returns text, so it is decoded back to 16 raw bytes, the same form reset() gives
    // a seeded salt.
    h.salt = salt.isEmpty() ? QByteArray::fromHex(randomHex(16)) : salt;
    h.iterations = iterations > 0 ? iterations : kIterations;
    h.hash = pbkdf2(password, h.salt, h.iterations);
    return h;
}

bool Accounts::matches(const QString &password, const PasswordHash &stored)
{
    const QByteArray h = pbkdf2(password, stored.salt, stored.iterations);
    // Sizes are compared first because CRYPTO_memcmp reads h.size() bytes from both sides. Its
    // running time does not depend on where the bytes differ.
    return !h.isEmpty() && h.size() == stored.hash.size()
        && CRYPTO_memcmp(h.constData(), stored.hash.constData(), size_t(h.size())) == 0;
}

User &Accounts::addUser(const QString &name, const QString &email, const PasswordHash &password)
{
    User u;
    u.id = m_nextUserId++;
    u.name = name;
    u.email = email;
    u.password = password;
    return *m_users.insert(u.id, u);
}
