/*
 * Answers the service's actions with JSON replies built from a read-only catalogue and the
 * accounts' changing state. handle() checks the action name and method, then sends login and
 * register to handlers that lock for themselves, and the rest through read() or write() with the
 * mutex held for the whole call. Those two dispatchers hand a Ctx, with the fields, session and
 * user, to one handler per action. Handlers parse input through numberField() and titleField(),
 * and describe titles through entry(). Watch history is kept newest first by touchHistory(), and
 * resuming, the home page and the library rely on that order.
 */
#include "Service.h"

#include "ServiceKeys.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <openssl/crypto.h>

namespace {
// The JSON names of these two fields come from ServiceKeys, so entry() and sources() take them
// from there instead of spelling them out.
const QString kTitle = QString::fromLatin1(ServiceKeys::titleKey);
const QString kInList = QString::fromLatin1(ServiceKeys::watchlistKey);
constexpr int kSpotlightPage = 20;

// The gate for reads: handle() refuses a name found in neither set. An action added here also
// needs a branch in read(), or it falls through to the last handler there, appRelease().
const QSet<QString> &readActions()
{
    static const QSet<QString> s{"bootstrap", "home", "catalog", "filters", "spotlight", "library",
                                 "title", "trailer", "people", "episodes", "sources", "app_release"};
    return s;
}

// Membership here makes an action need POST, form fields and a matching csrf value. A name added
// here without its own branch in write() would end up in markWatched().
const QSet<QString> &writeActions()
{
    static const QSet<QString> s{"login", "register", "logout", "watchlist", "like",
                                 "mark_watched", "progress"};
    return s;
}

// Compares in a time that does not depend on where the bytes differ. An empty first value never
// matches, so a request without a csrf field fails whatever the session holds. The size test must
// come first, because CRYPTO_memcmp reads the same number of bytes from both sides.
bool sameSecret(const QByteArray &a, const QByteArray &b)
{
    return !a.isEmpty() && a.size() == b.size()
        && CRYPTO_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

Reply signInFirst() { return errorReply(401, QStringLiteral("Please sign in to continue.")); }
}

// Three outcomes: a blank or missing field gives the fallback, which is not checked against the
// range; a whole number within lo and hi, both included, gives its value; anything else gives
// nullopt. With a range of 1 to 50, " 7 " gives 7, while "7x", "0" and "51" give nullopt. Callers
// answer nullopt with numberError() and the same bounds.
std::optional<qint64> numberField(const Fields &f, const char *key, qint64 lo, qint64 hi,
                                  qint64 fallback)
{
    const QString text = f.value(QLatin1String(key)).trimmed();
    if (text.isEmpty())
        return fallback;
    bool ok = false;
    const qint64 v = text.toLongLong(&ok, 10);
    if (!ok || v < lo || v > hi)
        return std::nullopt;
    return v;
}

Reply numberError(const char *key, qint64 lo, qint64 hi)
{
    return errorReply(400, QStringLiteral("“%1” must be a whole number from %2 to %3.")
                               .arg(QLatin1String(key))
                               .arg(lo)
                               .arg(hi));
}

// Wraps the data in the success envelope, {"ok": true, "data": ...}. Cookies are not part of it: a
// handler that opens a session adds them to the returned reply.
Reply okReply(const QJsonObject &data, int status)
{
    Reply r;
    r.status = status;
    r.body = QJsonDocument(QJsonObject{{"ok", true}, {"data", data}}).toJson(QJsonDocument::Compact);
    return r;
}

// The failure envelope carries "error" in place of "data", with a sentence meant for the person
// using the client.
Reply errorReply(int status, const QString &message)
{
    Reply r;
    r.status = status;
    r.body = QJsonDocument(QJsonObject{{"ok", false}, {"error", message}}).toJson(QJsonDocument::Compact);
    return r;
}

// The changing state is filled by reset(), so a new service and a reset one start from the same
// point.
Service::Service(const Catalogue &catalogue, QString dataDir, QString base)
    : m_cat(catalogue), m_dataDir(std::move(dataDir)), m_base(std::move(base))
{
    reset();
}

// Puts accounts and the registration switch back to what the catalogue gives. Clearing the top 10
// override lets home() use the catalogue's own setting again.
void Service::reset()
{
    std::lock_guard lock(m_mutex);
    m_accounts.reset(m_cat.seedUsers());
    m_registration = m_cat.registration();
    m_top10Source.clear();
}

// Overrides the ranking that home() uses for its top 10. An empty source removes the override.
void Service::setTop10Source(const QString &source)
{
    std::lock_guard lock(m_mutex);
    m_top10Source = source;
}

// Holds until the next call or until reset(), which restores the catalogue's value.
void Service::setRegistration(bool open)
{
    std::lock_guard lock(m_mutex);
    m_registration = open;
}

bool Service::isWrite(const QString &action) { return writeActions().contains(action); }

Reply Service::handle(const QString &action, bool post, const Fields &query, const Fields &form,
                      const QByteArray &sessionId)
{
    // The name is checked before the method, so an unknown action gets 400 even when sent by POST,
    // and only a known write sent another way gets 405.
    const bool isWriteAction = isWrite(action);
    if (!isWriteAction && !readActions().contains(action))
        return errorReply(400, QStringLiteral("Unknown action."));
    if (isWriteAction && !post)
        return errorReply(405, QStringLiteral("This action needs a POST request."));
    Ctx c;
    // A write takes its fields from the form alone. A read starts from the query and uses the form
    // only for names the query lacks: with id=5 in the query and id=7 in the form, it sees 5.
    c.f = isWriteAction ? form : query;
    if (!isWriteAction)
        for (auto it = form.cbegin(); it != form.cend(); ++it)
            if (!c.f.contains(it.key()))
                c.f.insert(it.key(), it.value());
    // These two leave before the lock below is taken, because they compute a slow password hash
    // and must not hold up other requests meanwhile. They check the csrf value themselves.
    if (action == QLatin1String("login"))
        return login(c, sessionId);
    if (action == QLatin1String("register"))
        return registerUser(c, sessionId);

    // Held until the handler returns, which keeps the session and user pointers in the context
    // valid against other requests. Handlers reached from here therefore take no lock of their
    // own.
    std::lock_guard lock(m_mutex);
    c.session = sessionId.isEmpty() ? nullptr : m_accounts.session(sessionId);
    // Stays null for a visitor whose session has no account behind it. Handlers must allow for
    // that, except those that write() calls after its sign-in check.
    c.user = c.session ? m_accounts.user(c.session->userId) : nullptr;
    if (!isWriteAction)
        return read(action, c);
    // A write without a session gets the same 403 as one with a wrong csrf value. A client
    // recovers by asking for bootstrap, which returns the csrf value of a live session.
    if (!c.session || !sameSecret(c.f.value("csrf").toUtf8(), c.session->csrf))
        return errorReply(403, QStringLiteral("Your session has expired. Please try again."));
    return write(action, c);
}

// ---- sessions and accounts ------------------------------------------------------------

QByteArray Service::cookie(const Session &s) const
{
    // A session cookie: no expiry, only over TLS, out of reach of page scripts.
    return QByteArray(cookieName) + '=' + s.id + "; Path=/; Secure; HttpOnly; SameSite=Lax";
}

// No user gives an empty object, so bootstrap() tests for that case itself and sends null.
QJsonObject Service::userJson(const User *u) const
{
    if (!u)
        return {};
    return {{"id", u->id}, {"name", u->name}, {"email", u->email}};
}

// Gives a visitor without a session a new one and queues its cookie in the context's reply. The
// caller builds the reply that is really sent, so it must copy the cookies over. An existing
// session keeps its id and csrf value and sets no cookie.
QJsonObject Service::bootstrap(Ctx &c)
{
    if (!c.session) {
        c.session = &m_accounts.newSession();
        c.user = nullptr;
        c.reply.setCookies.append(cookie(*c.session));
    }
    return {{"csrf", QString::fromLatin1(c.session->csrf)},
            {"user", c.user ? QJsonValue(userJson(c.user)) : QJsonValue(QJsonValue::Null)},
            {"registration", m_registration}};
}

// Works in two locked steps with the password check between them. The first step checks the
// session and copies what the check needs, the second signs in. Nothing found in the first step
// may be used as a pointer in the second, since other requests run in between.
Reply Service::login(Ctx &c, const QByteArray &sessionId)
{
    const QString email = c.f.value("email").trimmed();
    const QString password = c.f.value("password");
    // A copy, because the account may change or disappear while the hash is computed without the
    // lock. An id of 0 stands for an unknown email.
    PasswordHash stored;
    qint64 userId = 0;
    {
        std::lock_guard lock(m_mutex);
        Session *s = m_accounts.session(sessionId);
        if (!s || !sameSecret(c.f.value("csrf").toUtf8(), s->csrf))
            return errorReply(403, QStringLiteral("Your session has expired. Please try again."));
        if (email.isEmpty() || password.isEmpty())
            return errorReply(400, QStringLiteral("Enter your email and password."));
        if (User *u = m_accounts.userByEmail(email)) {
            stored = u->password;
            userId = u->id;
        }
    }
    // The hash is slow by design: computed outside the lock, and also for unknown addresses.
    const bool ok = userId ? Accounts::matches(password, stored)
                           : (Accounts::hashPassword(password), false);
    // The same answer for a wrong password and an unknown email, so the reply does not tell which
    // addresses have accounts.
    if (!ok)
        return errorReply(401, QStringLiteral("Incorrect email or password."));
    std::lock_guard lock(m_mutex);
    // Looked up again by id: a reset() during the hash may have removed the account.
    const User *u = m_accounts.user(userId);
    if (!u)
        return errorReply(401, QStringLiteral("Incorrect email or password."));
    // A new session id at sign-in, so an id handed out before cannot ride on the login.
    m_accounts.dropSession(sessionId);
    const Session &s = m_accounts.newSession(userId);
    Reply r = okReply({{"csrf", QString::fromLatin1(s.csrf)}, {"user", userJson(u)},
                       {"registration", m_registration}});
    r.setCookies.append(cookie(s));
    return r;
}

// Checks the form under the lock, hashes the password without it, then locks again to add the
// account. On success the person is signed in at once, with a new session in place of the old one.
Reply Service::registerUser(Ctx &c, const QByteArray &sessionId)
{
    const QString name = c.f.value("name").trimmed();
    const QString email = c.f.value("email").trimmed();
    const QString password = c.f.value("password");
    {
        std::lock_guard lock(m_mutex);
        Session *s = m_accounts.session(sessionId);
        if (!s || !sameSecret(c.f.value("csrf").toUtf8(), s->csrf))
            return errorReply(403, QStringLiteral("Your session has expired. Please try again."));
        if (!m_registration)
            return errorReply(400, QStringLiteral("New accounts can’t be created right now."));
        if (name.isEmpty())
            return errorReply(400, QStringLiteral("Enter your name."));
        const qsizetype at = email.indexOf('@');
        // Needs at least one character on each side of the first @. "@b" has it at 0 and "a@" at
        // the last position, so both are refused; with no @ at all the index is -1, which the
        // first test also catches.
        if (at < 1 || at == email.size() - 1 || email.contains(' '))
            return errorReply(400, QStringLiteral("Enter a valid email address."));
        // The password is not trimmed, so spaces at its ends count towards the six characters and
        // stay part of it, here as in login().
        if (password.size() < 6)
            return errorReply(400, QStringLiteral("Password must be at least 6 characters."));
        // Refusing a known email here spares the cost of the hash.
        if (m_accounts.userByEmail(email))
            return errorReply(409, QStringLiteral("An account with this email already exists."));
    }
    const PasswordHash hash = Accounts::hashPassword(password);
    std::lock_guard lock(m_mutex);
    // Checked a second time because another request may have registered the same email while the
    // hash was computed. Without this, both would add an account.
    if (m_accounts.userByEmail(email))
        return errorReply(409, QStringLiteral("An account with this email already exists."));
    const User &u = m_accounts.addUser(name, email, hash);
    m_accounts.dropSession(sessionId);
    const Session &s = m_accounts.newSession(u.id);
    Reply r = okReply({{"csrf", QString::fromLatin1(s.csrf)}, {"user", userJson(&u)},
                       {"registration", m_registration}});
    r.setCookies.append(cookie(s));
    return r;
}

// ---- dispatch ------------------------------------------------------------------------

Reply Service::read(const QString &a, Ctx &c)
{
    // The cookies queued by bootstrap() sit in the context, not in the reply made by okReply(), so
    // they are carried over by hand. Without that the client would never receive its new session
    // id.
    if (a == QLatin1String("bootstrap")) {
        const QJsonObject data = bootstrap(c);
        Reply r = okReply(data);
        r.setCookies = c.reply.setCookies;
        return r;
    }
    if (a == QLatin1String("home")) return home(c);
    if (a == QLatin1String("catalog")) return catalog(c);
    if (a == QLatin1String("filters")) return filters(c);
    if (a == QLatin1String("spotlight")) return spotlight(c);
    if (a == QLatin1String("library")) return library(c);
    if (a == QLatin1String("title")) return title(c);
    if (a == QLatin1String("trailer")) return trailer(c);
    if (a == QLatin1String("people")) return people(c);
    if (a == QLatin1String("episodes")) return episodes(c);
    if (a == QLatin1String("sources")) return sources(c);
    // Reached for app_release, the one name left: handle() has already refused names outside the
    // read set.
    return appRelease(c);
}

Reply Service::write(const QString &a, Ctx &c)
{
    // Comes before the sign-in check, so a visitor's session can be ended too. The client gets a
    // fresh anonymous session with its own csrf value and can go on without another bootstrap.
    if (a == QLatin1String("logout")) {
        // Copied first, because the session that holds this id is about to be dropped.
        const QByteArray old = c.session->id;
        m_accounts.dropSession(old);
        // Both pointers would refer to a dropped session. With the session null, bootstrap() opens
        // a new one and queues its cookie.
        c.session = nullptr;
        c.user = nullptr;
        const QJsonObject data = bootstrap(c);
        Reply r = okReply(data);
        r.setCookies = c.reply.setCookies;
        return r;
    }
    // From here on the handlers use the user without a null check, so a new account action belongs
    // below this line.
    if (!c.user)
        return signInFirst();
    if (a == QLatin1String("watchlist")) return watchlist(c);
    if (a == QLatin1String("like")) return like(c);
    if (a == QLatin1String("progress")) return progress(c);
    return markWatched(c);
}

// ---- entry building --------------------------------------------------------------------

QString Service::img(const char *kind, qint64 id) const
{
    // Only builds the address: kind "poster" and id 12 give "/img/poster/12.png" after the base.
    // Nothing here checks that there is such a picture.
    return QStringLiteral("%1/img/%2/%3.png").arg(m_base, QLatin1String(kind)).arg(id);
}

// Takes the text by value because the replacement is made in place. Text without the marker comes
// back as it was.
QString Service::expand(QString text) const
{
    return text.replace(QLatin1String("{base}"), m_base);
}

// The common description of a title, which lists send as it is and title() and historyEntry()
// extend. For a visitor the two personal flags are false. A title without a rating sends null,
// which clients can tell apart from a rating of 0.
QJsonObject Service::entry(const TitleInfo &t, const User *u) const
{
    QJsonObject o{{"id", t.id},
                  {kTitle, t.name},
                  {"type", t.type},
                  {"description", t.description},
                  {"poster", img("poster", t.id)},
                  {"backdrop", img("backdrop", t.id)},
                  {"genres", t.genres.join(QStringLiteral(", "))},
                  {"year", t.year},
                  {"runtime", t.runtime},
                  {"rating", t.rating ? QJsonValue(*t.rating) : QJsonValue(QJsonValue::Null)},
                  {"rating_count", t.ratingCount},
                  {"is_new", t.isNew},
                  {kInList, u && u->watchlist.contains(t.id)},
                  {"liked", u && u->likes.contains(t.id)}};
    return o;
}

// Keeps the order of the ids and leaves out those the catalogue does not know, so the result can
// be shorter than the list.
QJsonArray Service::entries(const QList<qint64> &ids, const User *u) const
{
    QJsonArray a;
    for (qint64 id : ids)
        if (const TitleInfo *t = m_cat.title(id))
            a.append(entry(*t, u));
    return a;
}

// Adds the watching state to a title's entry. If the catalogue does not know the title, the entry
// still carries its id, so the history row is not lost. A film has episode id 0, and it gets
// season 0, number 0 and an empty name, as does an episode that is not found.
QJsonObject Service::historyEntry(const HistoryEntry &h, const User *u) const
{
    const TitleInfo *t = m_cat.title(h.titleId);
    QJsonObject o = t ? entry(*t, u) : QJsonObject{{"id", h.titleId}};
    const EpisodeInfo *e = h.episodeId ? m_cat.episode(h.episodeId) : nullptr;
    o.insert("episode_id", h.episodeId);
    o.insert("season", e ? e->season : 0);
    o.insert("episode", e ? e->number : 0);
    o.insert("episode_name", e ? e->name : QString());
    o.insert("position_seconds", h.position);
    o.insert("duration_seconds", h.duration);
    o.insert("finished", h.finished());
    o.insert("hidden", h.hidden);
    return o;
}

// One shape for both lists, apart from the key of the part: crew members have a "job", cast
// members a "role".
QJsonArray Service::credits(const TitleInfo &t, bool crew) const
{
    QJsonArray a;
    for (const Credit &cr : crew ? t.crew : t.cast) {
        // Every tenth person has no photo, so the placeholder shows.
        const QString photo = cr.person % 10 == 0 ? QString() : img("person", cr.person);
        a.append(QJsonObject{{"name", m_cat.personName(cr.person)},
                             {crew ? "job" : "role", cr.part},
                             {"photo", photo}});
    }
    return a;
}

// The catalogue's count is never changed; the viewer's own like is added on each request. With 2
// likes and 1 dislike in the catalogue and a like of one's own, up is 3 and the share is 3 of 4,
// so 75 percent. With no votes at all it is 0, which also avoids dividing by zero.
QJsonObject Service::likes(const TitleInfo &t, const User *u) const
{
    const bool mine = u && u->likes.contains(t.id);
    const int up = t.likesUp + (mine ? 1 : 0);
    const int down = t.likesDown;
    const int percent = up + down > 0 ? int(std::lround(up * 100.0 / (up + down))) : 0;
    return {{"mine", mine ? 1 : 0}, {"up", up}, {"down", down}, {"percent", percent}};
}

// Films are stored under episode id 0. The pointer leads into the history list, so it must not be
// used after touchHistory() or a removal; copy what is needed first.
HistoryEntry *Service::historyFor(User *u, qint64 titleId, qint64 episodeId)
{
    if (!u)
        return nullptr;
    for (auto &h : u->history)
        if (h.titleId == titleId && h.episodeId == episodeId)
            return &h;
    return nullptr;
}

// Follows the order of the title's own episode list, not season and number. The last episode, or
// one missing from the list, has no next one.
const EpisodeInfo *Service::nextEpisode(const EpisodeInfo &e) const
{
    const TitleInfo *t = m_cat.title(e.titleId);
    if (!t)
        return nullptr;
    const qsizetype i = t->episodes.indexOf(e.id);
    return i >= 0 && i + 1 < t->episodes.size() ? m_cat.episode(t->episodes[i + 1]) : nullptr;
}

// The history is newest first, so the first entry of this title is the last thing watched, and the
// search stops there. A visitor, or a title never played, gets the default result.
Service::Resume Service::resumeOf(const TitleInfo &t, const User *u) const
{
    Resume r;
    if (!u)
        return r;
    for (const auto &h : u->history) {
        if (h.titleId != t.id)
            continue;
        r.position = h.position;
        r.finished = h.finished();
        r.episode = h.episodeId ? m_cat.episode(h.episodeId) : nullptr;
        // A finished episode resumes at the start of the next one.
        if (r.finished && r.episode)
            if (const EpisodeInfo *next = nextEpisode(*r.episode)) {
                // With episode 3 finished and episode 4 left at 120 seconds, the result is episode
                // 4 at 120. If episode 4 was never opened or is itself finished, it starts at 0.
                // When there is no next episode, the finished one is returned with finished still
                // set.
                r.episode = next;
                r.position = 0;
                r.finished = false;
                if (const HistoryEntry *nh = historyFor(const_cast<User *>(u), t.id, next->id);
                    nh && !nh->finished())
                    r.position = nh->position;
            }
        return r;
    }
    return r;
}

// Keeps at most one entry per title and episode and puts the newest in front. The entry passed in
// must not be a reference into this same list, since the old one is removed before the new one is
// added.
void Service::touchHistory(User &u, const HistoryEntry &h)
{
    for (qsizetype i = 0; i < u.history.size(); ++i)
        if (u.history[i].titleId == h.titleId && u.history[i].episodeId == h.episodeId) {
            u.history.removeAt(i);
            break;
        }
    u.history.prepend(h);
}

// On failure returns null and fills the error, which the caller sends back unchanged; on success
// the error is left alone. A malformed id gives 400, a well-formed id without a title gives 404.
const TitleInfo *Service::titleField(Ctx &c, Reply *error)
{
    // Tested before parsing, because numberField() would answer a blank field with its fallback
    // and not as an error.
    if (c.f.value("id").trimmed().isEmpty()) {
        *error = errorReply(400, QStringLiteral("Missing title id."));
        return nullptr;
    }
    const auto id = numberField(c.f, "id", 1, Bounds::maxId);
    if (!id) {
        *error = numberError("id", 1, Bounds::maxId);
        return nullptr;
    }
    const TitleInfo *t = m_cat.title(*id);
    if (!t)
        *error = errorReply(404, QStringLiteral("This title is no longer available."));
    return t;
}

// The episode must belong to the given title. Otherwise a request could pair one series with
// another's episode, and history would be stored under that pair.
const EpisodeInfo *Service::episodeOf(const TitleInfo &t, qint64 id, Reply *error) const
{
    const EpisodeInfo *e = m_cat.episode(id);
    if (!e || e->titleId != t.id) {
        *error = errorReply(404, QStringLiteral("This episode is no longer available."));
        return nullptr;
    }
    return e;
}

// ---- reads ---------------------------------------------------------------------------

Reply Service::home(Ctx &c)
{
    const QJsonObject &h = m_cat.home();
    // Reads one of the catalogue's hand-ordered id lists. A missing key gives an empty list, so
    // its row is sent empty.
    auto ids = [&](const char *key) {
        QList<qint64> out;
        for (const auto &v : h.value(QLatin1String(key)).toArray())
            out.append(v.toInteger());
        return out;
    };
    QJsonObject d;
    d.insert("featured", entries(ids("featured"), c.user));
    if (const TitleInfo *f = m_cat.title(h.value("fotd").toInteger()))
        d.insert("fotd", entry(*f, c.user));
    for (const char *key : {"picks", ServiceKeys::trendingKey, ServiceKeys::latestMoviesKey,
                            ServiceKeys::recommendedMoviesKey, ServiceKeys::recommendedShowsKey,
                            "series"})
        d.insert(QLatin1String(key), entries(ids(key), c.user));

    // Sorting pointers leaves the catalogue's own order alone and avoids copying the titles.
    QList<const TitleInfo *> all;
    for (const auto &t : m_cat.titles())
        all.append(&t);
    // The final comparison by id gives titles with equal popularity a fixed order, so the row does
    // not change between requests.
    auto byPopularity = [](const TitleInfo *a, const TitleInfo *b) {
        return a->popularity != b->popularity ? a->popularity > b->popularity : a->id < b->id;
    };
    auto byRating = [](const TitleInfo *a, const TitleInfo *b) {
        // Titles without a rating count as -1 and so come after those rated 0 or more. Equal
        // ratings are settled by the number of ratings, then by id.
        const double ra = a->rating.value_or(-1), rb = b->rating.value_or(-1);
        return ra != rb ? ra > rb : a->ratingCount != b->ratingCount ? a->ratingCount > b->ratingCount
                                                                    : a->id < b->id;
    };
    // The override from setTop10Source() wins, then the catalogue's setting, then "activity". Any
    // other source name ranks by rating.
    const QString source = !m_top10Source.isEmpty()
                               ? m_top10Source
                               : h.value("top10_source").toString(QStringLiteral("activity"));
    d.insert("top10_source", source);
    std::sort(all.begin(), all.end(), source == QLatin1String("activity") ? byPopularity : byRating);
    QJsonArray top10;
    for (int i = 0; i < 10 && i < all.size(); ++i)
        top10.append(entry(*all[i], c.user));
    d.insert("top10", top10);
    // A separate best-rated row is sent only when the top 10 goes by popularity. Otherwise it
    // would begin with the same titles as the top 10.
    if (source == QLatin1String("activity")) {
        std::sort(all.begin(), all.end(), byRating);
        QJsonArray top;
        for (int i = 0; i < 12 && i < all.size(); ++i)
            top.append(entry(*all[i], c.user));
        d.insert("top", top);
    }

    QJsonArray cont;
    if (c.user) {
        QSet<qint64> seen;
        for (const auto &e : c.user->history) {
            // The newest unfinished, visible entry of each title is used, up to 20 titles. A
            // skipped entry does not mark its title as seen: if episode 3 is finished and episode
            // 2 was left halfway, episode 2 is shown.
            if (e.hidden || e.finished() || seen.contains(e.titleId) || cont.size() >= 20)
                continue;
            seen.insert(e.titleId);
            cont.append(historyEntry(e, c.user));
        }
        // The suggestions come from the newest history entry, even when it is finished or hidden.
        if (!c.user->history.isEmpty())
            if (const TitleInfo *seed = m_cat.title(c.user->history.first().titleId))
                d.insert("because", QJsonObject{{"seed_title", seed->name},
                                                {QLatin1String(ServiceKeys::becauseItemsKey),
                                                 entries(seed->similar, c.user)}});
    }
    d.insert("continue", cont);
    return okReply(d);
}

// The filters narrow the list together, and an empty one lets everything through. Titles are then
// sorted, and the page is cut out last, so "total" counts the matches on all pages.
Reply Service::catalog(Ctx &c)
{
    const auto pageField = numberField(c.f, "page", 1, Bounds::maxPage, 1);
    if (!pageField)
        return numberError("page", 1, Bounds::maxPage);
    const qint64 page = *pageField;
    const QString q = c.f.value("q").trimmed();
    QString type = c.f.value("type").trimmed();
    if (type == QLatin1String("all"))
        type.clear();
    const QString genre = c.f.value("genre");
    const QString year = c.f.value("year").trimmed();
    const QString sort = c.f.value("sort");

    QList<const TitleInfo *> hits;
    for (const auto &t : m_cat.titles()) {
        if (!type.isEmpty() && t.type != type)
            continue;
        if (!genre.isEmpty() && !t.genres.contains(genre))
            continue;
        // Compared as text, so a year that is not a number matches nothing and gives an empty page
        // instead of an error.
        if (!year.isEmpty() && QString::number(t.year) != year)
            continue;
        if (!q.isEmpty() && !t.name.contains(q, Qt::CaseInsensitive))
            continue;
        hits.append(&t);
    }
    // An unknown or missing sort means newest added first. Each order ends with the id, because
    // paging needs the same full order on every request; without it a title could appear on two
    // pages or on none.
    std::sort(hits.begin(), hits.end(), [&](const TitleInfo *a, const TitleInfo *b) {
        if (sort == QLatin1String("rating")) {
            const double ra = a->rating.value_or(-1), rb = b->rating.value_or(-1);
            if (ra != rb)
                return ra > rb;
        } else if (sort == QLatin1String("year")) {
            if (a->year != b->year)
                return a->year > b->year;
        } else if (sort == QLatin1String("az")) {
            const int cmp = a->name.compare(b->name, Qt::CaseInsensitive);
            if (cmp != 0)
                return cmp < 0;
        } else if (a->added != b->added) {
            return a->added > b->added;
        }
        return a->id < b->id;
    });
    const qint64 size = m_cat.pageSize();
    QJsonArray items;
    // Pages count from 1. With a page size of 20 and 45 matches, page 3 covers indexes 40 to 44
    // and has no more after it. A page past the end runs no rounds and gives an empty list.
    for (qint64 i = (page - 1) * size; i < qMin<qint64>(hits.size(), page * size); ++i)
        items.append(entry(*hits[i], c.user));
    return okReply({{"items", items},
                    {"page", page},
                    {"total", hits.size()},
                    {"has_more", page * size < hits.size()}});
}

Reply Service::filters(Ctx &c)
{
    QString type = c.f.value("type").trimmed();
    if (type == QLatin1String("all"))
        type.clear();
    // Every genre of the catalogue and every year from the oldest to the newest is offered;
    // those without titles of this type count 0, so pickers show them disabled.
    QMap<QString, int> genres;
    QMap<int, int> years;
    int first = 0, last = 0;
    for (const auto &t : m_cat.titles()) {
        // Registers the genre with the count it already has, or 0, before the type filter can skip
        // the title. Counting happens only after that filter.
        for (const auto &g : t.genres)
            genres.insert(g, genres.value(g));
        if (t.year > 0) {
            // 0 means no year seen yet, so the first dated title sets the start. Titles without a
            // year are kept out, or the range would begin at 0.
            first = first ? qMin(first, t.year) : t.year;
            last = qMax(last, t.year);
        }
        if (!type.isEmpty() && t.type != type)
            continue;
        for (const auto &g : t.genres)
            ++genres[g];
        ++years[t.year];
    }
    QJsonArray g, y;
    QJsonObject gc, yc;
    for (auto it = genres.cbegin(); it != genres.cend(); ++it) {
        g.append(it.key());
        gc.insert(it.key(), it.value());
    }
    // Runs from newest to oldest and includes years in between that no title has, which get the
    // count 0. Titles from 2019 and 2022 alone give four years. If no title has a year, last is 0
    // and the list stays empty.
    for (int year = last; year >= first && year > 0; --year) {
        y.append(QString::number(year));
        yc.insert(QString::number(year), years.value(year));
    }
    return okReply({{"genres", g}, {"years", y}, {"genre_counts", gc}, {"year_counts", yc}});
}

Reply Service::spotlight(Ctx &c)
{
    // Pages count from 0.
    const auto pageField = numberField(c.f, "page", 0, Bounds::maxPage, 0);
    if (!pageField)
        return numberError("page", 0, Bounds::maxPage);
    const qint64 page = *pageField;
    QList<const TitleInfo *> all;
    for (const auto &t : m_cat.titles())
        all.append(&t);
    std::sort(all.begin(), all.end(), [](const TitleInfo *a, const TitleInfo *b) {
        return a->popularity != b->popularity ? a->popularity > b->popularity : a->id < b->id;
    });
    QJsonArray items;
    // With 45 titles, page 1 covers indexes 20 to 39 and page 2 covers 40 to 44. Since 60 is not
    // below 45, page 2 reports that nothing follows.
    for (qint64 i = page * kSpotlightPage; i < qMin<qint64>(all.size(), (page + 1) * kSpotlightPage); ++i)
        items.append(entry(*all[i], c.user));
    return okReply({{"items", items}, {"page", page}, {"has_more", (page + 1) * kSpotlightPage < all.size()}});
}

// A read that needs an account, so it makes its own sign-in check. Hidden and finished entries are
// included with their flags, unlike in the "continue" row of home().
Reply Service::library(Ctx &c)
{
    if (!c.user)
        return signInFirst();
    QJsonArray history;
    for (const auto &h : c.user->history)
        history.append(historyEntry(h, c.user));
    return okReply({{"history", history}, {"watchlist", entries(c.user->watchlist, c.user)}});
}

Reply Service::title(Ctx &c)
{
    Reply err;
    const TitleInfo *t = titleField(c, &err);
    if (!t)
        return err;
    QJsonObject d = entry(*t, c.user);
    d.insert("likes", likes(*t, c.user));
    d.insert("language", t->language);
    // While the trailer or people are pending, the fields are sent empty beside their flag. The
    // trailer and people actions ignore the flags and return the data, so a client can fetch them
    // afterwards.
    d.insert("trailer", t->trailerPending ? QString() : t->trailer);
    d.insert("trailer_pending", t->trailerPending);
    d.insert("people_pending", t->peoplePending);
    d.insert("cast", t->peoplePending ? QJsonArray() : credits(*t, false));
    d.insert("crew", t->peoplePending ? QJsonArray() : credits(*t, true));
    d.insert("reviews", t->reviews);
    d.insert("similar", entries(t->similar, c.user));
    if (t->isSeries()) {
        QJsonArray seasons;
        for (int s : t->seasons)
            seasons.append(s);
        d.insert("seasons", seasons);
        d.insert("episode_count", t->episodes.size());
        d.insert("new_episodes", t->newEpisodes);
    } else {
        d.insert("duration_seconds", t->duration);
    }
    // The resume object is sent only when there is something to resume. A film opened but left at
    // 0 seconds gives null, while a series with a known episode gives an object even at 0.
    const Resume r = resumeOf(*t, c.user);
    if (c.user && (r.episode || r.position > 0 || r.finished))
        d.insert("resume", QJsonObject{{"season", r.episode ? r.episode->season : 0},
                                       {"episode", r.episode ? r.episode->number : 0},
                                       {"episode_id", r.episode ? r.episode->id : 0},
                                       {"position_seconds", r.position},
                                       {"finished", r.finished}});
    else
        d.insert("resume", QJsonValue::Null);
    return okReply(d);
}

Reply Service::trailer(Ctx &c)
{
    Reply err;
    const TitleInfo *t = titleField(c, &err);
    if (!t)
        return err;
    return okReply({{"id", t->id}, {"trailer", t->trailer}});
}

Reply Service::people(Ctx &c)
{
    Reply err;
    const TitleInfo *t = titleField(c, &err);
    if (!t)
        return err;
    return okReply({{"id", t->id}, {"cast", credits(*t, false)}, {"crew", credits(*t, true)}});
}

Reply Service::episodes(Ctx &c)
{
    Reply err;
    const TitleInfo *t = titleField(c, &err);
    if (!t)
        return err;
    // Without a season field the first season listed for the title is used, or 0 if it lists none.
    const auto seasonField = numberField(c.f, "season", 0, Bounds::maxSeason,
                                         t->seasons.isEmpty() ? 0 : t->seasons.first());
    if (!seasonField)
        return numberError("season", 0, Bounds::maxSeason);
    const qint64 season = *seasonField;
    QJsonArray items;
    for (const EpisodeInfo *e : m_cat.episodesOf(t->id, int(season))) {
        // Null for visitors and for episodes never played, which then show position 0 and not
        // watched. A length stored in the history is preferred to the catalogue's.
        const HistoryEntry *h = historyFor(c.user, t->id, e->id);
        items.append(QJsonObject{{"id", e->id},
                                 {"season", e->season},
                                 {"episode", e->number},
                                 {"name", e->name},
                                 {"position_seconds", h ? h->position : 0},
                                 {"duration_seconds", h && h->duration > 0 ? h->duration : e->duration},
                                 {"watched", h && h->finished()}});
    }
    return okReply({{"id", t->id}, {"season", season}, {"items", items}});
}

Reply Service::sources(Ctx &c)
{
    Reply err;
    const TitleInfo *t = titleField(c, &err);
    if (!t)
        return err;
    const EpisodeInfo *e = nullptr;
    // For a series, the asked episode is checked against the title. Episode 0 leaves the choice to
    // the server: the one to resume, or else the first. For a film the field is not read.
    if (t->isSeries()) {
        const auto askedField = numberField(c.f, "episode", 0, Bounds::maxId);
        if (!askedField)
            return numberError("episode", 0, Bounds::maxId);
        const qint64 asked = *askedField;
        if (asked > 0) {
            e = episodeOf(*t, asked, &err);
            if (!e)
                return err;
        } else {
            e = resumeOf(*t, c.user).episode;
            if (!e && !t->episodes.isEmpty())
                e = m_cat.episode(t->episodes.first());
        }
    }
    // 0 for a film, which is also the id its history is stored under, so the lookup below works
    // for both types.
    const qint64 episodeId = e ? e->id : 0;
    const HistoryEntry *h = historyFor(c.user, t->id, episodeId);
    const EpisodeInfo *next = e ? nextEpisode(*e) : nullptr;
    QJsonArray list;
    // A series for which no episode was found gets an empty source list, not an error.
    if (!t->isSeries() || e) {
        // Every sixth title with a stream offers an HLS stream first, so both stream kinds play.
        const bool hls = t->id % 6 == 0
            && std::any_of(t->sources.begin(), t->sources.end(),
                           [](const QJsonValue &v) { return v.toObject().contains("file"); });
        if (hls)
            list.append(QJsonObject{{"kind", "stream"},
                                    {"url", QStringLiteral("%1/media/stream.m3u8").arg(m_base)},
                                    {"label", "Auto"}});
        for (const auto &v : t->sources) {
            const QJsonObject s = v.toObject();
            const QString kind = s.value("kind").toString();
            // A source's own address comes first, with its base filled in. Without one, an embed
            // source points to the embedded player page, so title 7 with episode 31 ends in
            // "id=7&episode=31"; other kinds point to their file under media.
            QString url = expand(s.value("url").toString());
            if (url.isEmpty() && kind == QLatin1String("embed"))
                url = QStringLiteral("%1/web/embed.php?id=%2&episode=%3").arg(m_base).arg(t->id).arg(episodeId);
            else if (url.isEmpty())
                url = QStringLiteral("%1/media/%2").arg(m_base, s.value("file").toString());
            list.append(QJsonObject{{"kind", kind}, {"url", url}, {"label", s.value("label").toString()}});
        }
    }
    return okReply({{"id", t->id},
                    {kTitle, t->name},
                    {"type", t->type},
                    {"episode", episodeId},
                    {ServiceKeys::episodeNameKey, e ? e->name : QString()},
                    {"season", e ? e->season : 0},
                    {"episode_number", e ? e->number : 0},
                    {"next_episode", next ? next->id : 0},
                    {ServiceKeys::positionKey, h && !h->finished() ? h->position : 0},
                    {"duration_seconds", e ? e->duration : t->duration},
                    {"poster", img("poster", t->id)},
                    {"backdrop", img("backdrop", t->id)},
                    {"sources", list}});
}

Reply Service::appRelease(Ctx &c)
{
    // Re-read on every request, so a person can edit the file to see the update views.
    QFile f(m_dataDir + QStringLiteral("/release.json"));
    // A file that is missing, unreadable or not valid JSON ends as a document without an object,
    // so each of these cases gives the 503 below.
    const QJsonDocument doc = f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll())
                                                          : QJsonDocument();
    if (!doc.isObject())
        return errorReply(503, QStringLiteral("Release information is unavailable right now."));
    const QJsonObject root = doc.object();
    const QString platform = c.f.value("platform").isEmpty() ? QStringLiteral("mac") : c.f.value("platform");
    const auto installedField = numberField(c.f, "installed", -Bounds::maxBuild, Bounds::maxBuild);
    if (!installedField)
        return numberError("installed", -Bounds::maxBuild, Bounds::maxBuild);
    const qint64 installed = *installedField;
    const qint64 minBuild = root.value("min_build").toInteger();
    QJsonObject latest;
    bool newerRequired = false;
    for (const auto &v : root.value("releases").toArray()) {
        const QJsonObject r = v.toObject();
        // A release that names no platform counts as one for mac, the same default as for the
        // request.
        if (r.value("platform").toString(QStringLiteral("mac")) != platform)
            continue;
        const qint64 build = r.value("build").toInteger();
        // One required release among the newer ones is enough, even if the newest is optional.
        // With build 10 installed, 11 required and 12 optional, the update is required and 12 is
        // the one offered.
        if (build > installed && r.value("required").toBool())
            newerRequired = true;
        // Keeps the highest build, whatever the order in the file; of two equal builds the first
        // stays.
        if (latest.isEmpty() || build > latest.value("build").toInteger())
            latest = r;
    }
    const bool available = !latest.isEmpty() && latest.value("build").toInteger() > installed;
    // An installed build below min_build is also required to update, whatever the releases
    // themselves say. With no release for the platform both flags are false, as there is nothing
    // to offer.
    const bool required = !latest.isEmpty() && (newerRequired || installed < minBuild);
    QJsonValue release = QJsonValue::Null;
    if (available || required)
        release = QJsonObject{{"version", latest.value("version").toString()},
                              {"build", latest.value("build").toInteger()},
                              {"notes", latest.value("notes").toString()},
                              {"size_text", latest.value("size_text").toString()},
                              {"download_url", expand(latest.value("download_url").toString())},
                              {"page_url", expand(latest.value("page_url").toString())}};
    return okReply({{"update", QJsonObject{{"required", required}, {"available", available},
                                           {"release", release}}},
                    {"installed", installed}});
}

