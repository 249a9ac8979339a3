#pragma once
// The JSON endpoint: one handler per action, the answer envelope, sessions and csrf checks,
// and each user's watchlist, likes and viewing history. Thread-safe (one lock).
#include "Accounts.h"
#include "Catalogue.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <mutex>
#include <optional>

using Fields = QHash<QString, QString>;

// The ranges of the numbers a request may carry. Anything outside is refused with a 400
// before any arithmetic sees it.
namespace Bounds {
inline constexpr qint64 maxId = 9007199254740991;    // 2^53 - 1: exact in every JSON reader
inline constexpr qint64 maxPage = 100000;
inline constexpr qint64 maxSeason = 10000;
inline constexpr qint64 maxSeconds = 1000000000;     // about 31 years
inline constexpr qint64 maxBuild = maxId;
}

// A number field: absent or empty gives the fallback; otherwise a decimal integer within
// [lo, hi], or nothing when it is not one.
std::optional<qint64> numberField(const Fields &f, const char *key, qint64 lo, qint64 hi,
                                  qint64 fallback = 0);

struct Reply
{
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    QList<QByteArray> setCookies;
};

class Service
{
public:
    static constexpr const char *cookieName = "brinvale_session";

    Service(const Catalogue &catalogue, QString dataDir, QString base);

    // Back to the data file's users and registration flag; forgets every session.
    void reset();
    void setRegistration(bool open);
    // What "home" says its Top 10 is based on; empty: the data file's choice.
    void setTop10Source(const QString &source);

    // One request to /api/mobile.php. sessionId is the value of the session cookie, if any.
    Reply handle(const QString &action, bool post, const Fields &query, const Fields &form,
                 const QByteArray &sessionId);

    static bool isWrite(const QString &action);

private:
    struct Ctx
    {
        Fields f;
        Session *session = nullptr;
        User *user = nullptr;
        Reply reply;
    };
    struct Resume
    {
        const EpisodeInfo *episode = nullptr;
        qint64 position = 0;
        bool finished = false;
    };

    Reply read(const QString &action, Ctx &c);
    Reply write(const QString &action, Ctx &c);
    Reply login(Ctx &c, const QByteArray &sessionId);
    Reply registerUser(Ctx &c, const QByteArray &sessionId);

    QJsonObject bootstrap(Ctx &c);
    Reply home(Ctx &c);
    Reply catalog(Ctx &c);
    Reply filters(Ctx &c);
    Reply spotlight(Ctx &c);
    Reply library(Ctx &c);
    Reply title(Ctx &c);
    Reply trailer(Ctx &c);
    Reply people(Ctx &c);
    Reply episodes(Ctx &c);
    Reply sources(Ctx &c);
    Reply appRelease(Ctx &c);
    Reply watchlist(Ctx &c);
    Reply like(Ctx &c);
    Reply progress(Ctx &c);
    Reply markWatched(Ctx &c);

    const TitleInfo *titleField(Ctx &c, Reply *error);
    // Episode `id` of title `t`; null, with the reply in `error`, when it is not one of them.
    const EpisodeInfo *episodeOf(const TitleInfo &t, qint64 id, Reply *error) const;
    QJsonObject entry(const TitleInfo &t, const User *u) const;
    QJsonArray entries(const QList<qint64> &ids, const User *u) const;
    QJsonObject historyEntry(const HistoryEntry &h, const User *u) const;
    QJsonArray credits(const TitleInfo &t, bool crew) const;
    QJsonObject likes(const TitleInfo &t, const User *u) const;
    Resume resumeOf(const TitleInfo &t, const User *u) const;
    const EpisodeInfo *nextEpisode(const EpisodeInfo &e) const;
    static HistoryEntry *historyFor(User *u, qint64 titleId, qint64 episodeId);
    void touchHistory(User &u, const HistoryEntry &h);
    QString img(const char *kind, qint64 id) const;
    QString expand(QString text) const;
    QJsonObject userJson(const User *u) const;
    QByteArray cookie(const Session &s) const;

    const Catalogue &m_cat;
    const QString m_dataDir;
    const QString m_base;
    std::mutex m_mutex;
    Accounts m_accounts;
    bool m_registration = true;
    QString m_top10Source;
};

Reply okReply(const QJsonObject &data, int status = 200);
Reply errorReply(int status, const QString &message);
// The 400 answer to a number field outside its range.
Reply numberError(const char *key, qint64 lo, qint64 hi);
