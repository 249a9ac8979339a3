// brinvale-standin: the streaming service for local runs and tests, over HTTPS on loopback.
#include "Catalogue.h"
#include "Control.h"
#include "Corpus.h"
#include "Images.h"
#include "Pages.h"
#include "Service.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QUrl>
#include <httplib.h>

#include <csignal>
#include <cstdio>
#include <optional>
#include <pthread.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// The command line after parsing. The defaults let a caller give just --cert and --key: any free
// port, the data and media folders set at build time, and no test control.
struct Options
{
    // 0 asks the system for a free port; main prints the one it got.
    int port = 0;
    int plainPort = -1;  // -1: no plain-HTTP server
    QString cert;
    QString key;
    QString data = QStringLiteral(BRINVALE_STANDIN_DATA_DIR);
    QString media = QStringLiteral(BRINVALE_STANDIN_MEDIA_DIR);
    // Turns on the request log, the scripted answers and the /__control/ routes together; without
    // it, serve passes each request straight to its normal handler.
    bool testControl = false;
    QString seedsDir;  // --dump-seeds: write fuzz seeds there and exit
};

// Fills `o` and returns false when main should print the usage. A flag that needs a value but
// comes last fails its hasValue test and ends in the final else, like an unknown flag. The value
// is taken as it stands: in "--cert --key k.pem" the certificate becomes "--key", and "k.pem" is
// then refused.
bool parseArgs(int argc, char **argv, Options *o)
{
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        const bool hasValue = i + 1 < argc;
        if (a == QLatin1String("--port") && hasValue)
            o->port = QString::fromLocal8Bit(argv[++i]).toInt();
        else if (a == QLatin1String("--plain-port") && hasValue)
            o->plainPort = QString::fromLocal8Bit(argv[++i]).toInt();
        else if (a == QLatin1String("--cert") && hasValue)
            o->cert = QString::fromLocal8Bit(argv[++i]);
        else if (a == QLatin1String("--key") && hasValue)
            o->key = QString::fromLocal8Bit(argv[++i]);
        else if (a == QLatin1String("--data") && hasValue)
            o->data = QString::fromLocal8Bit(argv[++i]);
        else if (a == QLatin1String("--media") && hasValue)
            o->media = QString::fromLocal8Bit(argv[++i]);
        else if (a == QLatin1String("--test-control"))
            o->testControl = true;
        else if (a == QLatin1String("--dump-seeds") && hasValue)
            o->seedsDir = QString::fromLocal8Bit(argv[++i]);
        else
            return false;
    }
    // Writing seeds starts no server, so the certificate, key and port checks do not apply.
    if (!o->seedsDir.isEmpty())
        return true;
    return !o->cert.isEmpty() && !o->key.isEmpty() && o->port >= 0 && o->port < 65536 && o->plainPort >= -1
        && o->plainPort < 65536;
}

// Form and query decoding: "+" is a space, then percent escapes.
Fields decodePairs(const std::string &text)
{
    Fields out;
    const QByteArray all = QByteArray::fromStdString(text);
    // Splitting before decoding keeps an escaped separator inside its value: "a=1%262&b=3" gives a
    // = "1&2" and b = "3". A repeated key keeps its last value, because insert replaces.
    for (const QByteArray &pair : all.split('&')) {
        if (pair.isEmpty())
            continue;
        // The first "=" divides the pair, so "t=a=b" gives "a=b" for t; a pair without one becomes
        // a key with an empty value.
        const qsizetype eq = pair.indexOf('=');
        QByteArray k = eq < 0 ? pair : pair.left(eq);
        QByteArray v = eq < 0 ? QByteArray() : pair.mid(eq + 1);
        // The plus signs have to go before the percent decoding, or an escaped plus would be lost:
        // "a%2Bb+c" must come out as "a+b c".
        k.replace('+', ' ');
        v.replace('+', ' ');
        out.insert(QUrl::fromPercentEncoding(k), QUrl::fromPercentEncoding(v));
    }
    return out;
}

// Reads the raw request target, because httplib's own parameters mix the query and form fields of
// a POST, while Service::handle takes them apart.
Fields queryOf(const httplib::Request &req)
{
    const auto q = req.target.find('?');
    return q == std::string::npos ? Fields() : decodePairs(req.target.substr(q + 1));
}

Fields formOf(const httplib::Request &req)
{
    // rfind at position 0 is a prefix test, so "application/x-www-form-urlencoded; charset=UTF-8"
    // passes too. Without the header the value is empty and there are no form fields.
    if (req.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) != 0)
        return {};
    return decodePairs(req.body);
}

