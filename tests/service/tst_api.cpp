// The service exchange against the stand-in service over real TLS: request building, the
// answer envelope and its effects, retries, transfer failures, cookies kept across client
// restarts in the secret store, and certificate checking.
#include "ApiTestSupport.h"
#include "BuildConfig.h"
#include "StandinFixture.h"

#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QNetworkCookie>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

// The plugin is linked statically, so nothing would pull it in unless it is named here. Without
// this line the `import Brinvale` in qmlSingletonIsTheSharedClient would find no module.
Q_IMPORT_QML_PLUGIN(BrinvalePlugin)

namespace {

// The expected text when no usable reply arrived at all, checked together with status 0. A reply
// that arrives but cannot be read gets a different message with its HTTP status, see
// envelope_data.
const QString kCantReach = QStringLiteral("Can’t reach Brinvale. Check your internet connection.");

// Searches the log backwards, so after a retry it returns the second attempt. With no match it
// returns an empty object, and chained value() lookups then give empty values that fail a
// comparison instead of crashing.
QJsonObject lastEntry(StandinFixture &s, const QString &action)
{
    const QJsonArray log = s.log();
    // The iterator is moved before it is read, because end() itself must not be dereferenced; an
    // empty log never enters the loop.
    for (auto it = log.end(); it != log.begin();) {
        const QJsonObject o = (--it)->toObject();
        if (o.value("action").toString() == action)
            return o;
    }
    return {};
}

// Keeps log order and duplicates, so one comparison shows the order of requests, any repeated
// attempt and the absence of unexpected ones.
QStringList actions(StandinFixture &s)
{
    QStringList out;
    for (const auto &e : s.log())
        out << e.toObject().value("action").toString();
    return out;
}

// The stored cookie list of this program, read straight from the secret store.
std::optional<QByteArray> storedCookies()
{
    // The job deletes itself after finishing, so the pointer must not be used once the loop has
    // ended.
    auto *job = new QKeychain::ReadPasswordJob(QCoreApplication::applicationName());
    job->setAutoDelete(true);
    job->setKey(QStringLiteral("tsr.cookies"));
    // Stays empty both when the job reports an error, such as a missing entry, and when no answer
    // comes before the timer ends the loop. Callers cannot tell these cases apart.
    std::optional<QByteArray> out;
    QEventLoop loop;
    // The loop is the context object of the connection. If the timer wins, leaving the function
    // destroys the loop and disconnects the handler, so a late answer cannot write to the dead
    // local variables.
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job *j) {
        if (j->error() == QKeychain::NoError)
            out = job->textData().toUtf8();
        loop.quit();
    });
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    job->start();
    loop.exec();
    return out;
}

// Puts a chosen list into the store ahead of creating a client, which reads it at launch. A
// timeout counts as failure because ok starts out false; callers then skip their test.
bool storeCookies(const QByteArray &text)
{
    auto *job = new QKeychain::WritePasswordJob(QCoreApplication::applicationName());
    job->setAutoDelete(true);
    job->setKey(QStringLiteral("tsr.cookies"));
    job->setTextData(QString::fromUtf8(text));
    bool ok = false;
    QEventLoop loop;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job *j) {
        ok = j->error() == QKeychain::NoError;
        loop.quit();
    });
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    job->start();
    loop.exec();
    return ok;
}

// A cookie as the jar holds it (a host-only cookie of the stand-in's host).
QString rawCookie(const char *name, const char *value, const QDateTime &expires, bool secure = false)
{
    QNetworkCookie c(name, value);
    // There is no leading dot, which is what makes the cookie host-only. A domain of ".localhost"
    // would be a different kind of cookie.
    c.setDomain(QStringLiteral("localhost"));
    c.setPath(QStringLiteral("/"));
    c.setExpirationDate(expires);
    c.setSecure(secure);
    return QString::fromLatin1(c.toRawForm());
}

// The data text is pasted in unescaped, so it must already be valid JSON: okBody("{}") gives
// {"ok":true,"data":{}}.
QByteArray okBody(const char *data) { return QByteArray(R"({"ok":true,"data":)") + data + "}"; }

} // namespace

