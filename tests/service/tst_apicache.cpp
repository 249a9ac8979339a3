// The JSON answer cache: file names, freshness, what is written, invalidation after writes,
// the user key, and (against the stand-in) cache-first reads with the refresh throttle.
#include "ApiTestSupport.h"
#include "CachePaths.h"
#include "StandinFixture.h"

#include <QDirIterator>
#include <QJsonObject>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QSettings>
#include <QtTest>

namespace {

// Fixed reference time in UTC. File ages are set relative to it and the client's clock starts from
// it, so the seven-day limit can be tested to the second on whatever day the tests run.
const QDateTime kNow = QDateTime(QDate(2024, 3, 1), QTime(12, 0), Qt::UTC);

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Sets the modification time to now minus ageSeconds; a negative age puts it in the future. Call
// it after writeFile, because writing stamps the file with the real time. ReadWrite opens the file
// without truncating it, which WriteOnly would do.
void setAge(const QString &path, const QDateTime &now, qint64 ageSeconds)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(now.addSecs(-ageSeconds), QFileDevice::FileModificationTime));
}

// Relative paths are sorted because QDirIterator promises no order and the tests compare whole
// lists. Linked folders are not entered, since FollowSymlinks is not set, and a missing folder
// gives an empty list.
QStringList filesUnder(const QString &dir)
{
    QStringList out;
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(dir).relativeFilePath(it.next());
    out.sort();
    return out;
}

// Dereferences the parse result unchecked, so the text must be a valid JSON object or array.
J object(const char *json) { return *J::parse(json); }

// Names as the cache builds them: action folder, user key, optional id, then a hash part. The ids
// 42, 420 and 4 are prefixes of one another, so a removal that matches loosely on "id42" or "id4"
// would take too many files and show up.
QStringList allCacheFiles()
{
    return {"catalog/guest_id42_aaaa.json", "episodes/u7_id42_bbbb.json",
            "episodes/u9_id420_cccc.json", "home/guest_dddd.json",
            "home/u7_eeee.json", "people/guest_id42_ffff.json",
            "title/guest_id42_1111.json", "title/u7_id42_2222.json",
            "title/u7_id420_3333.json", "title/u7_id4_4444.json"};
}

// A missing or unreadable file gives empty bytes, the same as an empty file. Tests that wait for
// new content therefore also ask for a non-empty result.
QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestApiCache : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    // Declared after m_home, so it is destroyed before the temporary folder is removed.
    StandinFixture m_standin;
    bool m_live = false;

    // A client whose clock the test moves.
    QDateTime m_clock = kNow;
    // The clock callback captures this and reads m_clock at each call, so assigning m_clock moves
    // the time of clients that already exist. The default host serves tests that need no answer
    // from a service.
    std::unique_ptr<Api> client(const QString &host = QStringLiteral("localhost:1"))
    {
        auto api = std::make_unique<Api>(host);
        api->setClock([this] { return m_clock; });
        return api;
    }
    void requireLive()
    {
        if (!m_live)
            QSKIP("the stand-in service did not start");
    }
    QString cacheFile(const QString &rel) { return CachePaths::apiDirectory() + QLatin1Char('/') + rel; }

