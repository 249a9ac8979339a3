#include "AccountModel.h"
#include "ApiTestSupport.h"
#include "AppModel.h"
#include "CachePaths.h"
#include "ClientFixture.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPromise>
#include <QSignalSpy>
#include <QtTest>
#include <thread>

// QObject comes first among the bases because moc requires it. ClientFixture is a private base and
// supplies m_standin, m_api and m_app, which the tests use as if they were members here.
class TestAccountModel : public QObject, ClientFixture
{
    Q_OBJECT


    std::unique_ptr<AccountModel> model()
    {
        // The model gets plain pointers to the fixture's client and app model, so it must not
        // outlive them. The two cache hooks are replaced before the model is handed out: showing
        // it then measures a ready 0.0 instead of walking a folder, and clearing deletes nothing.
        // Tests that care about the cache set their own hooks or build a model by hand.
        auto m = std::make_unique<AccountModel>();
        m->setApi(m_api.get());
        m->setAppModel(m_app.get());
        m->setCacheMeasure([] { return QtFuture::makeReadyFuture(0.0); });
        m->setCacheClear([] {});
        return m;
    }

    // The form fields of the last request of an action, as the stand-in logged them.
    QJsonObject lastForm(const QString &action)
    {
        QJsonObject form;
        // The loop runs to the end of the log on purpose: each match overwrites the one before, so
        // the latest request wins. With no match the result is an empty object, whose fields read
        // as empty strings.
        for (const auto &v : m_standin.log())
            if (v.toObject().value("action").toString() == action)
                form = v.toObject().value("form").toObject();
        return form;
    }

private slots:
    // A failure here ends the run before any test, since nothing below works without the service.
    void initTestCase() { QVERIFY(startStandin()); }

    // The tests compare absolute request counts, such as 0 or 2 logins, so they rely on each test
    // starting with a log that holds no logins.
    void init() { QVERIFY(newClient()); }

    void cleanup() { dropClient(); }