// ---- writes --------------------------------------------------------------------------

Reply Service::watchlist(Ctx &c)
{
    Reply err;
    const TitleInfo *t = titleField(c, &err);
    if (!t)
        return err;
    User &u = *c.user;
    const bool had = u.watchlist.contains(t->id);
    const QString saved = c.f.value("saved");
    // An empty field switches the current state. "1" saves, and any other text removes, so
    // repeating a request with an explicit value gives the same result.
    const bool want = saved.isEmpty() ? !had : saved == QLatin1String("1");
    // Removed in either case: saving a title again moves it to the front and cannot leave it in
    // the list twice.
    u.watchlist.removeAll(t->id);
    if (want)
        u.watchlist.prepend(t->id);
    return okReply({{"id", t->id}, {"saved", want}});
}

Reply Service::like(Ctx &c)
{
    Reply err;
    const TitleInfo *t = titleField(c, &err);
    if (!t)
        return err;
    User &u = *c.user;
    const QString value = c.f.value("value");
    // Read the same way as "saved" in watchlist(): empty switches, "1" likes, anything else takes
    // the like back. The counts in the reply are worked out after the change, so they include it.
    const bool want = value.isEmpty() ? !u.likes.contains(t->id) : value == QLatin1String("1");
    if (want)
        u.likes.insert(t->id);
    else
        u.likes.remove(t->id);
    return okReply({{"id", t->id}, {"liked", want}, {"likes", likes(*t, &u)}});
}

