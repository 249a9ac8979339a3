/*
 * Plays a fixed series of requests against a Service in the same process and writes the replies
 * out as seed files. The call lambda carries the session cookie and the csrf token from one reply
 * into the next request, so the order of calls matters: the login and the small history come
 * before the pages that are fetched again afterwards. Writer stores each reply whole and then its
 * inner objects and notes, skipping content it has seen before.
 */
#include "Corpus.h"

#include "Catalogue.h"
#include "Service.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <cstdio>

namespace {

class Writer
{
public:
    explicit Writer(QString out) : m_out(std::move(out)) {}

    // Content already seen counts as success and is not written again. The digests are shared by
    // all folders, so an object with the same bytes as an earlier answer gets no file of its own.
    bool file(const QString &folder, const QString &name, const QByteArray &bytes)
    {
        const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex();
        if (m_seen.contains(digest))
            return true;
        m_seen.insert(digest);
        QDir().mkpath(m_out + u'/' + folder);
        QFile f(m_out + u'/' + folder + u'/' + name);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    }

    // Every object below the top, each once; release notes on their own.
    void objects(const QJsonValue &v, int depth)
    {
        if (v.isObject()) {
            const QJsonObject o = v.toObject();
            // The root is left out because call() stores the whole answer itself. The counter goes
            // up even when file() skips a duplicate, so the numbers in the names can have gaps.
            if (depth > 0)
                file(QStringLiteral("objects"), QStringLiteral("%1.json").arg(m_objects++),
                     QJsonDocument(o).toJson(QJsonDocument::Compact));
            if (o.value(QLatin1String("notes")).isString())
                file(QStringLiteral("notes"), QStringLiteral("%1.txt").arg(m_notes++),
                     o.value(QLatin1String("notes")).toString().toUtf8());
            // Depth grows through arrays as well as objects, so an object inside a top-level array
            // is still written.
            for (const QJsonValue &m : o)
                objects(m, depth + 1);
        } else if (v.isArray()) {
            for (const QJsonValue &e : v.toArray())
                objects(e, depth + 1);
        }
    }

    bool ok = true;

private:
    QString m_out;
    QSet<QByteArray> m_seen;
    int m_objects = 0;
    int m_notes = 0;
};

// Returns the value of the first cookie with the service's name, without its attributes. If the
// name were c, "c=ab12; Path=/" has a prefix of 2 and its semicolon at 6, so 4 characters are
// taken: ab12. Empty when the reply sets no such cookie.
QByteArray sessionOf(const Reply &r)
{
    const QByteArray prefix = QByteArray(Service::cookieName) + '=';
    for (const QByteArray &c : r.setCookies)
        if (c.startsWith(prefix))
            return c.mid(prefix.size(), c.indexOf(';') - prefix.size());
    return {};
}

} // namespace

int Corpus::dump(const QString &dataDir, const QString &outDir)
{
    Catalogue catalogue;
    QString error;
    if (!catalogue.load(dataDir + QStringLiteral("/catalog.json"), &error)) {
        std::fprintf(stderr, "brinvale-standin: %s\n", qPrintable(error));
        return 1;
    }
    Service service(catalogue, dataDir, QStringLiteral("https://localhost:47443"));
    Writer w(outDir);
    int n = 0;
    QByteArray session;
    QString csrf;
    auto call = [&](const QString &action, Fields fields) {
        // Writes carry the csrf token and pass their fields in the second field argument; other
        // actions pass theirs in the first.
        const bool post = Service::isWrite(action);
        if (post)
            fields.insert(QStringLiteral("csrf"), csrf);
        const Reply r = service.handle(action, post, post ? Fields() : fields, post ? fields : Fields(), session);
        // A reply without the cookie or without a token leaves the previous one in use.
        if (const QByteArray s = sessionOf(r); !s.isEmpty())
            session = s;
        // A body that is not a JSON object reads as an empty one: it is still stored as an answer
        // but yields no token and no objects.
        const QJsonObject body = QJsonDocument::fromJson(r.body).object();
        const QString token = body.value("data").toObject().value("csrf").toString();
        if (!token.isEmpty())
            csrf = token;
        // The number is padded to three digits, so files sort in call order, starting with
        // 000-bootstrap.json. The &= has no short circuit, so file() still runs after an earlier
        // failure.
        w.ok &= w.file(QStringLiteral("answers"), QStringLiteral("%1-%2.json").arg(n++, 3, 10, QLatin1Char('0')).arg(action), r.body);
        w.objects(body, 0);
        return body.value("data").toObject();
    };

    // Signed out first, then as the demo user after a little history.
    call(QStringLiteral("bootstrap"), {});
    call(QStringLiteral("home"), {});
    call(QStringLiteral("login"), {{"email", "demo@brinvale.test"}, {"password", "brinvale-demo"}});
    QList<qint64> movies, series;
    for (const auto &t : catalogue.titles())
        (t.isSeries() ? series : movies).append(t.id);
    // value() gives 0 when the catalogue has too few titles, so the requests still go out, with id
    // 0, instead of reading past the list. The same holds for the picks below.
    for (qint64 id : {movies.value(0), series.value(0)}) {
        const QString sid = QString::number(id);
        call(QStringLiteral("watchlist"), {{"id", sid}});
        call(QStringLiteral("like"), {{"id", sid}});
        call(QStringLiteral("progress"), {{"id", sid}, {"position", "600"}, {"duration", "3000"}});
    }
    call(QStringLiteral("mark_watched"), {{"id", QString::number(movies.value(1))}});
    for (const QString &a : {"bootstrap", "home", "filters", "library", "spotlight"})
        call(a, {});
    call(QStringLiteral("spotlight"), {{"page", "2"}});
    call(QStringLiteral("filters"), {{"type", "series"}});
    for (const QString &type : {"all", "movie", "series"})
        call(QStringLiteral("catalog"), {{"type", type}, {"sort", "rating"}});
    call(QStringLiteral("catalog"), {{"q", "the"}, {"page", "2"}});
    for (qint64 id : {movies.value(0), movies.value(2), series.value(0), series.value(1)}) {
        const QString sid = QString::number(id);
        for (const QString &a : {"title", "trailer", "people", "episodes", "sources"})
            call(a, {{"id", sid}});
    }
    for (const QString &installed : {"0", "330", "100000"})
        call(QStringLiteral("app_release"), {{"platform", "linux"}, {"installed", installed}});
    // A few refusals, for the error envelope.
    call(QStringLiteral("title"), {{"id", "0"}});
    call(QStringLiteral("catalog"), {{"page", "-1"}});
    call(QStringLiteral("nothing"), {});
    // Release notes as the data file has them (every release, not only the offered one).
    QFile release(dataDir + QStringLiteral("/release.json"));
    // The release file is optional here: if it cannot be opened, its notes are left out and the
    // run still succeeds.
    if (release.open(QIODevice::ReadOnly))
        w.objects(QJsonDocument::fromJson(release.readAll()).object(), 0);
    // Tested at the end, so one failed answer file does not stop the remaining calls.
    if (!w.ok) {
        std::fprintf(stderr, "brinvale-standin: cannot write to %s\n", qPrintable(outDir));
        return 1;
    }
    std::printf("seeds written to %s\n", qPrintable(outDir));
    return 0;
}