    void validate_data()
    {
        // The values streamed into each row must follow the order of these columns. An empty
        // message means that the input is accepted.
        QTest::addColumn<bool>("reg");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        const QString nameMsg = QStringLiteral("Enter your name.");
        const QString emailMsg = QStringLiteral("Enter a valid email address.");
        const QString lengthMsg = QStringLiteral("Use a password of at least 6 characters.");
        const QString passwordMsg = QStringLiteral("Enter your password.");
        // Each of these emoji takes two UTF-16 units, so the string has a size() of 12 but must
        // count as 6 characters.
        const QString emoji6 = QString::fromUtf8("😀😀😀😀😀😀");
        // Each family is three emoji held together by two joiners: 5 code points or 8 UTF-16
        // units. The five make 25 code points and a size() of 40, yet must count as 5, so only
        // counting what a reader sees as one character gives the right result.
        const QString family5 = QString::fromUtf8("👨‍👩‍👧👨‍👩‍👧👨‍👩‍👧👨‍👩‍👧👨‍👩‍👧");

        QTest::newRow("sign in: no at sign") << false << QStringLiteral("") << QStringLiteral("demo.example") << QStringLiteral("x") << emailMsg;
        QTest::newRow("sign in: no password") << false << QStringLiteral("") << QStringLiteral("a@b") << QStringLiteral("") << passwordMsg;
        // The minimum of 6 characters applies to new passwords only; signing in needs just a
        // password that is not empty.
        QTest::newRow("sign in: one character is enough") << false << QStringLiteral("") << QStringLiteral("a@b") << QStringLiteral("x") << QStringLiteral("");
        QTest::newRow("sign in: the name plays no part") << false << QStringLiteral("   ") << QStringLiteral("a@b") << QStringLiteral("x") << QStringLiteral("");
        QTest::newRow("sign in: blanks around the address are trimmed first")
            << false << QStringLiteral("") << QStringLiteral("\t a@b \t") << QStringLiteral("pw") << QStringLiteral("");
        QTest::newRow("sign in: only the at sign is checked") << false << QStringLiteral("") << QStringLiteral("@") << QStringLiteral("pw") << QStringLiteral("");
        // All three fields are wrong here, which fixes the order of the checks: name, then
        // address, then password.
        QTest::newRow("create: blank name wins over a bad address") << true << QStringLiteral("   ") << QStringLiteral("nope") << QStringLiteral("") << nameMsg;
        // A no-break space and an em space count as blank just as a tab does. The next row sets
        // the limit: a line break does not.
        QTest::newRow("create: name of tabs and no-break spaces")
            << true << QString::fromUtf8("\t\u00a0\u2003") << QStringLiteral("a@b") << QStringLiteral("secret") << nameMsg;
        QTest::newRow("create: a name made of a line break is not blank")
            << true << QStringLiteral("\n") << QStringLiteral("a@b") << QStringLiteral("secret") << QStringLiteral("");
        QTest::newRow("create: bad address before the password") << true << QStringLiteral("Ann") << QStringLiteral("ann") << QStringLiteral("") << emailMsg;
        QTest::newRow("create: empty password") << true << QStringLiteral("Ann") << QStringLiteral("a@b") << QStringLiteral("") << lengthMsg;
        QTest::newRow("create: 5 characters") << true << QStringLiteral("Ann") << QStringLiteral("a@b") << QStringLiteral("12345") << lengthMsg;
        QTest::newRow("create: 6 characters") << true << QStringLiteral("Ann") << QStringLiteral("a@b") << QStringLiteral("123456") << QStringLiteral("");
        QTest::newRow("create: 72 characters") << true << QStringLiteral("Ann") << QStringLiteral("a@b") << QString(72, 'x') << QStringLiteral("");
        // The upper limit is 72 characters, and a password above it gets the same message as one
        // that is too short.
        QTest::newRow("create: 73 characters") << true << QStringLiteral("Ann") << QStringLiteral("a@b") << QString(73, 'x') << lengthMsg;
        QTest::newRow("create: 6 emoji are 6 characters") << true << QStringLiteral("Ann") << QStringLiteral("a@b") << emoji6 << QStringLiteral("");
        QTest::newRow("create: 5 family emoji are 5 characters") << true << QStringLiteral("Ann") << QStringLiteral("a@b") << family5 << lengthMsg;
        QTest::newRow("create: blanks count in a password") << true << QStringLiteral("Ann") << QStringLiteral("a@b") << QStringLiteral("      ") << QStringLiteral("");
    }
    void validate()
    {
        QFETCH(bool, reg);
        QFETCH(QString, name);
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, message);
        QCOMPARE(AccountModel::validate(reg, name, email, password), message);
    }

    void cacheLabel_data()
    {
        QTest::addColumn<double>("mb");
        QTest::addColumn<QString>("label");
        // Halves round up, away from zero: 0.5 gives 1 and 1234.5 gives 1235, where rounding to
        // even would give 0 and 1234. The last row also shows that the number has no thousands
        // separator.
        QTest::newRow("0.4") << 0.4 << QStringLiteral("Clear saved images & data (0 MB)");
        QTest::newRow("0.5 rounds up") << 0.5 << QStringLiteral("Clear saved images & data (1 MB)");
        QTest::newRow("1234.5") << 1234.5 << QStringLiteral("Clear saved images & data (1235 MB)");
    }
    void cacheLabel()
    {
        QFETCH(double, mb);
        QFETCH(QString, label);
        QCOMPARE(AccountModel::cacheLabelFor(mb), label);
    }

    void texts()
    {
        auto m = model();
        // The version is written out here, so this line has to change together with the text of
        // versionLine().
        QCOMPARE(m->versionLine(), QStringLiteral("Version 3.3.0"));
        QCOMPARE(m->title(), QStringLiteral("SIGN IN"));
        QCOMPARE(m->submitLabel(), QStringLiteral("Sign in"));
        QCOMPARE(m->passwordLabel(), QStringLiteral("Password"));
        m->toggleMode();
        QCOMPARE(m->title(), QStringLiteral("CREATE ACCOUNT"));
        QCOMPARE(m->passwordLabel(), QString::fromUtf8("Password · at least 6 characters"));
        QCOMPARE(m->modeLinkText(), QStringLiteral("Already have an account? Sign in"));
    }

    // Validation stops send nothing; the first failing rule is the one shown.
    void validationSendsNothing()
    {
        // The password is empty as well, so the address message shows that the first broken rule
        // is reported and not the last.
        auto m = model();
        m->setEmail(QStringLiteral("nope"));
        QCoro::waitFor(m->submit());
        QCOMPARE(m->message(), QStringLiteral("Enter a valid email address."));
        QVERIFY(!m->busy());
        QCOMPARE(m_standin.count(QStringLiteral("login")), 0);
    }

    void signInTrimsTheAddressNotThePassword()
    {
        auto m = model();
        QSignalSpy password(m.get(), &AccountModel::passwordChanged);
        m->setEmail(QStringLiteral("  demo@brinvale.test  "));
        m->setPassword(QStringLiteral("brinvale-demo"));
        // Setting the password has already been recorded by the spy. Clearing it makes the later
        // counts cover the submit alone.
        password.clear();
        // The task is kept instead of waited for, so the form can be looked at while the login is
        // still open. The model is busy as soon as the call returns, before any event is
        // processed.
        auto task = m->submit();
        QVERIFY(m->busy());
        // The form keeps the password while the request runs and empties it after the answer.
        QCOMPARE(m->password(), QStringLiteral("brinvale-demo"));
        QCOMPARE(password.count(), 0);
        QCoro::waitFor(std::move(task));
        QVERIFY(!m->busy());
        QVERIFY(m->password().isEmpty());
        QVERIFY(m->passwordEmpty());
        // Exactly one change is reported for the whole submit: the emptying after the answer.
        QCOMPARE(password.count(), 1);
        QVERIFY(m_api->signedIn());
        QCOMPARE(m_app->toast(), QStringLiteral("Signed in"));
        // Trimming applies to the copy that is sent. The field keeps the blanks as typed, while
        // the logged form has the bare address.
        QCOMPARE(m->email(), QStringLiteral("  demo@brinvale.test  "));
        QCOMPARE(lastForm("login").value("email").toString(), QStringLiteral("demo@brinvale.test"));
    }

    void passwordSentAsTyped()
    {
        auto m = model();
        m->setEmail(QStringLiteral("demo@brinvale.test"));
        m->setPassword(QStringLiteral(" brinvale-demo "));
        QCoro::waitFor(m->submit());
        QVERIFY(!m_api->signedIn());  // the blanks were sent, so the password is wrong
        QCOMPARE(m->message(), QStringLiteral("Incorrect email or password."));
        // A failed request leaves every field as it was.
        QCOMPARE(m->password(), QStringLiteral(" brinvale-demo "));
        QCOMPARE(m->email(), QStringLiteral("demo@brinvale.test"));
        // Switching the mode empties the message; the next submit empties it before validating.
        m->toggleMode();
        QVERIFY(m->message().isEmpty());
        // The second toggle goes back to sign-in mode. In create mode the empty password below
        // would give the length message instead.
        m->toggleMode();
        m->setPassword(QString());
        QCoro::waitFor(m->submit());
        QCOMPARE(m->message(), QStringLiteral("Enter your password."));
    }

    void createAccount()
    {
        auto m = model();
        m->toggleMode();
        m->setName(QStringLiteral("  Ann Lee "));
        m->setEmail(QStringLiteral("ann@example.test"));
        m->setPassword(QStringLiteral("secret1"));
        QCoro::waitFor(m->submit());
        QVERIFY(m->message().isEmpty());
        QVERIFY(m_api->signedIn());
        // The name is trimmed before it is sent, as the logged form shows below, and the account
        // carries the trimmed name too.
        QCOMPARE(m_api->userName(), QStringLiteral("Ann Lee"));
        QCOMPARE(m_app->toast(), QStringLiteral("Welcome to Brinvale"));
        // Success does not switch the form back to sign-in mode.
        QVERIFY(m->registerMode());
        QCOMPARE(lastForm("register").value("name").toString(), QStringLiteral("Ann Lee"));
    }

    void modeLinkFollowsRegistration()
    {
        // The setting has to be in place before the model is shown, because the client learns of
        // it from the bootstrap that showing starts.
        QVERIFY(m_standin.config({{"registration", false}}));
        auto m = model();
        QSignalSpy link(m.get(), &AccountModel::modeLinkChanged);
        m->setShown(true);  // bootstraps, which brings the closed flag
        QTRY_VERIFY(!m_api->registrationOpen());
        QVERIFY(!m->showModeLink());
        QVERIFY(link.count() > 0);
        // In create mode the link leads back to signing in, so it stays visible even with
        // registration closed. Otherwise a user in that mode could not leave it.
        m->toggleMode();
        QVERIFY(m->showModeLink());
    }

    // While a write runs the button is disabled, but Return can start another submit.
    void overlappingSubmits()
    {
        auto m = model();
        m->setEmail(QStringLiteral("demo@brinvale.test"));
        m->setPassword(QStringLiteral("wrong"));
        // The first login is held for 200 ms, which leaves time to change the password and submit
        // again while it is open.
        QVERIFY(m_standin.script(QStringLiteral("login"), {{"delay_ms", 200}}));
        auto first = m->submit();
        QVERIFY(m->busy());
        m->setPassword(QStringLiteral("brinvale-demo"));
        auto second = m->submit();
        QCoro::waitFor(std::move(first));
        QCoro::waitFor(std::move(second));
        // Both tasks have ended here, so an overlap must not leave the busy state stuck. The count
        // shows that the second submit was sent and not swallowed.
        QVERIFY(!m->busy());
        QCOMPARE(m_standin.count(QStringLiteral("login")), 2);
    }

    // A second submit while the first runs finds the password still there and sends it too;
    // no message is left once both have answered, also when the service has forgotten the
    // session the client holds (each login is then refused once and sent again after a new
    // bootstrap). Logins are scripted in the order they arrive: the first held 200 ms, the
    // third `third_ms`.
    void secondSubmitWhileSigningIn_data()
    {
        QTest::addColumn<bool>("forgotten");
        QTest::addColumn<int>("thirdMs");
        // The number of login requests the service sees, counting one that was refused and sent
        // again.
        QTest::addColumn<int>("logins");
        // One after the other: the second login carries the session the first one made.
        QTest::newRow("known session") << false << 0 << 2;
        // The first is refused, sent again after a bootstrap, and only then the second goes.
        QTest::newRow("forgotten session") << true << 1500 << 3;
    }

    void secondSubmitWhileSigningIn()
    {
        QFETCH(bool, forgotten);
        QFETCH(int, thirdMs);
        QFETCH(int, logins);
        // The client must hold a session and its token before the service is reset. Without them
        // there would be nothing to refuse, and the forgotten case would run like the known one.
        QCoro::waitFor(m_api->bootstrap());
        QVERIFY(!m_api->csrf().isEmpty());
        if (forgotten)
            QVERIFY(m_standin.reset());
        auto m = model();
        m->setEmail(QStringLiteral("demo@brinvale.test"));
        m->setPassword(QStringLiteral("brinvale-demo"));
        QVERIFY(m_standin.script(QStringLiteral("login"), {{"delay_ms", 200}}));
        QVERIFY(m_standin.script(QStringLiteral("login"), {{"delay_ms", 0}}));
        // Only the forgotten session reaches a third login: refused, sent again, then the second
        // submit. The 1500 ms hold keeps that one open long after the first submit has succeeded,
        // so a message appearing in between or afterwards would be noticed.
        QVERIFY(m_standin.script(QStringLiteral("login"), {{"delay_ms", thirdMs}}));
        QSignalSpy ends(m.get(), &AccountModel::submitted);
        m->requestSubmit();
        m->requestSubmit();
        QVERIFY(m->message().isEmpty());
        // The wait is longer than the usual five seconds because the scripted holds add up to 1.7
        // s in the slow row, with a bootstrap on top.
        QTRY_COMPARE_WITH_TIMEOUT(ends.count(), 2, 10000);
        QCOMPARE(m->message(), QString());
        QCOMPARE(ends.at(0).at(0).toBool(), true);
        QCOMPARE(ends.at(1).at(0).toBool(), true);
        QVERIFY(m->password().isEmpty());
        QVERIFY(m_api->signedIn());
        QCOMPARE(m_standin.count(QStringLiteral("login")), logins);
    }

    void signOut()
    {
        Fields f{{QStringLiteral("email"), QStringLiteral("demo@brinvale.test")},
                 {QStringLiteral("password"), QStringLiteral("brinvale-demo")}};
        // Signs in through the client directly, so that the test depends on signOut() alone and
        // not on the form.
        QVERIFY(finish(m_api->post(QStringLiteral("login"), f)).ok());
        auto m = model();
        QCoro::waitFor(m->signOut());
        QVERIFY(!m_api->signedIn());
        QCOMPARE(m_app->toast(), QStringLiteral("Signed out"));
        m->openMyList();
        QCOMPARE(m_app->tab(), Tab::Library);
    }

    // The size is worked out on another thread and written back on this one.
    void measureOffTheGuiThread()
    {
        auto m = model();
        QThread *gui = QThread::currentThread();
        // Written on the worker and read here, hence atomic. It is captured by reference, which
        // works because the test waits for the measured signal before it leaves, and the write
        // comes before the result is published.
        std::atomic<bool> onWorker = false;
        m->setCacheMeasure([&onWorker, gui] {
            // QPromise cannot be copied, and it has to live on in the detached thread after this
            // function returns, so the two share it. A promise destroyed before finish() would
            // cancel the future.
            auto promise = std::make_shared<QPromise<double>>();
            QFuture<double> f = promise->future();
            promise->start();
            std::thread([promise, &onWorker, gui] {
                onWorker = QThread::currentThread() != gui;
                promise->addResult(12.6);
                promise->finish();
            }).detach();
            return f;
        });
        QSignalSpy measured(m.get(), &AccountModel::cacheMeasured);
        m->setShown(true);
        QVERIFY(measured.wait(5000));
        QVERIFY(onWorker);
        QCOMPARE(m->cacheMB(), 12.6);
        QCOMPARE(m->cacheLabel(), QStringLiteral("Clear saved images & data (13 MB)"));
        bool cleared = false;
        // The measure set above would still report 12.6, so the 0.0 checked below comes from
        // clearing itself and not from a new measurement.
        m->setCacheClear([&cleared] { cleared = true; });
        m->clearCache();
        QVERIFY(cleared);
        QCOMPARE(m->cacheMB(), 0.0);
        QCOMPARE(m_app->toast(), QString::fromUtf8("Cache cleared — everything will load fresh"));
    }

    // The real measure of the user's cache folder.
    void measureTheRealFolder()
    {
        QDir().mkpath(CachePaths::apiDirectory());
        QFile f(CachePaths::apiDirectory() + QStringLiteral("/blob.json"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 3,145,728 bytes, which is at least 3.0 whether a megabyte is taken as 1,000,000 or
        // 1,048,576 bytes. Other files in the folder can only add to it, so the check below is a
        // lower bound.
        f.write(QByteArray(3 * 1024 * 1024, 'x'));
        f.close();
        // Built directly instead of through model(), which would replace the real measure with a
        // fixed 0.0. It also shows that measuring needs neither a client nor an app model.
        AccountModel m;
        QSignalSpy measured(&m, &AccountModel::cacheMeasured);
        m.setShown(true);
        QVERIFY(measured.wait(5000));
        QVERIFY(m.cacheMB() >= 3.0);
    }

    void destroyedWhileSubmitting()
    {
        auto m = model();
        m->setEmail(QStringLiteral("demo@brinvale.test"));
        m->setPassword(QStringLiteral("brinvale-demo"));
        QVERIFY(m_standin.script(QStringLiteral("login"), {{"delay_ms", 200}}));
        m->requestSubmit();
        // The login is still held when the model goes away. The request belongs to the client and
        // runs to its end, so the client gets signed in while the rest of the submit must not
        // touch the destroyed model.
        m.reset();
        QTRY_VERIFY(m_api->signedIn());
    }
};

// The moc output is included below because the class with Q_OBJECT is declared in this source file
// and not in a header.
QTEST_MAIN(TestAccountModel)
#include "tst_accountmodel.moc"