// Stores how far the person has got. All fields are checked before the history is touched, so a
// refused request changes nothing.
Reply Service::progress(Ctx &c)
{
    Reply err;
    const TitleInfo *t = titleField(c, &err);
    if (!t)
        return err;
    const auto episodeField = numberField(c.f, "episode", 0, Bounds::maxId);
    if (!episodeField)
        return numberError("episode", 0, Bounds::maxId);
    const auto positionField = numberField(c.f, "position", -Bounds::maxSeconds, Bounds::maxSeconds);
    if (!positionField)
        return numberError("position", -Bounds::maxSeconds, Bounds::maxSeconds);
    const auto durationField = numberField(c.f, "duration", -Bounds::maxSeconds, Bounds::maxSeconds);
    if (!durationField)
        return numberError("duration", -Bounds::maxSeconds, Bounds::maxSeconds);
    const qint64 episodeId = *episodeField;
    if (episodeId > 0 && !episodeOf(*t, episodeId, &err))
        return err;
    User &u = *c.user;
    HistoryEntry h;
    // Starts from a copy of the old entry, so a length known from earlier survives when this
    // report has none. The copy is also needed because touchHistory() removes the original.
    if (const HistoryEntry *old = historyFor(&u, t->id, episodeId))
        h = *old;
    h.titleId = t->id;
    h.episodeId = episodeId;
    // Playing a title again brings back an entry that was hidden.
    h.hidden = false;
    // A player may report a slightly negative time at the start: read as 0.
    const qint64 position = qMax<qint64>(0, *positionField);
    const qint64 duration = *durationField;
    if (c.f.value("started") == QLatin1String("1")) {
        // An embedded page only says it started: keep a known position.
        h.position = qMax<qint64>(h.finished() ? 0 : h.position, position);
    } else {
        h.position = position;
    }
    // A length of 0 or below counts as unknown and leaves the stored one in place.
    if (duration > 0)
        h.duration = duration;
    touchHistory(u, h);
    return okReply({{"id", t->id}, {"episode", h.episodeId}, {"position", h.position}, {"saved", true}});
}