private slots:
    // Runs once before the first test. Isolation has to come first: after it, the cache paths lie
    // below m_home, as rootFolders checks, so the removals in init() stay inside the temporary
    // folder.
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        m_live = startIsolated(m_home, m_standin);
        forgetStoredCookies();
    }

    void init()
    {
        QDir(CachePaths::apiDirectory()).removeRecursively();
        QSettings().remove(QStringLiteral("tsr.userKey"));
        m_clock = kNow;
        if (m_live)
            QVERIFY(m_standin.reset());
    }

    void rootFolders()
    {
        QCOMPARE(CachePaths::rootDirectory(), m_home.path() + QStringLiteral("/cache/Tessaron"));
        QCOMPARE(CachePaths::apiDirectory(), CachePaths::rootDirectory() + QStringLiteral("/api"));
        QCOMPARE(CachePaths::imageDirectory(), CachePaths::rootDirectory() + QStringLiteral("/img"));
        // The digest of the empty text. Its first 16 digits return below as the hash part of file
        // names for reads without fields, such as home/guest_da39a3ee5e6b4b0d.json.
        QCOMPARE(CachePaths::fileKey(QString()), QStringLiteral("da39a3ee5e6b4b0d3255bfef95601890afd80709"));
        // SHA-1 of "abc", and of the UTF-8 bytes of a non-ASCII text.
        QCOMPARE(CachePaths::fileKey("abc"), QStringLiteral("a9993e364706816aba3e25717850c26c9cd0d89d"));
        // The letter is the two bytes C3 A9 in UTF-8. Hashing its single Latin-1 byte would give
        // another name, so the encoding is part of the file name format.
        QCOMPARE(CachePaths::fileKey(QStringLiteral("é")),
                 QString::fromLatin1(QCryptographicHash::hash("\xC3\xA9", QCryptographicHash::Sha1).toHex()));
    }

    // A name is the action as folder, the user key, "_id" plus the id when one is given, and 16
    // hex digits of the SHA-1 over the joined fields. A changed format would leave existing files
    // unfound, so the expected names are mostly spelled out in full.
    void fileNames_data()
    {
        QTest::addColumn<QString>("storedUserKey");
        QTest::addColumn<QString>("action");
        QTest::addColumn<Fields>("fields");
        QTest::addColumn<QString>("expected");
        QTest::newRow("guest home") << QString() << "home" << Fields{} << "home/guest_da39a3ee5e6b4b0d.json";
        QTest::newRow("user title") << "u7" << "title" << Fields{{"id", "42"}}
                                    << "title/u7_id42_8f78f9749f7b5974.json";
        // A field with an empty value adds nothing to the hashed text, so a title with season ""
        // and one without a season share one file.
        QTest::newRow("empty values are left out")
            << "u7" << "title" << Fields{{"id", "42"}, {"season", ""}} << "title/u7_id42_8f78f9749f7b5974.json";
        // An empty id drops both the id part and its share of the hash, giving the same name as a
        // read without fields.
        QTest::newRow("empty id") << QString() << "episodes" << Fields{{"id", ""}}
                                  << "episodes/guest_da39a3ee5e6b4b0d.json";
        // Sorted by key, joined by "&", not percent-encoded.
        QTest::newRow("sorted fields")
            << QString() << "catalog" << Fields{{"type", "movie"}, {"page", "2"}, {"genre", "Sci-Fi & Drama"}}
            << "catalog/guest_" + CachePaths::fileKey("genre=Sci-Fi & Drama&page=2&type=movie").left(16) + ".json";
        // An id from an answer cannot lead out of the folder.
        QTest::newRow("hostile id") << QString() << "title" << Fields{{"id", "../../x"}}
                                    << "title/guest_id%2E%2E%2F%2E%2E%2Fx_"
                                           + CachePaths::fileKey("id=../../x").left(16) + ".json";
    }
    void fileNames()
    {
        QFETCH(QString, storedUserKey);
        QFETCH(QString, action);
        QFETCH(Fields, fields);
        QFETCH(QString, expected);
        // Stored before the client is built, as at an app launch. An empty column leaves the
        // setting absent, which gives the guest name.
        if (!storedUserKey.isEmpty())
            QSettings().setValue("tsr.userKey", storedUserKey);
        auto api = client();
        QCOMPARE(api->cacheURL(action, fields), cacheFile(expected));
    }

    // A pending flag blocks caching whether it comes as true, 1 or "1", and a trailer answer needs
    // a non-empty trailer. Such unfinished answers would otherwise be served from the cache for up
    // to seven days.
    void shouldCache_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("expected");
        QTest::newRow("title") << "title" << QByteArray(R"({"id":1})") << true;
        QTest::newRow("trailer pending") << "title" << QByteArray(R"({"trailer_pending":true})") << false;
        QTest::newRow("trailer pending as 1") << "title" << QByteArray(R"({"trailer_pending":"1"})") << false;
        QTest::newRow("people pending") << "people" << QByteArray(R"({"people_pending":1})") << false;
        QTest::newRow("pending false") << "people" << QByteArray(R"({"people_pending":false})") << true;
        QTest::newRow("trailer with key") << "trailer" << QByteArray(R"({"trailer":"dQw4w9WgXcQ"})") << true;
        QTest::newRow("trailer empty") << "trailer" << QByteArray(R"({"trailer":""})") << false;
        QTest::newRow("trailer missing") << "trailer" << QByteArray(R"({"x":1})") << false;
        QTest::newRow("array") << "home" << QByteArray("[1,2]") << true;
    }
    // The data passed in is the inner part of an answer, without the ok/data envelope around it.
    void shouldCache()
    {
        QFETCH(QString, action);
        QFETCH(QByteArray, data);
        QFETCH(bool, expected);
        QCOMPARE(Api::shouldCache(action, *J::parse(data)), expected);
    }

    // The second list pins actions that must go to the service each time; an empty action name
    // belongs there too. QVERIFY2 prints the action that failed, which a plain check in a loop
    // would not show.
    void cacheableActions()
    {
        for (const char *a : {"home", "title", "people", "trailer", "filters", "catalog", "spotlight", "episodes"})
            QVERIFY2(Api::isCacheable(QLatin1String(a)), a);
        for (const char *a : {"bootstrap", "library", "sources", "app_release", "login", "progress", ""})
            QVERIFY2(!Api::isCacheable(QLatin1String(a)), a);
    }

    // The limit is exclusive: 7 × 86400 = 604800 seconds, so a copy aged 604799 is served and one
    // aged 604800 is not. A modification time in the future counts as fresh, so a clock that was
    // set back does not discard copies.
    void freshness_data()
    {
        QTest::addColumn<qint64>("age");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("fresh");
        const QByteArray obj = R"({"rows":[1]})";
        QTest::newRow("6 d 23 h") << qint64(6 * 86400 + 23 * 3600) << obj << true;
        QTest::newRow("7 d less 1 s") << qint64(604799) << obj << true;
        QTest::newRow("7 d") << qint64(604800) << obj << false;
        QTest::newRow("8 d") << qint64(8 * 86400) << obj << false;
        QTest::newRow("future") << qint64(-3600) << obj << true;
        // From here on the age is 0, so the content alone decides. What J::parse refuses,
        // including a bare number or a cut-off object, is treated like a missing copy.
        QTest::newRow("array") << qint64(0) << QByteArray("[1]") << true;
        QTest::newRow("truncated") << qint64(0) << QByteArray(R"({"rows":[1)") << false;
        QTest::newRow("bare number") << qint64(0) << QByteArray("42") << false;
        QTest::newRow("empty") << qint64(0) << QByteArray() << false;
    }
    // readCache judges age by the client's clock, which stands at kNow here. Stale, unreadable and
    // missing copies all come back as an empty optional, so a caller needs one check for them.
    void freshness()
    {
        QFETCH(qint64, age);
        QFETCH(QByteArray, content);
        QFETCH(bool, fresh);
        auto api = client();
        const QString file = api->cacheURL("home", {});
        writeFile(file, content);
        setAge(file, kNow, age);
        const std::optional<J> got = api->readCache(file);
        QCOMPARE(got.has_value(), fresh);
        if (fresh)
            QCOMPARE(got->toJson(), J::parse(content)->toJson());
        QVERIFY(!api->readCache(file + ".missing"));
    }

    void writeCacheWritesObjectsAndArraysOnly_data()
    {
        QTest::addColumn<QByteArray>("envelope");
        QTest::addColumn<bool>("written");
        QTest::newRow("object") << QByteArray(R"({"data":{"a":[1,"x"]}})") << true;
        QTest::newRow("array") << QByteArray(R"({"data":[{"a":1}]})") << true;
        QTest::newRow("text") << QByteArray(R"({"data":"x"})") << false;
        QTest::newRow("null") << QByteArray(R"({"data":null})") << false;
        QTest::newRow("absent") << QByteArray(R"({})") << false;
    }
    void writeCacheWritesObjectsAndArraysOnly()
    {
        QFETCH(QByteArray, envelope);
        QFETCH(bool, written);
        // J::parse refuses bare values, so text, null and an absent value can be had only as a
        // member of an enclosing object.
        const J data = (*J::parse(envelope))["data"];
        // None of these folders exist yet; writeCache has to create the whole chain.
        const QString file = cacheFile("title/deep/er/guest_x.json");
        Api::writeCache(file, data);
        QCOMPARE(QFileInfo::exists(file), written);
        if (written) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(J::parse(f.readAll())->toJson(), data.toJson());
            // Replaced whole, leaving no temporary file behind.
            Api::writeCache(file, object(R"({"b":2})"));
            QCOMPARE(filesUnder(cacheFile("title/deep/er")), QStringList{"guest_x.json"});
        }
    }

    // Home files go in each case. With id 42, title and episodes files of that exact id go too,
    // for guest and u7 alike, while catalog and people stay although their names carry id42. Of
    // ten files, two home files and three others are removed, which leaves five.
    void invalidation_data()
    {
        QTest::addColumn<Fields>("fields");
        QTest::addColumn<QStringList>("left");
        const QStringList all = allCacheFiles();
        QStringList keepAll = all;
        keepAll.removeIf([](const QString &f) { return f.startsWith("home/"); });
        QTest::newRow("no id: home only") << Fields{{"type", "movie"}} << keepAll;
        QTest::newRow("empty id: home only") << Fields{{"id", ""}} << keepAll;
        QTest::newRow("id 42")
            << Fields{{"id", "42"}, {"on", "1"}}
            << QStringList{"catalog/guest_id42_aaaa.json", "episodes/u9_id420_cccc.json",
                           "people/guest_id42_ffff.json", "title/u7_id420_3333.json",
                           "title/u7_id4_4444.json"};
    }
    // The files hold just "{}", because removal goes by folder and name, not by content.
    void invalidation()
    {
        QFETCH(Fields, fields);
        QFETCH(QStringList, left);
        left.sort();
        for (const QString &f : allCacheFiles())
            writeFile(cacheFile(f), "{}");
        Api::invalidateCache(fields);
        QCOMPARE(filesUnder(CachePaths::apiDirectory()), left);
        // The home folder itself must be gone as well; filesUnder lists files and would not notice
        // an empty folder.
        QVERIFY(!QFileInfo::exists(cacheFile("home")));
    }

    void invalidationWithoutFolders()
    {
        // Nothing to remove is not a failure.
        Api::invalidateCache({{"id", "5"}});
        QVERIFY(!QFileInfo::exists(CachePaths::apiDirectory() + "/home"));
    }

    // The limit is inclusive: a copy of exactly 4096 bytes is read, one of 4097 is not.
    void oversizedCopyIsNotRead_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("read");
        QTest::newRow("at the limit") << 4096 << true;
        QTest::newRow("one byte over") << 4097 << false;
    }
    void oversizedCopyIsNotRead()
    {
        QFETCH(int, size);
        QFETCH(bool, read);
        auto api = client();
        api->setMaxAnswerBytes(4096);
        const QString file = api->cacheURL("home", {});
        // Trailing spaces keep the JSON valid, so size is the one thing that differs between the
        // rows. The object takes 7 bytes, so the first row adds 4089 spaces.
        writeFile(file, QByteArray(R"({"a":1})").leftJustified(size, ' '));
        setAge(file, kNow, 60);
        QCOMPARE(api->readCache(file).has_value(), read);
    }

    // A disk that fills under the writer (a file-size limit in a child process) leaves
    // neither a cut file nor a temporary one, and an earlier copy stays whole.
    void fullDiskLeavesNoCutFile_data()
    {
        QTest::addColumn<bool>("earlierCopy");
        QTest::newRow("no earlier copy") << false;
        QTest::newRow("earlier copy") << true;
    }
    void fullDiskLeavesNoCutFile()
    {
        QFETCH(bool, earlierCopy);
        auto api = client();
        const QString file = api->cacheURL("title", {{"id", "42"}});
        const QByteArray earlier = R"({"title":"earlier"})";
        if (earlierCopy)
            writeFile(file, earlier);
        // The padding alone is 200000 bytes, well over the 65536-byte limit set in the child, so
        // the write has to fail partway.
        QJsonObject big;
        big.insert("pad", QString(200000, QLatin1Char('x')));
        const J data{QJsonValue(big)};
        // The limit is set in a forked child because it applies to a whole process, and a lowered
        // hard limit cannot normally be raised again. In the test process it would hamper the
        // tests that follow.
        const pid_t child = fork();
        if (child == 0) {
            struct rlimit limit {65536, 65536};
            setrlimit(RLIMIT_FSIZE, &limit);
            // By default SIGXFSZ kills the process at the limit. Ignored, the write fails with an
            // error instead, and writeCache gets the chance to clean up.
            signal(SIGXFSZ, SIG_IGN);
            Api::writeCache(file, data);
            // Ends the child at once, without exit handlers, so that it neither runs the remaining
            // tests nor flushes output buffers inherited from the parent.
            _exit(0);
        }
        QVERIFY(child > 0);
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        // False if a signal ended the child, which would mean writeCache never got to handle the
        // failed write.
        QVERIFY(WIFEXITED(status));
        // Hidden and system entries are included because a temporary file may have a dotted name.
        // Without an earlier copy the folder may be empty or missing; both give an empty list.
        QCOMPARE(QDir(QFileInfo(file).absolutePath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 earlierCopy ? QStringList{QFileInfo(file).fileName()} : QStringList());
        QCOMPARE(contents(file), earlierCopy ? earlier : QByteArray());
        // The earlier copy keeps its real modification time, which lies after kNow on a machine
        // with a correct clock, and a future time counts as fresh.
        const std::optional<J> served = api->readCache(file);
        QCOMPARE(served.has_value(), earlierCopy);
    }

    // Links in the answer cache are foreign: nothing is read, written or removed through them.
    void linksAreNotFollowed_data()
    {
        QTest::addColumn<QString>("link");   // below the api folder ("" for the folder itself)
        QTest::addColumn<QString>("op");     // read, write, invalidate
        // The rows place the link at each level of the path: the file, the action folder, and the
        // api folder itself. Checking just the last component would miss the other two.
        QTest::newRow("linked file, read") << "home/guest_da39a3ee5e6b4b0d.json" << "read";
        QTest::newRow("linked file, write") << "home/guest_da39a3ee5e6b4b0d.json" << "write";
        QTest::newRow("linked action folder, read") << "home" << "read";
        QTest::newRow("linked action folder, write") << "home" << "write";
        QTest::newRow("linked home folder, invalidate") << "home" << "invalidate";
        QTest::newRow("linked title folder, invalidate") << "title" << "invalidate";
        QTest::newRow("linked title file, invalidate") << "title/guest_id42_1111.json" << "invalidate";
        QTest::newRow("linked api folder, read") << "" << "read";
        QTest::newRow("linked api folder, write") << "" << "write";
        QTest::newRow("linked api folder, invalidate") << "" << "invalidate";
    }
    // Plants a believable answer outside the cache, links to it, runs one operation, then compares
    // the names and bytes outside with those from before.
    void linksAreNotFollowed()
    {
        QFETCH(QString, link);
        QFETCH(QString, op);
        QTemporaryDir outside;
        QVERIFY(outside.isValid());
        const QString api = CachePaths::apiDirectory();
        // Clears the place, because the link may have to stand where the api folder itself was.
        QDir(api).removeRecursively();
        const QString at = link.isEmpty() ? api : api + u'/' + link;
        // Removes the link, not its target, and also runs when a failed check returns early, so
        // the next row's init() finds no link to walk into.
        const auto unlink = qScopeGuard([at] { QFile::remove(at); });
        // The link points at a folder holding what the cache would find at that place, or
        // at one file holding a fresh answer.
        const bool folder = !link.endsWith(QLatin1String(".json"));
        const QByteArray foreign = R"({"foreign":true})";
        QString target = outside.path() + QStringLiteral("/target");
        if (folder) {
            // The planted files must match the depth of the link. For the api folder they keep
            // "home/" and "title/"; for a link at "home" the first part is cut, so the file sits
            // directly in the target folder.
            for (const QString &f : {QStringLiteral("home/guest_da39a3ee5e6b4b0d.json"),
                                     QStringLiteral("title/guest_id42_1111.json")})
                writeFile(target + u'/' + (link.isEmpty() ? f : f.section(u'/', 1)), foreign);
        } else {
            writeFile(target, foreign);
        }
        QDir().mkpath(QFileInfo(at).absolutePath());
        QVERIFY(QFile::link(target, at));
        QFile(target).setFileTime(kNow, QFileDevice::FileModificationTime);
        const QStringList before = filesUnder(outside.path());

        auto client = this->client();
        // For a home link this gives the very name planted above, so a read that followed the link
        // would find an answer. The invalidate rows do not use the path.
        const QString file = client->cacheURL(link.startsWith("title") ? "title" : "home",
                                              link.startsWith("title") ? Fields{{"id", "42"}} : Fields{});
        if (op == "read")
            QVERIFY(!client->readCache(file));
        else if (op == "write")
            Api::writeCache(file, object(R"({"mine":1})"));
        else
            Api::invalidateCache({{"id", "42"}});
        // The list catches files added or removed through the link; the byte comparison after it
        // catches files overwritten in place.
        QCOMPARE(filesUnder(outside.path()), before);
        if (folder) {
            for (const QString &f : before)
                QCOMPARE(contents(outside.path() + u'/' + f), foreign);
        } else {
            QCOMPARE(contents(target), foreign);
        }
    }

    // ---- against the stand-in ----------------------------------------------------------

    void freshCopyAnswersAtOnceStaleCopyWaits_data()
    {
        QTest::addColumn<qint64>("age");
        QTest::addColumn<bool>("fromCache");
        QTest::newRow("6 d 23 h") << qint64(6 * 86400 + 23 * 3600) << true;
        QTest::newRow("7 d") << qint64(7 * 86400) << false;
    }
    void freshCopyAnswersAtOnceStaleCopyWaits()
    {
        requireLive();
        QFETCH(qint64, age);
        QFETCH(bool, fromCache);
        auto api = client(m_standin.host());
        const QString file = api->cacheURL("home", {});
        writeFile(file, R"({"marker":"cached"})");
        setAge(file, kNow, age);

        // The task is checked before the event loop runs again, so it can be ready only if get()
        // finished within the call itself.
        auto task = api->get("home");
        // The cached path completes without waiting for anything.
        QCOMPARE(task.isReady(), fromCache);
        const Outcome out = finish(std::move(task));
        QVERIFY2(out.ok(), qPrintable(out.message()));
        QCOMPARE((*out.data)["marker"].string() == "cached", fromCache);
        // Either way the service is asked once: as a background refresh or for the answer.
        QTRY_COMPARE(m_standin.count("home"), 1);
        // The refresh (or the read) replaced the file with the service's answer.
        QTRY_VERIFY(!contents(file).isEmpty() && !contents(file).contains("cached"));
    }

    // Reads at 0, 10, 61 and 62 seconds. The first starts a refresh, the one at 10 does not, the
    // one at 61 does again, so the throttle interval lies between 10 and 61 seconds.
    void refreshThrottle()
    {
        requireLive();
        auto api = client(m_standin.host());
        const QString file = api->cacheURL("filters", {});
        writeFile(file, R"({"genres":[]})");
        setAge(file, kNow, 3600);
        const auto refreshes = [&] { return m_standin.count("filters"); };

        QVERIFY(finish(api->get("filters")).ok());
        QTRY_COMPARE(refreshes(), 1);
        m_clock = kNow.addSecs(10);
        QVERIFY(finish(api->get("filters")).ok());
        m_clock = kNow.addSecs(61);
        QVERIFY(finish(api->get("filters")).ok());
        QTRY_COMPARE(refreshes(), 2);
        // After a write the next read refreshes at once.
        m_clock = kNow.addSecs(62);
        (void)finish(api->post("like", {{"id", "1"}, {"on", "1"}}));  // its outcome does not matter
        QVERIFY(finish(api->get("filters")).ok());
        QTRY_COMPARE(refreshes(), 3);
        // QTRY_COMPARE stops as soon as the count reaches 3; the wait gives a surplus request time
        // to arrive before the count is checked again.
        QTest::qWait(50);
        QCOMPARE(refreshes(), 3);
    }

    void failedRefreshKeepsCopy()
    {
        requireLive();
        auto api = client(m_standin.host());
        const QString file = api->cacheURL("spotlight", {});
        writeFile(file, R"({"marker":"cached"})");
        setAge(file, kNow, 7200);
        const QDateTime before = QFileInfo(file).lastModified();
        // A client sends bootstrap before its first other request, so dropping that makes the
        // refresh fail before spotlight is fetched. Several drops are scripted so that repeated
        // attempts fail too.
        QVERIFY(m_standin.script("bootstrap", {{"drop", true}, {"times", 10}}));
        const Outcome out = finish(api->get("spotlight"));
        QVERIFY(out.ok());
        QCOMPARE((*out.data)["marker"].string(), QStringLiteral("cached"));
        QTRY_VERIFY(m_standin.count("bootstrap") >= 1);
        QTest::qWait(300);
        // An unchanged time shows that the file was not even rewritten with the same content.
        QCOMPARE(QFileInfo(file).lastModified(), before);
        QCOMPARE((*api->readCache(file))["marker"].string(), QStringLiteral("cached"));
    }

    void uncachedReadBootstrapsOnce()
    {
        requireLive();
        auto api = client(m_standin.host());
        QVERIFY(finish(api->get("filters")).ok());
        // The extra field leads to another cache file, so this read cannot be answered from the
        // first one and goes to the service, but without a second bootstrap.
        QVERIFY(finish(api->get("filters", {{"type", "movie"}})).ok());
        const QJsonArray log = m_standin.log();
        QStringList actions;
        for (const auto &e : log)
            actions << e.toObject().value("action").toString();
        QCOMPARE(actions, (QStringList{"bootstrap", "filters", "filters"}));
        QVERIFY(QFileInfo::exists(api->cacheURL("filters", {{"type", "movie"}})));
    }

    void pendingAnswersAreReturnedNotWritten_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("written");
        QTest::newRow("trailer without key") << "trailer" << QByteArray(R"({"ok":true,"data":{"trailer":""}})") << false;
        QTest::newRow("trailer with key") << "trailer" << QByteArray(R"({"ok":true,"data":{"trailer":"abcdefghijk"}})") << true;
        QTest::newRow("people pending") << "people" << QByteArray(R"({"ok":true,"data":{"people_pending":true,"cast":[]}})") << false;
        QTest::newRow("title trailer pending") << "title" << QByteArray(R"({"ok":true,"data":{"trailer_pending":1}})") << false;
    }
    // The caller gets the unfinished answer in full and only the file is withheld. The file is
    // checked without waiting, so for a finished answer the write must be done before the task
    // completes.
    void pendingAnswersAreReturnedNotWritten()
    {
        requireLive();
        QFETCH(QString, action);
        QFETCH(QByteArray, body);
        QFETCH(bool, written);
        auto api = client(m_standin.host());
        QVERIFY(m_standin.script(action, {{"status", 200}, {"body", QString::fromUtf8(body)}}));
        const Outcome out = finish(api->get(action, {{"id", "1"}}));
        QVERIFY2(out.ok(), qPrintable(out.message()));
        QCOMPARE(out.data->toJson(), (*J::parse(body))["data"].toJson());
        QCOMPARE(QFileInfo::exists(api->cacheURL(action, {{"id", "1"}})), written);
    }

    // The HTTP status reaches the caller even though the body is not JSON, and the error page does
    // not end up in the cache.
    void failedReadWritesNothing()
    {
        requireLive();
        auto api = client(m_standin.host());
        QVERIFY(m_standin.script("home", {{"status", 500}, {"body", "<html>oops</html>"}}));
        const Outcome out = finish(api->get("home"));
        QCOMPARE(out.status(), 500);
        QVERIFY(!QFileInfo::exists(api->cacheURL("home", {})));
    }

    // The key must agree in three places at each step: in the client, in the stored setting, and
    // in the file names built from it.
    void userKeyFollowsSignIn()
    {
        requireLive();
        auto api = client(m_standin.host());
        QCOMPARE(api->userKey(), QStringLiteral("guest"));
        QVERIFY(!QSettings().contains("tsr.userKey"));  // nothing written before a bootstrap

        QVERIFY(finish(api->bootstrap()).ok());
        QCOMPARE(api->userKey(), QStringLiteral("guest"));
        QCOMPARE(QSettings().value("tsr.userKey").toString(), QStringLiteral("guest"));

        const Outcome reg = finish(api->post("register", {{"name", "Ada"}, {"email", "ada@example.com"},
                                                          {"password", "secret12"}}));
        QVERIFY2(reg.ok(), qPrintable(reg.message()));
        QVERIFY(api->signedIn());
        const QString id = api->user()->operator[]("id").string();
        QVERIFY(!id.isEmpty());
        QCOMPARE(api->userKey(), "u" + id);
        QCOMPARE(QSettings().value("tsr.userKey").toString(), "u" + id);
        QVERIFY(api->cacheURL("home", {}).endsWith("/home/u" + id + "_da39a3ee5e6b4b0d.json"));

        // A new launch starts with the last user's files, before any answer.
        {
            // This client sends no request, so its key can come only from the stored setting.
            auto relaunched = client(m_standin.host());
            QCOMPARE(relaunched->userKey(), "u" + id);
        }

        QVERIFY(finish(api->logout()).ok());
        QVERIFY(!api->signedIn());
        QCOMPARE(api->userKey(), QStringLiteral("guest"));
        QCOMPARE(QSettings().value("tsr.userKey").toString(), QStringLiteral("guest"));
    }

    // Choosing the file when the answer arrives would store a guest's answer under user 5, who
    // would then be shown it from the cache.
    void answerLandsInFileChosenAtStart()
    {
        requireLive();
        auto api = client(m_standin.host());
        QVERIFY(finish(api->bootstrap()).ok());
        const QString guestFile = api->cacheURL("home", {});
        // The user changes (here through another answer) while the read waits for its own.
        QVERIFY(m_standin.script("home", {{"delay_ms", 1500}}));
        QVERIFY(m_standin.script("library", {{"body", R"({"ok":true,"data":{"user":{"id":5,"name":"Cy"}}})"}}));
        // Declared before the task that fills it, so it outlives that task.
        Outcome read;
        auto pending = into(api->get("home"), &read);
        QVERIFY(finish(api->get("library")).ok());
        // The user object in the library answer is enough to sign the client in, which moves its
        // key from guest to u5.
        QVERIFY(api->signedIn());
        QCoro::waitFor(std::move(pending));
        QVERIFY2(read.ok(), qPrintable(read.message()));
        QVERIFY(QFileInfo::exists(guestFile));
        QVERIFY(api->cacheURL("home", {}).contains("/home/u5_"));
        QVERIFY(!QFileInfo::exists(api->cacheURL("home", {})));
    }

    void refreshOutlivesClient()
    {
        requireLive();
        auto api = client(m_standin.host());
        const QString file = api->cacheURL("catalog", {});
        writeFile(file, R"({"marker":"cached"})");
        // The cached catalog answers at once, while the refresh behind it waits for this delayed
        // bootstrap.
        QVERIFY(m_standin.script("bootstrap", {{"delay_ms", 300}}));
        QVERIFY(finish(api->get("catalog")).ok());
        api.reset();  // the refresh is still waiting for its answer
        // Waits past the 300 ms delay, so the late answer arrives while no client exists; it must
        // touch neither the destroyed client nor the file.
        QTest::qWait(600);
        QVERIFY(contents(file).contains("cached"));
    }

};

QTEST_GUILESS_MAIN(TestApiCache)
#include "tst_apicache.moc"