class TestApi : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    StandinFixture m_standin;
    bool m_live = false;

    // A slow restore gives a warning and still returns the client. QVERIFY cannot be used here,
    // since it leaves the function with a plain return and this one must return a value.
    std::unique_ptr<Api> client()
    {
        auto api = std::make_unique<Api>(m_standin.host());
        // Restoring cookies is part of a launch; let it end so each test starts from it.
        if (!QTest::qWaitFor([&] { return api->cookiesRestored(); }, 8000))
            qWarning("cookie restore did not finish");
        return api;
    }
    void requireLive()
    {
        if (!m_live)
            QSKIP("the stand-in service did not start");
    }
    // A client that holds a token and a signed-in user, from a scripted bootstrap answer.
    std::unique_ptr<Api> signedInClient()
    {
        auto api = client();
        // The later checks rely on these values: token "t1", the user with id 7, and open
        // registration. As the client now holds a token, its next call goes out without a
        // bootstrap in front of it.
        m_standin.script("bootstrap",
                         {{"body", QString::fromUtf8(okBody(
                                       R"({"csrf":"t1","user":{"id":7,"name":"Ada","email":"ada@example.com"},"registration":true})"))}});
        const Outcome out = finish(api->bootstrap());
        if (!out.ok())
            qWarning() << "bootstrap failed:" << out.message();
        return api;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        m_live = startIsolated(m_home, m_standin);
        forgetStoredCookies();
    }

    // Qt Test calls this before each data row too. Several tests compare the whole log from its
    // start, and some script more dropped answers than they use up, so nothing may carry over.
    // Stored cookies must go because the next client would restore them.
    void init()
    {
        forgetStoredCookies();
        if (m_live)
            QVERIFY(m_standin.reset());
    }

    // ---- building -----------------------------------------------------------------------

    void encoding_data()
    {
        // The rule behind these rows is that ASCII letters and digits pass unchanged and the other
        // bytes of the UTF-8 text become a percent sign and two uppercase hex digits.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("encoded");
        QTest::newRow("letters and digits") << "azAZ09" << "azAZ09";
        QTest::newRow("underscore") << "mark_watched" << "mark%5Fwatched";
        QTest::newRow("space") << "a b" << "a%20b";
        // Common percent-encoding leaves these four marks alone, and so does
        // QUrl::toPercentEncoding by default. Here they are escaped as well, so that function is
        // no drop-in replacement for Api::encode().
        QTest::newRow("unreserved marks") << "-._~" << "%2D%2E%5F%7E";
        QTest::newRow("form specials") << "+&=%?#/" << "%2B%26%3D%25%3F%23%2F";
        QTest::newRow("e acute") << "é" << "%C3%A9";
        QTest::newRow("CJK") << "日" << "%E6%97%A5";
        // In a QString this character is two surrogate code units. They must be encoded together
        // into the four bytes F0 9F 98 80; treating each unit alone would give something else.
        QTest::newRow("outside the BMP") << "😀" << "%F0%9F%98%80";
        // Checks both ends of the control range, and that a small value keeps its leading zero:
        // the newline becomes %0A, not %A.
        QTest::newRow("control") << QString(QChar(0x7F)) + "\n" << "%7F%0A";
        QTest::newRow("empty") << "" << "";
    }
    void encoding()
    {
        QFETCH(QString, text);
        QFETCH(QString, encoded);
        QCOMPARE(Api::encode(text), encoded);
    }

    // Pairs come out in key order whatever order they were given in: "b c" is listed first but
    // follows "a". Keys are encoded like values, and an empty value keeps its equals sign.
    // formBody() returns separate pairs, while queryString() puts an ampersand before each one so
    // that the result can follow an existing parameter.
    void formAndQuery()
    {
        const Fields fields{{"b c", "x&y"}, {"a", "1"}, {"é", ""}};
        QCOMPARE(Api::formBody(fields), (QStringList{"a=1", "b%20c=x%26y", "%C3%A9="}));
        QCOMPARE(Api::formBody({}), QStringList());
        QCOMPARE(Api::queryPair("page", "2 of 3"), QStringLiteral("&page=2%20of%203"));
        QCOMPARE(Api::queryString(fields), QStringLiteral("&a=1&b%20c=x%26y&%C3%A9="));
        QCOMPARE(Api::queryString({}), QString());
    }

    // No event loop runs between construction and these checks, so they show the state before any
    // answer has been handled. Registration counts as open until an answer says otherwise.
    void startState()
    {
        Api api(QStringLiteral("localhost:1"));
        QCOMPARE(api.host(), QStringLiteral("localhost:1"));
        QVERIFY(!api.signedIn());
        QVERIFY(!api.user());
        QVERIFY(api.registrationOpen());
        QVERIFY(api.csrf().isEmpty());
        QVERIFY(api.userName().isEmpty());
        QVERIFY(api.userObject().isEmpty());
        QCOMPARE(Api::shared(), Api::shared());
        QCOMPARE(Api::shared()->host(), QString::fromUtf8(BuildConfig::serviceHost));
    }

    void qmlSingletonIsTheSharedClient()
    {
        {
            // The inner block destroys the QML object and then its engine before the last check of
            // the test. Had the engine owned the shared client, that check would use a deleted
            // object.
            QQmlEngine engine;
            // The module's files are compiled into the program's resources, and this is the folder
            // in which the engine has to look for them.
            engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
            QQmlComponent component(&engine);
            component.setData("import QtQml\nimport Brinvale\nQtObject {"
                              " property var api: Api; property bool signedIn: Api.signedIn;"
                              " property bool registrationOpen: Api.registrationOpen;"
                              " property string userName: Api.userName }",
                              QUrl());
            std::unique_ptr<QObject> object(component.create());
            QVERIFY2(object, qPrintable(component.errorString()));
            // Comparing pointers proves that QML sees the very same object as C++ code, not a
            // second client with equal values.
            QCOMPARE(object->property("api").value<QObject *>(), Api::shared());
            QCOMPARE(object->property("signedIn").toBool(), false);
            QCOMPARE(object->property("registrationOpen").toBool(), true);
        }
        // The engine does not own the shared client.
        QCOMPARE(Api::shared()->host(), QString::fromUtf8(BuildConfig::serviceHost));
    }

    // ---- against the stand-in -----------------------------------------------------------

    void getAddressAndHeaders()
    {
        requireLive();
        auto api = client();
        const Outcome out = finish(api->get("library", {{"page", "2"}, {"q", "a b+c&d=é%"}}));
        // Nobody is signed in, so a 401 is acceptable; the test is about the request that was
        // sent, not its answer.
        QVERIFY2(out.ok() || out.status() == 401, qPrintable(out.message()));
        // The client held no token, so get() fetched one through a bootstrap before sending the
        // request itself.
        QCOMPARE(actions(m_standin), (QStringList{"bootstrap", "library"}));
        const QJsonObject e = lastEntry(m_standin, "library");
        QCOMPARE(e.value("method").toString(), QStringLiteral("GET"));
        QCOMPARE(e.value("path").toString(), QStringLiteral("/api/mobile.php"));
        // The log holds decoded values. Getting q back whole shows that its plus sign did not turn
        // into a space, and that its ampersand and equals sign did not split it into further
        // parameters.
        QCOMPARE(e.value("query").toObject(),
                 (QJsonObject{{"action", "library"}, {"page", "2"}, {"q", "a b+c&d=é%"}}));
        QVERIFY(e.value("form").toObject().isEmpty());
        const QJsonObject h = e.value("headers").toObject();
        QCOMPARE(h.value("user-agent").toString(), QStringLiteral("TessaronMac/") + BuildConfig::appVersion);
        QCOMPARE(h.value("accept").toString(), QStringLiteral("application/json"));
        // The bootstrap's session cookie goes back with the next request.
        QVERIFY(h.value("cookie").toString().contains("brinvale_session="));
    }

    // Comparing whole objects also proves that nothing extra is sent: the address carries the
    // action alone, while the form carries the action again, the token and the caller's own
    // fields.
    void postBody()
    {
        requireLive();
        auto api = client();
        QVERIFY(finish(api->bootstrap()).ok());
        const QString token = api->csrf();
        QVERIFY(!token.isEmpty());
        // Caller entries named action and csrf are replaced by the client's.
        (void)finish(api->post("like", {{"action", "evil"}, {"csrf", "forged"}, {"id", "5"},
                                        {"note", "a b+c&d=é%"}}));
        const QJsonObject e = lastEntry(m_standin, "like");
        QCOMPARE(e.value("method").toString(), QStringLiteral("POST"));
        QCOMPARE(e.value("query").toObject(), (QJsonObject{{"action", "like"}}));
        QCOMPARE(e.value("form").toObject(),
                 (QJsonObject{{"action", "like"}, {"csrf", token}, {"id", "5"}, {"note", "a b+c&d=é%"}}));
        QCOMPARE(e.value("headers").toObject().value("content-type").toString(),
                 QStringLiteral("application/x-www-form-urlencoded"));
    }

    // request() is called directly with its write flag set, and it sends what it has: the csrf
    // field is still present but empty. post() differs, as it fetches a token first when none is
    // held.
    void postWithoutTokenOrFields()
    {
        requireLive();
        auto api = client();
        (void)finish(api->request("like", {}, true));
        QCOMPARE(lastEntry(m_standin, "like").value("form").toObject(),
                 (QJsonObject{{"action", "like"}, {"csrf", ""}}));
    }

    // With a token in hand, a second bootstrap() succeeds without sending anything. The two
    // identical reads do both reach the service, so the second is not answered from a cache.
    void bootstrapOnlyWithoutToken()
    {
        requireLive();
        auto api = client();
        QVERIFY(finish(api->bootstrap()).ok());
        QVERIFY(finish(api->bootstrap()).ok());
        QVERIFY(finish(api->get("sources", {{"id", "1"}})).ok());
        QVERIFY(finish(api->get("sources", {{"id", "1"}})).ok());
        QCOMPARE(actions(m_standin), (QStringList{"bootstrap", "sources", "sources"}));
    }

    // The body decides before the status does. A body that is not a JSON object or array is an
    // unexpected response; otherwise the ok flag says whether it is accepted, and a refusal shows
    // the service's error text or, lacking one, a general message with the status.
    void envelope_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");  // empty: accepted
        QTest::addColumn<int>("errorStatus");
        QTest::newRow("ok true") << 200 << okBody(R"({"x":1})") << QString() << 0;
        // The flag is read loosely: true, 1 and "1" all count as ok, while the text "yes" further
        // down does not.
        QTest::newRow("ok 1") << 200 << QByteArray(R"({"ok":1,"data":{"x":1}})") << QString() << 0;
        QTest::newRow("ok text 1") << 200 << QByteArray(R"({"ok":"1","data":{"x":1}})") << QString() << 0;
        // An accepted envelope outweighs the HTTP status, even an error status such as 401 or 500.
        QTest::newRow("ok true on 401") << 401 << okBody(R"({"x":1})") << QString() << 0;
        QTest::newRow("ok true on 500") << 500 << okBody(R"({"x":1})") << QString() << 0;
        QTest::newRow("ok text yes") << 200 << QByteArray(R"({"ok":"yes"})") << "Request failed (HTTP 200)." << 200;
        QTest::newRow("ok missing") << 200 << QByteArray(R"({"data":{"x":1}})") << "Request failed (HTTP 200)." << 200;
        QTest::newRow("error text") << 400 << QByteArray(R"({"ok":false,"error":"Nope."})") << "Nope." << 400;
        QTest::newRow("error empty") << 404 << QByteArray(R"({"ok":false,"error":""})") << "Request failed (HTTP 404)." << 404;
        // An array can be parsed but has no ok flag, so it is a failed request. The bare number
        // below is treated as unreadable and gets the other message.
        QTest::newRow("top-level array") << 200 << QByteArray("[1,2]") << "Request failed (HTTP 200)." << 200;
        QTest::newRow("html 500") << 500 << QByteArray("<html><body>Oops</body></html>")
                                  << "The server sent an unexpected response (HTTP 500). Please try again later." << 500;
        QTest::newRow("bare number") << 200 << QByteArray("42")
                                     << "The server sent an unexpected response (HTTP 200). Please try again later." << 200;
        QTest::newRow("truncated") << 200 << QByteArray(R"({"ok":true,"data":{)")
                                   << "The server sent an unexpected response (HTTP 200). Please try again later." << 200;
        QTest::newRow("empty body") << 502 << QByteArray("")
                                    << "The server sent an unexpected response (HTTP 502). Please try again later." << 502;
    }
    void envelope()
    {
        requireLive();
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        QFETCH(int, errorStatus);
        auto api = client();
        // Fetching the token now means that the call under test sends one request, the scripted
        // one.
        QVERIFY(finish(api->bootstrap()).ok());
        QVERIFY(m_standin.script("library", {{"status", status}, {"body", QString::fromUtf8(body)}}));
        const Outcome out = finish(api->get("library"));
        // An empty expected message marks an accepted answer, and the accepted rows all carry x =
        // 1 in their data.
        if (message.isEmpty()) {
            QVERIFY2(out.ok(), qPrintable(out.message()));
            QCOMPARE((*out.data)["x"].toInt(), 1);
        } else {
            QCOMPARE(out.message(), message);
            QCOMPARE(out.status(), errorStatus);
            // what() must give the same text in UTF-8, so that code catching a plain standard
            // exception can show it.
            QCOMPARE(QString::fromUtf8(out.error->what()), message);
        }
    }

    // The rows begin from signedInClient() and list the state expected after one more answer. An
    // absent key leaves its value alone, whereas a user key that is present without an object in
    // it signs the user out. The last column counts userChanged signals, so an answer that changes
    // nothing must be silent.
    void envelopeState_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("userName");  // empty: signed out
        QTest::addColumn<QString>("csrf");
        QTest::addColumn<bool>("registration");
        QTest::addColumn<int>("userSignals");
        QTest::newRow("user null") << 200 << okBody(R"({"user":null})") << "" << "t1" << true << 1;
        QTest::newRow("user text") << 200 << okBody(R"({"user":"x"})") << "" << "t1" << true << 1;
        QTest::newRow("user missing") << 200 << okBody(R"({"x":1})") << "Ada" << "t1" << true << 0;
        QTest::newRow("empty data") << 200 << okBody("{}") << "Ada" << "t1" << true << 0;
        QTest::newRow("no data") << 200 << QByteArray(R"({"ok":true})") << "Ada" << "t1" << true << 0;
        QTest::newRow("new user") << 200 << okBody(R"({"user":{"id":8,"name":"Bo"}})") << "Bo" << "t1" << true << 1;
        QTest::newRow("same user") << 200 << okBody(R"({"user":{"id":7,"name":"Ada","email":"ada@example.com"}})")
                                   << "Ada" << "t1" << true << 0;
        // Null is treated like an absent key here, unlike a null user. A real false or 0 closes
        // registration.
        QTest::newRow("registration null") << 200 << okBody(R"({"registration":null})") << "Ada" << "t1" << true << 0;
        QTest::newRow("registration 0") << 200 << okBody(R"({"registration":0})") << "Ada" << "t1" << false << 0;
        QTest::newRow("registration false") << 200 << okBody(R"({"registration":false})") << "Ada" << "t1" << false << 0;
        // An empty token never replaces a held one; otherwise the next write would have to fetch
        // another.
        QTest::newRow("csrf empty") << 200 << okBody(R"({"csrf":""})") << "Ada" << "t1" << true << 0;
        QTest::newRow("csrf new") << 200 << okBody(R"({"csrf":"t2"})") << "Ada" << "t2" << true << 0;
        // A refused envelope with 401 ends the session on the client: user and token are both
        // dropped. The next row has the same status but an unreadable body, and changes nothing.
        QTest::newRow("401 not ok") << 401 << QByteArray(R"({"ok":false,"error":"Please sign in."})") << "" << "" << true << 1;
        QTest::newRow("401 html") << 401 << QByteArray("<html>401</html>") << "Ada" << "t1" << true << 0;
        // A 403 drops the token but keeps the user. The token is still empty at the end, which
        // also shows that a read is not repeated after a 403: a repeat would have fetched a new
        // one.
        QTest::newRow("403 not ok") << 403 << QByteArray(R"({"ok":false})") << "Ada" << "" << true << 0;
        QTest::newRow("500 not ok") << 500 << QByteArray(R"({"ok":false,"user":null})") << "Ada" << "t1" << true << 0;
    }
    void envelopeState()
    {
        requireLive();
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, userName);
        QFETCH(QString, csrf);
        QFETCH(bool, registration);
        QFETCH(int, userSignals);
        auto api = signedInClient();
        QVERIFY(api->signedIn());
        QCOMPARE(api->csrf(), QStringLiteral("t1"));
        // The spies are attached after signing in, so the signal from signing in itself is not
        // counted.
        QSignalSpy userSpy(api.get(), &Api::userChanged);
        QSignalSpy regSpy(api.get(), &Api::registrationOpenChanged);
        QVERIFY(m_standin.script("library", {{"status", status}, {"body", QString::fromUtf8(body)}}));
        (void)finish(api->get("library"));
        QCOMPARE(api->signedIn(), !userName.isEmpty());
        QCOMPARE(api->userName(), userName);
        QCOMPARE(api->user().has_value(), !userName.isEmpty());
        QCOMPARE(api->csrf(), csrf);
        QCOMPARE(api->registrationOpen(), registration);
        QCOMPARE(userSpy.count(), userSignals);
        // Registration was open before the answer, so exactly one signal is due when it closes and
        // none when it stays open.
        QCOMPARE(regSpy.count(), registration ? 0 : 1);
    }

    // Being signed in depends on having a user object, not on what is in it. One that holds just
    // an id counts, and its missing texts read as empty.
    void derivedUserTexts()
    {
        requireLive();
        auto api = client();
        QVERIFY(m_standin.script("bootstrap", {{"body", QString::fromUtf8(okBody(R"({"csrf":"t","user":{"id":3}})"))}}));
        QVERIFY(finish(api->bootstrap()).ok());
        QVERIFY(api->signedIn());
        QCOMPARE(api->userName(), QString());
        QCOMPARE(api->userEmail(), QString());
        QCOMPARE(api->userObject().value("id").toInt(), 3);
    }

    void postRetriedOnceAfter403_data()
    {
        QTest::addColumn<bool>("secondFails");
        QTest::newRow("second 403 too") << true;
        QTest::newRow("second ok") << false;
    }
    // The first 403 drops the token, so the client bootstraps and sends the write again with a new
    // one. The two scripted answers are used in the order in which they were queued, and the
    // request sequence is the same for both rows.
    void postRetriedOnceAfter403()
    {
        requireLive();
        QFETCH(bool, secondFails);
        auto api = client();
        QVERIFY(finish(api->bootstrap()).ok());
        QVERIFY(m_standin.script("like", {{"status", 403}, {"body", R"({"ok":false,"error":"Expired."})"}}));
        if (secondFails)
            QVERIFY(m_standin.script("like", {{"status", 403}, {"body", R"({"ok":false,"error":"Still expired."})"}}));
        else
            QVERIFY(m_standin.script("like", {{"status", 200}, {"body", QString::fromUtf8(okBody(R"({"liked":true})"))}}));
        const Outcome out = finish(api->post("like", {{"id", "1"}}));
        QCOMPARE(actions(m_standin), (QStringList{"bootstrap", "like", "bootstrap", "like"}));
        if (secondFails) {
            QCOMPARE(out.message(), QStringLiteral("Still expired."));
            QCOMPARE(out.status(), 403);
            // The second 403 drops the token too, but no third attempt follows; the caller gets
            // the second answer's error.
            QVERIFY(api->csrf().isEmpty());
        } else {
            QVERIFY2(out.ok(), qPrintable(out.message()));
            QVERIFY((*out.data)["liked"].toBool());
            QVERIFY(!api->csrf().isEmpty());
        }
        // The retry carries the token fetched again after the first 403.
        QVERIFY(!lastEntry(m_standin, "like").value("form").toObject().value("csrf").toString().isEmpty());
    }

    // Without a token, post() starts with a bootstrap. When that is refused its error becomes the
    // outcome of the write, and the write itself is never sent. The single retry belongs to a 403
    // answering the write.
    void bootstrap403OfAWriteIsNotRetried()
    {
        requireLive();
        auto api = client();
        QVERIFY(m_standin.script("bootstrap", {{"status", 403}, {"body", R"({"ok":false,"error":"Go away."})"}}));
        const Outcome out = finish(api->post("like", {{"id", "1"}}));
        QCOMPARE(out.message(), QStringLiteral("Go away."));
        QCOMPARE(out.status(), 403);
        QCOMPARE(actions(m_standin), QStringList{"bootstrap"});
    }

    // A new token would not help a user who is signed out, so a 401 goes straight to the caller
    // and clears both user and token.
    void postNotRetriedAfter401()
    {
        requireLive();
        auto api = signedInClient();
        QVERIFY(m_standin.script("like", {{"status", 401}, {"body", R"({"ok":false,"error":"Please sign in to continue."})"}}));
        const Outcome out = finish(api->post("like", {{"id", "1"}}));
        QCOMPARE(out.message(), QStringLiteral("Please sign in to continue."));
        QCOMPARE(out.status(), 401);
        QCOMPARE(actions(m_standin), (QStringList{"bootstrap", "like"}));
        QVERIFY(!api->signedIn());
        QVERIFY(api->csrf().isEmpty());
    }

    void transferFailures_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("dropped") << "drop";
        QTest::newRow("whole-request limit") << "request-limit";
        QTest::newRow("idle limit") << "idle-limit";
        QTest::newRow("client destroyed") << "destroyed";
        QTest::newRow("nobody listening") << "refused";
    }
    // The failures are scripted on the bootstrap because the client holds no token, so get() has
    // to send that request first. Whatever the cause, the caller sees the same message and status
    // 0.
    void transferFailures()
    {
        requireLive();
        QFETCH(QString, how);
        std::unique_ptr<Api> api;
        if (how == "refused") {
            // This client is built directly, without waiting for its cookies to be restored, and
            // points at a port where no service is expected to listen.
            api = std::make_unique<Api>(QStringLiteral("localhost:1"));
        } else {
            api = client();
        }
        QSignalSpy userSpy(api.get(), &Api::userChanged);
        // The transport re-sends a request whose connection closed before any answer (up to
        // three times); every attempt is dropped here.
        if (how == "drop")
            QVERIFY(m_standin.script("bootstrap", {{"drop", true}, {"times", 10}}));
        if (how == "request-limit") {
            // The first argument limits the whole request and the second limits silence on the
            // connection. Each of the two rows shortens one limit to 300 ms and leaves the other
            // at 20 s, so it is clear which one ended the 1500 ms wait.
            api->setTimeouts(std::chrono::milliseconds(300), std::chrono::milliseconds(20000));
            QVERIFY(m_standin.script("bootstrap", {{"delay_ms", 1500}}));
        }
        if (how == "idle-limit") {
            api->setTimeouts(std::chrono::milliseconds(20000), std::chrono::milliseconds(300));
            QVERIFY(m_standin.script("bootstrap", {{"delay_ms", 1500}}));
        }
        if (how == "destroyed") {
            QVERIFY(m_standin.script("bootstrap", {{"delay_ms", 1500}}));
            // Destroys the client while finish() is still waiting. The outcome must be delivered
            // even so, or the caller would wait for ever. Capturing api by reference works because
            // this function does not return before finish() does.
            QTimer::singleShot(200, this, [&api] { api.reset(); });
        }
        QElapsedTimer t;
        t.start();
        const Outcome out = finish(api->get("library"));
        QCOMPARE(out.message(), kCantReach);
        QCOMPARE(out.status(), 0);
        // The bound lies below the scripted delay of 1500 ms, so passing it proves that the
        // failure came from the limit or the destruction and not from the late answer.
        QVERIFY2(t.elapsed() < 1400, qPrintable(QString::number(t.elapsed())));
        // The client is gone in the "destroyed" row, so its state can be checked in the other rows
        // only.
        if (api) {
            QVERIFY(api->csrf().isEmpty());
            QCOMPARE(userSpy.count(), 0);
        }
    }

    // Signing out is never held up by a missing connection: the call succeeds and the user is
    // dropped locally. The token stays, as no answer arrived to change it.
    void logoutWithoutConnection()
    {
        requireLive();
        auto api = signedInClient();
        QVERIFY(api->signedIn());
        QVERIFY(m_standin.script("logout", {{"drop", true}, {"times", 10}}));
        const Outcome out = finish(api->logout());
        QVERIFY(out.ok());
        QVERIFY(!api->signedIn());
        QCOMPARE(api->csrf(), QStringLiteral("t1"));
    }

    // A reply that comes with a status but whose transfer failed (a body that cannot be
    // decompressed, a body the decompression guard refuses) is a transfer failure: nothing of
    // it is taken, its cookies neither.
    void transferErrorsWithAStatus_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("broken gzip body") << QByteArray("this is not gzip at all");
        // 32 MiB of blanks in a few KB: Qt refuses to inflate it.
        QTest::newRow("decompression bomb") << qCompress(QByteArray(32 << 20, ' '), 9).mid(4);
    }
    void transferErrorsWithAStatus()
    {
        requireLive();
        QFETCH(QByteArray, body);
        auto api = signedInClient();
        // The body goes in as Base64 because its bytes are not text. The Content-Encoding header
        // makes the transport try to inflate it, and the probe cookie shows whether anything of
        // the failed reply was taken.
        QVERIFY(m_standin.script("library", {{"body_base64", QString::fromLatin1(body.toBase64())},
                                             {"headers", QJsonObject{{"Content-Encoding", "gzip"},
                                                                     {"Content-Type", "application/octet-stream"},
                                                                     {"Set-Cookie", "probe=1; Path=/; Secure"}}}}));
        QSignalSpy userSpy(api.get(), &Api::userChanged);
        const Outcome out = finish(api->get("library"));
        QCOMPARE(out.message(), kCantReach);
        QCOMPARE(out.status(), 0);
        QCOMPARE(userSpy.count(), 0);
        QCOMPARE(api->csrf(), QStringLiteral("t1"));
        // The failed answer's cookie is neither kept nor stored.
        QVERIFY(m_standin.script("library", {{"body", QString::fromUtf8(okBody("{}"))}}));
        QVERIFY(finish(api->get("library")).ok());
        QVERIFY(!lastEntry(m_standin, "library").value("headers").toObject().value("cookie").toString().contains("probe"));
        // A pending write has to finish first; reading the store any earlier could miss a probe
        // cookie that was about to be saved.
        QTRY_VERIFY_WITH_TIMEOUT(!api->cookieWritePending(), 8000);
        QVERIFY(!storedCookies().value_or(QByteArray()).contains("probe"));
    }

    // The transport must not resend a write by itself: each attempt reaches the service once,
    // and only a write's own 403 brings a second attempt.
    void writeGoesOutOncePerAttempt_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("first403");
        QTest::addColumn<int>("sent");
        QTest::newRow("progress") << "progress" << false << 1;
        QTest::newRow("register") << "register" << false << 1;
        QTest::newRow("logout") << "logout" << false << 1;
        QTest::newRow("progress after its 403") << "progress" << true << 2;
    }
    // The 403, if there is one, is queued before the drops so that it answers the first attempt.
    // The repeated write then meets a drop and must not be sent a third time, which makes two in
    // all.
    void writeGoesOutOncePerAttempt()
    {
        requireLive();
        QFETCH(QString, action);
        QFETCH(bool, first403);
        QFETCH(int, sent);
        auto api = signedInClient();
        if (first403)
            QVERIFY(m_standin.script(action, {{"status", 403}, {"body", R"({"ok":false,"error":"Session expired."})"}}));
        // Far more drops are ready than should be needed, so an unwanted resend would be dropped
        // as well and show up in the count instead of succeeding unnoticed.
        QVERIFY(m_standin.script(action, {{"drop", true}, {"times", 10}}));
        if (action == "logout") {
            // logout() reports success even though its request is dropped, so the failure message
            // is checked for the other actions alone.
            QVERIFY(finish(api->logout()).ok());
        } else {
            const Outcome out = finish(api->post(action, {{"id", "1"}, {"email", "a@b.c"}}));
            QCOMPARE(out.message(), kCantReach);
            QCOMPARE(out.status(), 0);
        }
        QCOMPARE(m_standin.count(action), sent);
        // A later write still goes out, once.
        QVERIFY(m_standin.script("like", {{"body", QString::fromUtf8(okBody("{}"))}}));
        QVERIFY(finish(api->post("like", {{"id", "1"}})).ok());
        QCOMPARE(m_standin.count("like"), 1);
    }

    // Answers over the size limit are failed transfers, whether their length is announced or
    // only seen as the bytes arrive; nothing of them is cached.
    void answerSizeLimit_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("chunked");
        QTest::addColumn<bool>("taken");
        QTest::newRow("within") << 60000 << false << true;
        QTest::newRow("within, chunked") << 60000 << true << true;
        QTest::newRow("announced length over") << 200000 << false << false;
        QTest::newRow("chunked over") << 200000 << true << false;
    }
    void answerSizeLimit()
    {
        requireLive();
        QFETCH(int, size);
        QFETCH(bool, chunked);
        QFETCH(bool, taken);
        auto api = signedInClient();
        // The limit is 65536 bytes. The rows keep clear of it on both sides: 60000 bytes must pass
        // and 200000 must fail.
        api->setMaxAnswerBytes(64 * 1024);
        QVERIFY(m_standin.script("home", {{"size", size}, {"chunked", chunked},
                                          {"headers", QJsonObject{{"Content-Type", "application/octet-stream"}}}}));
        const QString file = api->cacheURL("home", {});
        // A file left by an earlier row would make the last check meaningless, so the file may
        // exist afterwards only if this answer was cached.
        QFile::remove(file);
        const Outcome out = finish(api->get("home"));
        if (taken) {
            QVERIFY2(out.ok(), qPrintable(out.message()));
            // The 29 bytes match the length of {"ok":true,"data":{"pad":""}}, the envelope around
            // the padding. A body of 60000 bytes therefore holds 59971 characters of padding, and
            // finding them all shows that nothing was cut off.
            QCOMPARE((*out.data)["pad"].string().size() + 29, size);
        } else {
            QCOMPARE(out.message(), kCantReach);
            QCOMPARE(out.status(), 0);
        }
        QCOMPARE(QFile::exists(file), taken);
    }

    // Two clients, one after the other, play the part of a restart. Signing up gives the first a
    // session, and the second must be recognised from the stored cookie alone.
    void cookiesSurviveRestart()
    {
        requireLive();
        auto first = client();
        const Outcome reg = finish(first->post("register", {{"name", "Ada"}, {"email", "ada@example.com"},
                                                            {"password", "secret12"}}));
        QVERIFY2(reg.ok(), qPrintable(reg.message()));
        QVERIFY(first->signedIn());
        // Saving goes on after the answer has been delivered. The first client must not be
        // destroyed before it ends, or the second might find nothing to restore.
        QTRY_VERIFY_WITH_TIMEOUT(!first->cookieWritePending(), 8000);
        const bool persisted = first->secretStoreUsable();
        first.reset();

        // Nothing is ever written in the clear.
        QVERIFY(!QSettings().contains("tsr.cookies"));

        auto second = client();
        QVERIFY(finish(second->bootstrap()).ok());
        // Without a usable store the cookies live no longer than their client, so the second one
        // has to start signed out. This is accepted behaviour, and the storage checks below do not
        // apply.
        if (!persisted) {
            qWarning("no secret store answered: cookies were kept for the run only");
            QVERIFY(!second->secretStoreUsable());
            QVERIFY(!second->signedIn());
            return;
        }
        QVERIFY(second->signedIn());
        QCOMPARE(second->userName(), QStringLiteral("Ada"));

        // The session cookie was stored with an expiry 60 days ahead.
        const std::optional<QByteArray> stored = storedCookies();
        QVERIFY(stored);
        const QJsonArray list = QJsonDocument::fromJson(*stored).array();
        QCOMPARE(list.size(), 1);
        const QList<QNetworkCookie> cookies = QNetworkCookie::parseCookies(list.first().toString().toLatin1());
        QCOMPARE(cookies.size(), 1);
        const QNetworkCookie &c = cookies.first();
        QCOMPARE(c.name(), QByteArray("brinvale_session"));
        QVERIFY(c.isSecure());
        QVERIFY(c.isHttpOnly());
        QCOMPARE(c.sameSitePolicy(), QNetworkCookie::SameSite::Lax);
        const qint64 ahead = QDateTime::currentDateTimeUtc().secsTo(c.expirationDate());
        // 60 days are 60 × 86400 = 5184000 seconds; the two minutes of tolerance cover the time
        // since the cookie was set.
        QVERIFY2(qAbs(ahead - 5184000) < 120, qPrintable(QString::number(ahead)));
    }

    // The bootstrap brings a session cookie and causes one write. Three more answers within
    // moments leave nothing new worth saving, so the count must stay at one.
    void unchangedCookiesAreNotWrittenAgain()
    {
        requireLive();
        auto api = client();
        QSignalSpy writes(api.get(), &Api::cookiesWritten);
        QVERIFY(finish(api->bootstrap()).ok());
        if (!api->secretStoreUsable())
            QSKIP("no secret store answered");
        QVERIFY(writes.wait(8000));
        QCOMPARE(writes.count(), 1);
        // The signal's first argument tells whether the write succeeded.
        QVERIFY(writes.first().first().toBool());
        for (int i = 0; i < 3; ++i)
            QVERIFY(finish(api->get("sources", {{"id", "1"}})).ok());
        // A write would happen in the background, so the test gives a late one time to appear
        // before counting again.
        QTest::qWait(300);
        QCOMPARE(writes.count(), 1);
    }

    void nonJsonErrorStillSavesCookies()
    {
        requireLive();
        // A day later the session cookie's added expiry is moved on by the next answer,
        // even one that is an HTML error page.
        QDateTime clock = QDateTime::currentDateTimeUtc();
        auto api = client();
        // The client reads this variable by reference whenever it asks for the time, so moving it
        // forward later is enough. It is declared before the client and so outlives it.
        api->setClock([&clock] { return clock; });
        QSignalSpy writes(api.get(), &Api::cookiesWritten);
        QVERIFY(finish(api->bootstrap()).ok());
        if (!api->secretStoreUsable())
            QSKIP("no secret store answered");
        QVERIFY(writes.wait(8000));
        clock = clock.addSecs(25 * 3600);
        QVERIFY(m_standin.script("library", {{"status", 500}, {"body", "<html>down</html>"}}));
        const Outcome out = finish(api->get("library"));
        QCOMPARE(out.status(), 500);
        QVERIFY(writes.wait(8000));
        const QJsonArray list = QJsonDocument::fromJson(storedCookies().value_or(QByteArray())).array();
        QCOMPARE(list.size(), 1);
        const QNetworkCookie c = QNetworkCookie::parseCookies(list.first().toString().toLatin1()).value(0);
        // The comparison uses the shifted clock. Had the expiry not been renewed, it would be off
        // by the 25 hours added, 90000 seconds, far beyond the 120 allowed.
        QVERIFY(qAbs(clock.addSecs(5184000).secsTo(c.expirationDate())) < 120);
    }

    // The second column is what the first request should send. Entries that are texts are judged
    // one by one, so an unparsable or expired one is left out and the rest are kept. An entry that
    // is not a text makes the whole list unusable, even with a good cookie beside it.
    void storedListRestore_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("cookieHeader");
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const QString good = rawCookie("x", "1", now.addDays(30), true);
        const QString other = rawCookie("y", "2", now.addDays(30));
        const QString gone = rawCookie("z", "3", now.addDays(-1));
        auto list = [](const QJsonArray &a) { return QJsonDocument(a).toJson(QJsonDocument::Compact); };
        QTest::newRow("two cookies") << list({good, other}) << "x=1; y=2";
        QTest::newRow("unparsable entry skipped") << list({good, "no cookie here"}) << "x=1";
        QTest::newRow("expired entry") << list({gone, other}) << "y=2";
        QTest::newRow("entry not a text") << list({good, 5}) << "";
        QTest::newRow("not a list") << QByteArray(R"({"x":"1"})") << "";
        QTest::newRow("not JSON") << QByteArray("x=1") << "";
    }
    // The list has to be in the store before client() runs, because restoring happens at launch.
    void storedListRestore()
    {
        requireLive();
        QFETCH(QByteArray, stored);
        QFETCH(QString, cookieHeader);
        if (!storeCookies(stored))
            QSKIP("no secret store answered");
        auto api = client();
        // A list that cannot be used says nothing against the store itself, which has answered and
        // stays usable.
        QVERIFY(api->secretStoreUsable());
        (void)finish(api->get("sources", {{"id", "1"}}));
        QString sent = lastEntry(m_standin, "bootstrap").value("headers").toObject().value("cookie").toString();
        QStringList parts = sent.split("; ", Qt::SkipEmptyParts);
        // The order of cookies in the header is not part of the check, so the parts are sorted to
        // match the expected text.
        parts.sort();
        QCOMPARE(parts.join("; "), cookieHeader);
    }

    // Builds the client directly, since client() would wait for the restore and hide the very case
    // under test. The stored cookie in the first request proves that the request was held back
    // until the store had answered.
    void firstRequestWaitsForRestore()
    {
        requireLive();
        const QString w = rawCookie("w", "9", QDateTime::currentDateTimeUtc().addDays(30));
        if (!storeCookies(QJsonDocument(QJsonArray{w})
                              .toJson(QJsonDocument::Compact)))
            QSKIP("no secret store answered");
        Api api(m_standin.host());  // the request starts before the restore has answered
        QVERIFY(!api.cookiesRestored());
        QVERIFY(finish(api.bootstrap()).ok());
        QCOMPARE(lastEntry(m_standin, "bootstrap").value("headers").toObject().value("cookie").toString(),
                 QStringLiteral("w=9"));
    }

    void badCertificateRefused()
    {
        requireLive();
        QTemporaryDir certDir;
        QVERIFY(certDir.isValid());
        // The certificate names the right host and is within its dates, so its unknown issuer is
        // what should make the client refuse it. This needs the openssl program; if it cannot be
        // started, the result is not 0 and the test fails.
        const int rc = QProcess::execute(
            "openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=localhost",
                        "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1",
                        "-keyout", certDir.path() + "/key.pem", "-out", certDir.path() + "/cert.pem"});
        QCOMPARE(rc, 0);
        const QByteArray saved = qgetenv("BRINVALE_STANDIN_CERT_DIR");
        qputenv("BRINVALE_STANDIN_CERT_DIR", QFile::encodeName(certDir.path()));
        // The guard also runs when a failing check leaves the function early, so later tests do
        // not inherit the other certificate folder.
        const auto restoreEnv = qScopeGuard([&] { qputenv("BRINVALE_STANDIN_CERT_DIR", saved); });
        // It must start after the variable is set, so that it presents the new certificate instead
        // of the usual one.
        StandinFixture impostor;
        QVERIFY(impostor.start());

        Api api(impostor.host());
        const Outcome out = finish(api.bootstrap());
        QCOMPARE(out.message(), kCantReach);
        QCOMPARE(out.status(), 0);
        QVERIFY(api.csrf().isEmpty());
        QCOMPARE(impostor.log().size(), 0);  // nothing got past the handshake
        // A client of the same build still talks to the service it trusts.
        Api trusted(m_standin.host());
        QVERIFY(finish(trusted.bootstrap()).ok());
    }
};

// Runs the tests on a core application, with no display needed, while still providing the event
// processing that network calls and secret store jobs depend on.
QTEST_GUILESS_MAIN(TestApi)
#include "tst_api.moc"