// The value of the session cookie, or empty when there is none. The prefix includes "=", so a
// cookie whose longer name merely begins the same does not match; of two with this name the first
// wins.
QByteArray sessionCookie(const httplib::Request &req)
{
    const QByteArray header = QByteArray::fromStdString(req.get_header_value("Cookie"));
    const QByteArray prefix = QByteArray(Service::cookieName) + '=';
    for (QByteArray part : header.split(';')) {
        part = part.trimmed();
        if (part.startsWith(prefix))
            return part.mid(prefix.size());
    }
    return {};
}

QJsonObject toJson(const Fields &f)
{
    QJsonObject o;
    for (auto it = f.cbegin(); it != f.cend(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

// Passwords never reach the log, not even the test one.
QJsonObject loggedForm(Fields f)
{
    // The fields come by value, so hiding changes just this copy. An empty password stays empty,
    // which lets the log tell a blank field from a filled one.
    if (!f.value(QStringLiteral("password")).isEmpty())
        f.insert(QStringLiteral("password"), QStringLiteral("(hidden)"));
    return toJson(f);
}

// The query's action wins; the form is asked when the query has none. Both serve (for the log and
// the script lookup) and api (for the dispatch) use this, so a script queued for an action meets
// the same requests the service would treat as that action. Paths other than the API give an empty
// action.
QString actionOf(const httplib::Request &req)
{
    if (req.path != "/api/mobile.php")
        return {};
    const QString a = queryOf(req).value("action");
    return a.isEmpty() ? formOf(req).value("action") : a;
}

void sendJson(httplib::Response &res, int status, const QByteArray &body)
{
    res.status = status;
    res.set_content(body.toStdString(), "application/json");
}

// Moves the prepared body into a content provider: without a Content-Length (chunked),
// and/or one byte per `trickleMs`. Stops when the client goes away.
void sendSlowly(httplib::Response &res, bool chunked, int trickleMs)
{
    // httplib calls the provider after the handler has returned, so the body moves to shared
    // storage that the lambdas keep alive.
    auto body = std::make_shared<std::string>(std::move(res.body));
    res.body.clear();
    const std::string type = res.get_header_value("Content-Type");
    // Setting headers adds to a multimap, so an old Content-Type could go out beside the new one,
    // and an old length would contradict a chunked answer.
    res.headers.erase("Content-Type");
    res.headers.erase("Content-Length");
    auto step = [body, trickleMs](size_t offset, httplib::DataSink &sink) {
        if (offset >= body->size())
            return false;
        if (trickleMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(trickleMs));
        // Trickling sends one byte per pause, so 200 bytes at 50 ms take about 10 seconds.
        // Otherwise 40000 bytes leave as 16384, 16384 and 7232.
        const size_t n = trickleMs > 0 ? 1 : std::min<size_t>(body->size() - offset, 16384);
        return sink.is_writable() && sink.write(body->data() + offset, n);
    };
    if (chunked) {
        res.set_chunked_content_provider(type, [body, step](size_t offset, httplib::DataSink &sink) {
            // httplib knows no length here, so the end must be announced with done(); step's false
            // would count as a broken transfer.
            if (offset >= body->size()) {
                sink.done();
                return true;
            }
            return step(offset, sink);
        });
    } else {
        // With the length given, httplib stops asking once it has all the bytes, so no done() is
        // needed.
        res.set_content_provider(body->size(), type,
                                 [step](size_t offset, size_t, httplib::DataSink &sink) {
                                     return step(offset, sink);
                                 });
    }
}

} // namespace

// The order matters: signals are blocked before threads start, the port is bound before the base
// address is built, and routes are registered before listening. A bad command line returns 2; an
// unusable catalogue, certificate, key or port returns 1.
int main(int argc, char **argv)
{
    Options opt;
    if (!parseArgs(argc, argv, &opt)) {
        std::fprintf(stderr, "usage: brinvale-standin --cert FILE --key FILE [--port N] [--data DIR]"
                             " [--media DIR] [--test-control] [--plain-port N]\n       brinvale-standin --dump-seeds DIR [--data DIR]\n");
        return 2;
    }
    if (!opt.seedsDir.isEmpty())
        return Corpus::dump(opt.data, opt.seedsDir);

    // Signals are taken by one thread with sigwait, so block them before any thread starts.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // A write to a connection the client has closed then fails with an error instead of ending the
    // process.
    std::signal(SIGPIPE, SIG_IGN);

    // Service keeps a reference to the catalogue and the Images lambda another, so it is declared
    // before both and filled before either is made.
    Catalogue catalogue;
    QString error;
    if (!catalogue.load(opt.data + QStringLiteral("/catalog.json"), &error)) {
        std::fprintf(stderr, "brinvale-standin: %s\n", qPrintable(error));
        return 1;
    }

    httplib::SSLServer server(QFile::encodeName(opt.cert).constData(), QFile::encodeName(opt.key).constData());
    if (!server.is_valid()) {
        std::fprintf(stderr, "brinvale-standin: cannot load the certificate or key\n");
        return 1;
    }
    // Keep-alive connections hold a worker each; the client and image loads open several.
    server.new_task_queue = [] { return new httplib::ThreadPool(32); };

    // Binding is kept apart from serving because the base address below needs the real port, which
    // for 0 is known only after the bind.
    int port = opt.port;
    if (port == 0)
        port = server.bind_to_any_port("127.0.0.1");
    else if (!server.bind_to_port("127.0.0.1", port))
        port = -1;
    // bind_to_any_port gives -1 on failure and a failed fixed bind is mapped to the same value, so
    // one test covers both.
    if (port <= 0) {
        std::fprintf(stderr, "brinvale-standin: cannot listen on 127.0.0.1:%d\n", opt.port);
        return 1;
    }
    const QString base = QStringLiteral("https://localhost:%1").arg(port);

    Service service(catalogue, opt.data, base);
    Control control;
    Images images([&catalogue](const QString &kind, qint64 id) {
        return kind == QLatin1String("person") ? catalogue.hasPerson(int(id)) : catalogue.title(id) != nullptr;
    });
    const QString mediaDir = opt.media;

    // Every route but the test control goes through here: the request is logged, and a
    // scripted answer, when one is queued, replaces or adjusts the normal one.
    using Handler = std::function<void(const httplib::Request &, httplib::Response &)>;
    // `normal` is captured by copy because the parameter ends with this call; the rest are
    // references to main's locals.
    auto serve = [&](Handler normal) {
        return [&, normal](const httplib::Request &req, httplib::Response &res) {
            if (!opt.testControl)
                return normal(req, res);
            const QString action = actionOf(req);
            control.log(QJsonObject{
                {"scheme", req.ssl ? "https" : "http"},
                {"method", QString::fromStdString(req.method)},
                {"path", QString::fromStdString(req.path)},
                {"action", action},
                {"query", toJson(queryOf(req))},
                {"form", loggedForm(formOf(req))},
                {"headers", QJsonObject{{"user-agent", QString::fromStdString(req.get_header_value("User-Agent"))},
                                        {"accept", QString::fromStdString(req.get_header_value("Accept"))},
                                        {"cookie", QString::fromStdString(req.get_header_value("Cookie"))},
                                        {"content-type", QString::fromStdString(req.get_header_value("Content-Type"))}}}});
            // API requests are looked up by action, others by path: "like" for action=like,
            // "/media/a.mp4" for a clip. Logging comes first, so dropped and scripted requests are
            // in the log too.
            const std::optional<Script> script =
                control.take(action.isEmpty() ? QString::fromStdString(req.path) : action);
            if (!script)
                return normal(req, res);
            if (script->delayMs > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(script->delayMs));
            if (script->drop) {
                // Cut the connection under the TLS layer: the client gets no answer at all.
                if (req.ssl)
                    ::shutdown(SSL_get_fd(req.ssl), SHUT_RDWR);
                res.status = 500;
                return;
            }
            // A scripted body replaces the handler, so the service does not run and its state
            // stays as it was. Text that parses as JSON is labelled so; anything else, such as an
            // HTML error page, goes out as text/html.
            if (script->body) {
                QJsonParseError pe;
                QJsonDocument::fromJson(*script->body, &pe);
                res.status = script->status > 0 ? script->status : 200;
                res.set_content(script->body->toStdString(),
                                pe.error == QJsonParseError::NoError ? "application/json" : "text/html");
            } else {
                // Without a scripted body the normal handler runs in full, so a write it makes
                // stands even when the script then changes the status to, say, 500.
                normal(req, res);
                if (script->status > 0)
                    res.status = script->status;
            }
            for (const auto &[name, value] : script->headers) {
                // set_header adds a value, so the old one is erased first to make the script's
                // replace it.
                res.headers.erase(name.toStdString());
                res.set_header(name.toStdString(), value.toStdString());
            }
            // This comes last because sendSlowly takes the finished body and its Content-Type,
            // scripted or not, out of the response.
            if (script->chunked || script->trickleMs > 0)
                sendSlowly(res, script->chunked, script->trickleMs);
        };
    };

    auto api = [&](const httplib::Request &req, httplib::Response &res) {
        const Reply r = service.handle(actionOf(req), req.method == "POST", queryOf(req), formOf(req),
                                       sessionCookie(req));
        // The headers are a multimap, so each cookie goes out as its own Set-Cookie line.
        for (const QByteArray &c : r.setCookies)
            res.headers.emplace("Set-Cookie", c.toStdString());
        res.set_header("Cache-Control", "no-store");
        res.status = r.status;
        res.set_content(r.body.toStdString(), r.contentType.constData());
    };
    server.Get("/api/mobile.php", serve(api));
    server.Post("/api/mobile.php", serve(api));

    server.Get("/img/(.*)", serve([&](const httplib::Request &req, httplib::Response &res) {
        const Images::Result r = images.get(QString::fromStdString(req.matches[1]));
        if (!r.found) {
            res.status = 404;
            res.set_content("not found", "text/plain");
            return;
        }
        // One day, in seconds. The 404 above returns before this and carries no cache time.
        res.set_header("Cache-Control", "public, max-age=86400");
        res.set_content(r.bytes.toStdString(), r.contentType.constData());
    }));

    // An empty body stands for "no such page" and becomes the 404 page here, so the routes below
    // can pass on a page or nothing without checking.
    auto html = [](httplib::Response &res, const QByteArray &body) {
        if (body.isEmpty()) {
            res.status = 404;
            res.set_content("<!doctype html><title>Not found</title><p>Not found</p>", "text/html");
            return;
        }
        res.set_content(body.toStdString(), "text/html; charset=utf-8");
    };
    server.Get("/web/apps.php", serve([&](const httplib::Request &, httplib::Response &res) { html(res, Pages::apps()); }));
    server.Get("/web/title.php", serve([&](const httplib::Request &req, httplib::Response &res) {
        // A number out of range names no title: the not-found page.
        const auto id = numberField(queryOf(req), "id", 1, Bounds::maxId);
        html(res, id ? Pages::title(catalogue, *id) : QByteArray());
    }));
    server.Get("/web/trailer_embed.php", serve([&](const httplib::Request &req, httplib::Response &res) {
        const Fields q = queryOf(req);
        html(res, Pages::trailer(q.value("key"), q.value("bg") == QLatin1String("1")));
    }));
    // The trailer page's clip, made at build time (never kept in the sources).
    server.Get("/web/trailer.webm", serve([&](const httplib::Request &, httplib::Response &res) {
        QFile f(QStringLiteral(BRINVALE_STANDIN_TRAILER_CLIP));
        if (!f.open(QIODevice::ReadOnly)) {
            res.status = 404;
            res.set_content("not found", "text/plain");
            return;
        }
        res.set_content(f.readAll().toStdString(), "video/webm");
    }));
    // Where the trailer page reports each command it ran; the request log is the record.
    server.Get("/web/trailer_log.php", serve([&](const httplib::Request &, httplib::Response &res) {
        res.status = 204;
    }));
    server.Get("/web/embed.php", serve([&](const httplib::Request &req, httplib::Response &res) {
        const Fields q = queryOf(req);
        const auto id = numberField(q, "id", 1, Bounds::maxId);
        // The lower bound is 0, so "episode=0" and no episode at all arrive alike; an id written
        // as 0 is refused.
        const auto episode = numberField(q, "episode", 0, Bounds::maxId);
        html(res, id && episode ? Pages::embed(catalogue, *id, *episode, mediaDir) : QByteArray());
    }));
    // Media files by plain name only (no folders, no "..); the server answers Range requests.
    auto media = [&](const httplib::Request &req, httplib::Response &res) {
        // The name is not checked here. The patterns of the two routes that use this handler do
        // that, and a further route needs the same pattern.
        QFile f(mediaDir + QLatin1Char('/') + QString::fromStdString(req.matches[1]));
        if (!f.open(QIODevice::ReadOnly)) {
            res.status = 404;
            res.set_content("not found", "text/plain");
            return;
        }
        const QString name = f.fileName();
        const char *type = name.endsWith(".mp4") ? "video/mp4"
                         : name.endsWith(".webm") ? "video/webm"
                         : name.endsWith(".m3u8") ? "application/vnd.apple.mpegurl"
                         : name.endsWith(".ts") ? "video/mp2t" : "application/octet-stream";
        // The whole file is handed over, and httplib cuts a requested range out of it.
        res.set_content(f.readAll().toStdString(), type);
    };
    server.Get("/media/([A-Za-z0-9_][A-Za-z0-9._-]*)", serve(media));

    // These routes bypass serve, so they are not logged and cannot use up a scripted answer.
    if (opt.testControl) {
        auto jsonBody = [](const httplib::Request &req) {
            // A body that is not a JSON object comes out as an empty object.
            return QJsonDocument::fromJson(QByteArray::fromStdString(req.body)).object();
        };
        server.Post("/__control/script", [&](const httplib::Request &req, httplib::Response &res) {
            const QString refused = control.addScript(jsonBody(req));
            if (refused.isEmpty())
                sendJson(res, 200, R"({"ok":true})");
            else
                sendJson(res, 400, QJsonDocument(QJsonObject{{"ok", false}, {"error", refused}})
                                       .toJson(QJsonDocument::Compact));
        });
        server.Post("/__control/reset", [&](const httplib::Request &, httplib::Response &res) {
            control.reset();
            service.reset();
            sendJson(res, 200, R"({"ok":true})");
        });
        server.Get("/__control/log", [&](const httplib::Request &, httplib::Response &res) {
            sendJson(res, 200, QJsonDocument(control.log()).toJson(QJsonDocument::Compact));
        });
        server.Post("/__control/config", [&](const httplib::Request &req, httplib::Response &res) {
            const QJsonObject o = jsonBody(req);
            // Only the keys present change anything, so a test can set one and leave the other
            // alone.
            if (o.contains("registration"))
                service.setRegistration(o.value("registration").toBool());
            if (o.contains("top10_source"))
                service.setTop10Source(o.value("top10_source").toString());
            sendJson(res, 200, R"({"ok":true})");
        });
    }

    // Anything else: 404, but still logged and scriptable.
    auto notFound = [](const httplib::Request &, httplib::Response &res) {
        res.status = 404;
        res.set_content("not found", "text/plain");
    };
    // httplib tries routes in the order they were registered, so these stand after the specific
    // ones. The lookahead leaves out /__control/: a request there that no control route takes gets
    // httplib's own 404 and no log entry.
    server.Get("/(?!__control/).*", serve(notFound));
    server.Post("/(?!__control/).*", serve(notFound));

    // The same media over plain HTTP on a second port, logged and scriptable like the rest:
    // what a client must never fetch (a redirect's or a playlist's plain address).
    std::optional<httplib::Server> plain;
    std::thread plainThread;
    if (opt.plainPort >= 0) {
        // httplib::Server cannot be copied or moved, so the optional builds it in place.
        plain.emplace();
        plain->new_task_queue = [] { return new httplib::ThreadPool(4); };
        // req.ssl is null on this server, so serve logs the scheme as "http".
        plain->Get("/media/([A-Za-z0-9_][A-Za-z0-9._-]*)", serve(media));
        plain->Get(".*", serve(notFound));
        const int p = opt.plainPort == 0 ? plain->bind_to_any_port("127.0.0.1")
                                         : (plain->bind_to_port("127.0.0.1", opt.plainPort) ? opt.plainPort : -1);
        if (p <= 0) {
            std::fprintf(stderr, "brinvale-standin: cannot listen on 127.0.0.1:%d\n", opt.plainPort);
            return 1;
        }
        std::printf("plain http on %d\n", p);
        plainThread = std::thread([&plain] { plain->listen_after_bind(); });
        plainThread.detach();
    }

    // sigwait needs the signals blocked in every thread, which holds because threads inherit the
    // mask set at the start of main. An ordinary thread may also call stop() and fflush, which a
    // signal handler may not.
    std::thread signalThread([&server, &stopSignals] {
        int sig = 0;
        sigwait(&stopSignals, &sig);
        server.stop();
        // stop() waits for keep-alive clients to go; do not let one hold the exit.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        // _exit flushes no stdio buffers, so stdout is flushed by hand.
        std::fflush(stdout);
        _exit(0);
    });
    signalThread.detach();

    // Printed once the port is bound, so a parent process that asked for port 0 can read it here.
    // A piped stdout is buffered; the flush also carries the plain port's line.
    std::printf("listening on %d\n", port);
    std::fflush(stdout);
    server.listen_after_bind();
    return 0;
}