// Marks as watched by storing an entry whose position equals its length. Unmarking deletes the
// entry, so the saved position goes with it, and unmarking something never played still succeeds.
Reply Service::markWatched(Ctx &c)
{
    Reply err;
    const TitleInfo *t = titleField(c, &err);
    if (!t)
        return err;
    const auto episodeField = numberField(c.f, "episode", 0, Bounds::maxId);
    if (!episodeField)
        return numberError("episode", 0, Bounds::maxId);
    const qint64 episodeId = *episodeField;
    const EpisodeInfo *e = nullptr;
    if (episodeId && !(e = episodeOf(*t, episodeId, &err)))
        return err;
    User &u = *c.user;
    // A missing field means watched; only "0" unmarks.
    const bool watched = c.f.value("watched", QStringLiteral("1")) != QLatin1String("0");
    if (!watched) {
        for (qsizetype i = 0; i < u.history.size(); ++i)
            if (u.history[i].titleId == t->id && u.history[i].episodeId == episodeId) {
                u.history.removeAt(i);
                break;
            }
        return okReply({{"id", t->id}, {"episode", episodeId}, {"watched", false}});
    }
    qint64 duration = e ? e->duration : t->duration;
    // A length reported earlier by the player is preferred to the catalogue's.
    if (const HistoryEntry *old = historyFor(&u, t->id, episodeId); old && old->duration > 0)
        duration = old->duration;
    // Keeps the stored length and position above 0 when neither source knows how long the title
    // runs.
    duration = qMax<qint64>(duration, 1);
    // Also moves the entry to the front of the history, so a title just marked counts as the last
    // one watched.
    touchHistory(u, {t->id, episodeId, duration, duration, false});
    return okReply({{"id", t->id}, {"episode", episodeId}, {"watched", true}});
}
