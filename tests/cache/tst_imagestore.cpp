// ImageStore against the stand-in service over TLS, on a private cache root per test.
#include "ImageStore.h"
#include "CachePaths.h"
#include "StandinFixture.h"

#include <QBuffer>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Encodes a picture of one colour in memory, for tests that place a file in the cache themselves
// instead of downloading it.
QByteArray pngBytes(int w, int h, QColor colour = Qt::darkCyan)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // A failing check in a helper returns from the helper only. The test is marked as failed, but
    // its own code runs on.
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

// A sparse file of the given size and modification time.
void writeFile(const QString &path, qint64 size, const QDateTime &time)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QVERIFY(f.resize(size));
    // The time is set after the resize, because changing the size would itself renew it.
    QVERIFY(f.setFileTime(time, QFileDevice::FileModificationTime));
}

// Runs the event loop until the load has ended and gives a null image when it failed, so tests can
// be written as straight steps.
QImage loadNow(ImageStore &store, const QString &url)
{
    return QCoro::waitFor(store.image(url));
}

} // namespace

class TestImageStore : public QObject
{
    Q_OBJECT

private:
    StandinFixture m_standin;
    // Replacing it in init() deletes the previous test's folder. Stores are locals of the tests,
    // so none is left using the old path by then.
    std::unique_ptr<QTemporaryDir> m_root;

    QString url(const QString &path) const { return m_standin.baseUrl() + path; }
    std::unique_ptr<ImageStore> makeStore(ImageStoreOptions options = {})
    {
        QFile cert(StandinFixture::certDir() + QStringLiteral("/cert.pem"));
        if (cert.open(QIODevice::ReadOnly))
            options.trustedCertPem = cert.readAll();
        // Set whatever the caller asked for, so that a trim in the background cannot remove files
        // a test has just placed. trimRunsAtStart() builds its store directly for this reason.
        options.trimAtStart = false;
        return std::make_unique<ImageStore>(m_root->path(), std::move(options));
    }
    // Hidden files are listed too, so a leftover temporary file with a leading dot counts as well.
    // A missing folder gives an empty list.
    QStringList imageFiles() const
    {
        return QDir(m_root->path() + QStringLiteral("/img")).entryList(QDir::Files | QDir::Hidden);
    }

private slots:
    void initTestCase() { QVERIFY2(m_standin.start(), "the stand-in service did not start"); }

    void init()
    {
        // Clears the request log and scripted answers, so the counts in each test start from zero.
        QVERIFY(m_standin.reset());
        m_root = std::make_unique<QTemporaryDir>();
        QVERIFY(m_root->isValid());
    }

    void refusedAddressesLoadNothing_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("empty") << QString();
        QTest::newRow("plain http") << QStringLiteral("http://localhost:%1/img/poster/1.png");
        QTest::newRow("upper-case scheme") << QStringLiteral("HTTPS://localhost:%1/img/poster/1.png");
        QTest::newRow("no host") << QStringLiteral("https:///img/poster/1.png");
        QTest::newRow("scheme only") << QStringLiteral("https://");
    }
    void refusedAddressesLoadNothing()
    {
        QFETCH(QString, address);
        // arg() warns when the string has no place marker, so rows without one are left as they
        // are.
        if (address.contains(QLatin1String("%1")))
            address = address.arg(m_standin.port());
        auto store = makeStore();
        QVERIFY(loadNow(*store, address).isNull());
        // A refused address gets a future that is already finished; no turn of the event loop is
        // needed.
        QVERIFY(store->request(address).isFinished());
        QCOMPARE(m_standin.count(QStringLiteral("/img/poster/1.png")), 0);
        QVERIFY(imageFiles().isEmpty());
        QCOMPARE(store->memoryCount(), 0);
    }

    void concurrentRequestsShareOneDownload()
    {
        // Five coroutines and five callbacks ask for one address before the event loop runs, so
        // all ten join while the load is still under way.
        auto store = makeStore();
        const QString address = url(QStringLiteral("/img/poster/1.png"));
        QList<QImage> results;
        std::vector<QCoro::Task<QImage>> tasks;
        // Declared after results and so destroyed before it: a callback still pending at an early
        // return is dropped while the list it writes to exists.
        QObject context;
        for (int i = 0; i < 5; ++i) {
            tasks.push_back(store->image(address));
            store->load(address, &context, [&results](const QImage &img) { results.append(img); });
        }
        for (auto &task : tasks)
            results.append(QCoro::waitFor(std::move(task)));
        // Waiting for the tasks says nothing about the callbacks, which may arrive later, so the
        // full count of ten is waited for.
        QTRY_COMPARE(results.size(), 10);

        QCOMPARE(m_standin.count(QStringLiteral("/img/poster/1.png")), 1);
        QVERIFY(!results.first().isNull());
        // Copies of a QImage share their pixels and their cache key, while a second decode of the
        // same bytes would have a key of its own.
        for (const QImage &img : std::as_const(results))
            QCOMPARE(img.cacheKey(), results.first().cacheKey());  // one decode for all
        QCOMPARE(store->memoryCount(), 1);
        QCOMPARE(store->cached(address).cacheKey(), results.first().cacheKey());
        QVERIFY(QFile::exists(store->imageFile(address)));

        // A later request is answered from memory without a load.
        QVERIFY(store->request(address).isFinished());
        QCOMPARE(m_standin.count(QStringLiteral("/img/poster/1.png")), 1);
    }

    void diskHitNeedsNoDownloadAndMarksFileUsed()
    {
        // The first store lives only in the inner block. It leaves the file on disk, and its
        // memory is gone before the second store is made.
        const QString address = url(QStringLiteral("/img/poster/2.png"));
        {
            auto first = makeStore();
            QVERIFY(!loadNow(*first, address).isNull());
        }
        // A fixed date that the real write cannot have produced, in whole seconds so that a coarse
        // file time still compares equal.
        const QDateTime now = QDateTime(QDate(2031, 5, 6), QTime(7, 8, 9), Qt::UTC);
        ImageStoreOptions options;
        options.clock = [now] { return now; };
        auto store = makeStore(options);
        const QImage img = loadNow(*store, address);
        QVERIFY(!img.isNull());
        // The one request is the first store's, so the second store was served from disk.
        QCOMPARE(m_standin.count(QStringLiteral("/img/poster/2.png")), 1);
        QCOMPARE(QFileInfo(store->imageFile(address)).lastModified().toUTC(), now);
    }

    void failedLoadsLeaveNothingBehind_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("404") << QStringLiteral("/img/nothing/1.png");
        QTest::newRow("unknown poster id") << QStringLiteral("/img/poster/999999999.png");
        QTest::newRow("not an image") << QStringLiteral("/img/broken/1.png");
    }
    void failedLoadsLeaveNothingBehind()
    {
        QFETCH(QString, path);
        auto store = makeStore();
        QVERIFY(loadNow(*store, url(path)).isNull());
        QVERIFY(imageFiles().isEmpty());
        QCOMPARE(store->memoryCount(), 0);
        // Nothing was kept: the next request tries again.
        QVERIFY(loadNow(*store, url(path)).isNull());
        // Two loads made two requests: a failure is not remembered, neither in memory nor as a
        // file.
        QCOMPARE(m_standin.count(path), 2);
        QVERIFY(imageFiles().isEmpty());
    }

    void corruptFileIsReplaced()
    {
        auto store = makeStore();
        const QString address = url(QStringLiteral("/img/poster/3.png"));
        // The eight bytes are the PNG signature, so the file passes for a PNG until it is decoded,
        // and only then fails.
        writeFile(store->imageFile(address), QByteArray("\x89PNG\r\n\x1a\n", 8) + "truncated");
        const QImage img = loadNow(*store, address);
        QVERIFY(!img.isNull());
        QCOMPARE(m_standin.count(QStringLiteral("/img/poster/3.png")), 1);
        // Reads the file itself, since the image returned above could be right while the damaged
        // file was still in place.
        QImageReader reader(store->imageFile(address));
        QCOMPARE(reader.read().size(), img.size());
    }

    void costlyImagesAreRefused_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<qint64>("maxBody");
        QTest::addColumn<int>("maxSide");
        QTest::addColumn<bool>("loads");
        // The limit of 20 becomes 20 << 20, or 20971520 bytes, and the noise image fits. In the
        // next row 0 becomes 100000 bytes, which it exceeds. In the last row the body is within
        // the limit and the side limit of 16 refuses the picture.
        QTest::newRow("body within limit") << QStringLiteral("/img/noise/1.png") << qint64(20) << 8192 << true;
        QTest::newRow("body over limit") << QStringLiteral("/img/noise/2.png") << qint64(0) << 8192 << false;
        QTest::newRow("pixels over limit") << QStringLiteral("/img/poster/4.png") << qint64(20) << 16 << false;
    }
    void costlyImagesAreRefused()
    {
        QFETCH(QString, path);
        QFETCH(qint64, maxBody);
        QFETCH(int, maxSide);
        QFETCH(bool, loads);
        ImageStoreOptions options;
        // In MiB, 0 meaning 100 KB: the noise images are about 300 KB.
        options.maxBodyBytes = maxBody ? maxBody << 20 : 100000;
        options.maxImageSide = maxSide;
        auto store = makeStore(options);
        QCOMPARE(!loadNow(*store, url(path)).isNull(), loads);
        QCOMPARE(imageFiles().size(), loads ? 1 : 0);
        QCOMPARE(store->memoryCount(), loads ? 1 : 0);
    }

    void oversizedFileOnDiskIsRemoved()
    {
        ImageStoreOptions options;
        options.maxImageSide = 16;
        auto store = makeStore(options);
        const QString address = url(QStringLiteral("/img/nothing/5.png"));
        // The width of 64 is over the limit of 16 while the height of 8 is within it: one side too
        // long is enough.
        writeFile(store->imageFile(address), pngBytes(64, 8));
        QVERIFY(loadNow(*store, address).isNull());
        QVERIFY(imageFiles().isEmpty());
    }

    // A disk that fills under the writer (a file-size limit in a child process) leaves no cut
    // image: nothing is committed, no temporary file stays, and the next load downloads the
    // image whole.
    void fullDiskLeavesNoCutImage()
    {
        const QString path = QStringLiteral("/img/noise/21.png");
        // Fetched without the store, as the reference for both comparisons at the end. This
        // request is in the log too, hence the reset before the count is taken.
        const QByteArray bytes = m_standin.call("GET", path).body;
        QVERIFY(bytes.size() > 100000);
        auto store = makeStore();
        const QString address = url(path);
        // Limits set by setrlimit hold for a whole process, so the write is done in a child and
        // the test's own process keeps its normal limits.
        const pid_t child = fork();
        if (child == 0) {
            // The cap is 64 KiB and the picture is over 100000 bytes, so the write breaks off part
            // way.
            struct rlimit limit {65536, 65536};
            setrlimit(RLIMIT_FSIZE, &limit);
            // By default this signal ends the process at the limit. Ignored, it lets the write
            // return an error, as a full disk does.
            signal(SIGXFSZ, SIG_IGN);
            store->saveImageFile(address, bytes);
            // Leaves without running destructors or exit handlers. The child holds copies of the
            // parent's fixture and temporary folder, and cleaning those up would pull them from
            // under the parent.
            _exit(0);
        }
        QVERIFY(child > 0);
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        // False when a signal ended the child, so a crash in saving is not taken for a failed
        // write.
        QVERIFY(WIFEXITED(status));
        QVERIFY(imageFiles().isEmpty());

        m_standin.reset();
        const QImage img = loadNow(*store, address);
        QCOMPARE(m_standin.count(path), 1);
        // Converted to the loaded image's format first, because images in different formats do not
        // compare equal even with the same colours.
        QCOMPARE(img, QImage::fromData(bytes).convertToFormat(img.format()));
        QFile file(store->imageFile(address));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file holds the bytes as the service sent them, not a fresh encoding of the decoded
        // picture.
        QCOMPARE(file.readAll(), bytes);
    }

    // A trickle that keeps the idle limit at bay still ends at the whole-request limit.
    void slowDownloadsEnd_data()
    {
        QTest::addColumn<int>("trickleMs");
        QTest::addColumn<int>("requestMs");
        QTest::addColumn<int>("idleMs");
        // Pauses of 20 ms never come near the idle limit of 5000, so only the 400 ms for the whole
        // request can end the load. In the next row one pause of 3000 ms is past the idle limit of
        // 300, long before the 60000 for the whole.
        QTest::newRow("whole-request limit") << 20 << 400 << 5000;
        QTest::newRow("idle limit") << 3000 << 60000 << 300;
    }
    void slowDownloadsEnd()
    {
        QFETCH(int, trickleMs);
        QFETCH(int, requestMs);
        QFETCH(int, idleMs);
        const QString path = QStringLiteral("/img/poster/12.png");
        QVERIFY(m_standin.script(path, {{"trickle_ms", trickleMs}}));
        ImageStoreOptions options;
        options.requestTimeoutMs = requestMs;
        options.idleTimeoutMs = idleMs;
        auto store = makeStore(options);
        QFuture<QImage> future = store->request(url(path));
        // The wait of 2500 ms is shorter than the long limit in either row, 5000 and 60000, so the
        // load must have ended by the limit the row is named after.
        QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), 2500);
        QVERIFY(future.result().isNull());
        QVERIFY(imageFiles().isEmpty());
        QCOMPARE(store->memoryCount(), 0);
    }

    // Links in the image cache are foreign: a linked image file is not shown, and neither a
    // load nor a clear writes or removes anything through a link.
    void linksAreNotFollowed_data()
    {
        QTest::addColumn<QString>("link");  // "file", "img" or "api"
        QTest::addColumn<QString>("op");    // "load" or "clear"
        QTest::newRow("linked image file, load") << "file" << "load";
        QTest::newRow("linked image folder, load") << "img" << "load";
        QTest::newRow("linked image folder, clear") << "img" << "clear";
        QTest::newRow("linked answer folder, clear") << "api" << "clear";
        QTest::newRow("linked image file, clear") << "file" << "clear";
    }
    void linksAreNotFollowed()
    {
        QFETCH(QString, link);
        QFETCH(QString, op);
        QTemporaryDir outside;
        QVERIFY(outside.isValid());
        const QString path = QStringLiteral("/img/poster/13.png");
        const QString address = url(path);
        // Red, so that one pixel tells the foreign picture from the downloaded one.
        const QByteArray foreign = pngBytes(8, 8, Qt::red);
        auto store = makeStore();
        QString at;
        QString target;
        if (link == "file") {
            target = outside.path() + QStringLiteral("/a.png");
            writeFile(target, foreign);
            at = store->imageFile(address);
        } else {
            target = outside.path() + QStringLiteral("/dir");
            // The file carries the name the store would look for, so following the linked folder
            // would find it as a cache hit.
            writeFile(target + u'/' + QFileInfo(store->imageFile(address)).fileName(), foreign);
            at = link == "img" ? store->imageDirectory() : store->apiDirectory();
            // A link cannot be made where something already exists, so a folder the store has
            // created gives way first.
            QDir(at).removeRecursively();
        }
        QVERIFY(QFile::link(target, at));
        // Runs before the store and both temporary folders are destroyed, so their cleanup meets
        // no link. Removing a link this way leaves its target alone.
        const auto unlink = qScopeGuard([at] { if (QFileInfo(at).isSymLink()) QFile::remove(at); });
        const QDateTime time = QFileInfo(target).lastModified();

        if (op == "load") {
            const QImage img = loadNow(*store, address);
            QVERIFY(!img.isNull());
            QVERIFY(img.pixelColor(0, 0) != QColor(Qt::red));  // the downloaded image
            QCOMPARE(m_standin.count(path), 1);
        } else {
            store->clear();
            QVERIFY(QFileInfo(store->imageDirectory()).isDir());
        }
        const QString kept = link == "file" ? target : target + u'/' + QFileInfo(store->imageFile(address)).fileName();
        QFile file(kept);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), foreign);
        // A cache hit sets the file's time and a new entry sets its folder's time, so an unchanged
        // time shows that neither went through the link.
        QCOMPARE(QFileInfo(target).lastModified(), time);
        // The one entry is the target itself; nothing was added beside it.
        QCOMPARE(QDir(outside.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(), 1);
    }

    void trimKeepsNewestWithinBudget_data()
    {
        // Files are counted from the newest, and the first one to pass the budget goes together
        // with all older ones. With 300, 150, 100 and 50 against 500 the sums are 300, 450 and
        // 550, so two stay; the 50 goes too, although 450 and 50 would fit.
        QTest::addColumn<QList<qint64>>("sizes");  // newest first
        QTest::addColumn<qint64>("budget");
        QTest::addColumn<int>("kept");               // how many of the newest stay
        // Sizes in KiB.
        QTest::newRow("passes at the third") << QList<qint64>{300, 150, 100, 50} << qint64(500) << 2;
        // A sum equal to the budget still fits: 300 and 200 make 500 and stay, and the 1 after
        // them goes.
        QTest::newRow("exactly the budget") << QList<qint64>{300, 200, 1} << qint64(500) << 2;
        QTest::newRow("all within") << QList<qint64>{100, 100} << qint64(500) << 2;
        // The newest file alone passes the budget, so nothing is kept, not even the small files
        // that would fit.
        QTest::newRow("newest alone too large") << QList<qint64>{600, 10, 10} << qint64(500) << 0;
        QTest::newRow("a small older file goes too") << QList<qint64>{400, 200, 1} << qint64(500) << 1;
        QTest::newRow("zero budget") << QList<qint64>{1, 1} << qint64(0) << 0;
    }
    void trimKeepsNewestWithinBudget()
    {
        QFETCH(QList<qint64>, sizes);
        QFETCH(qint64, budget);
        QFETCH(int, kept);
        auto store = makeStore();
        const QDateTime newest = QDateTime::currentDateTimeUtc().addDays(-1);
        // Names run against the age so that neither name nor listing order can stand in for time.
        QStringList names;
        // The newest file is z.img, the next y.img and so on, each an hour older than the one
        // before.
        for (int i = 0; i < sizes.size(); ++i) {
            names << QStringLiteral("%1.img").arg(QChar(u'z' - i));
            writeFile(store->imageDirectory() + u'/' + names.last(), sizes[i] * 1024,
                      newest.addSecs(-3600 * i));
        }
        store->trimDisk(budget * 1024);
        // Both lists are sorted before comparing, because the names run backwards while a listing
        // comes in an order of its own.
        QStringList left = imageFiles();
        left.sort();
        QStringList expected = names.mid(0, kept);
        expected.sort();
        QCOMPARE(left, expected);
    }

    void trimRunsAtStart()
    {
        const QString folder = m_root->path() + QStringLiteral("/img");
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // The two files come to 550 MiB against the default budget, which has room for the newer
        // 300 but not for both. They are sparse and take up next to no disk space.
        writeFile(folder + QStringLiteral("/new.img"), 300 << 20, now);
        writeFile(folder + QStringLiteral("/old.img"), 250 << 20, now.addDays(-1));
        ImageStoreOptions options;
        options.trimAtStart = true;
        ImageStore store(m_root->path(), options);
        // Polled, as the trim need not be done when the constructor returns.
        QTRY_VERIFY(!QFile::exists(folder + QStringLiteral("/old.img")));
        QVERIFY(QFile::exists(folder + QStringLiteral("/new.img")));
    }

    void diskUsage_data()
    {
        QTest::addColumn<QList<qint64>>("sizes");
        QTest::addColumn<double>("megabytes");
        QTest::newRow("one MiB") << QList<qint64>{1048576} << 1.0;
        QTest::newRow("empty root") << QList<qint64>{} << 0.0;
        // The sizes add up to 786433 bytes, which is 0.75 MiB and one byte. Dividing by a power of
        // two is exact in a double, so the comparison needs no tolerance.
        QTest::newRow("nested and fractional") << QList<qint64>{524288, 262144, 1} << 0.75 + 1.0 / 1048576;
    }
    void diskUsage()
    {
        QFETCH(QList<qint64>, sizes);
        QFETCH(double, megabytes);
        // Files with an even index go to img and those with an odd one to api/x, so both caches
        // and a nested folder are part of the sum.
        for (int i = 0; i < sizes.size(); ++i)
            writeFile(m_root->path() + QStringLiteral("/%1/f%2").arg(i % 2 ? "api/x" : "img").arg(i),
                      QByteArray(sizes[i], 'x'));
        QCOMPARE(ImageStore::diskUsageMB(m_root->path()), megabytes);
        QCOMPARE(ImageStore::diskUsageMB(m_root->path() + QStringLiteral("/absent")), 0.0);
    }

    void clearEmptiesBothCaches()
    {
        auto store = makeStore();
        const QString address = url(QStringLiteral("/img/poster/6.png"));
        QVERIFY(!loadNow(*store, address).isNull());
        writeFile(store->apiDirectory() + QStringLiteral("/abc.json"), QByteArray("{}"));
        // A file in a subfolder, which the store does not make itself, checks that clearing goes
        // deeper than the image files.
        writeFile(store->imageDirectory() + QStringLiteral("/sub/stray"), QByteArray("x"));

        store->clear();
        QCOMPARE(store->memoryCount(), 0);
        QVERIFY(store->cached(address).isNull());
        // The two folders end differently: the one for answers is gone, while the one for images
        // stays, empty and ready for the next save.
        QVERIFY(!QFileInfo::exists(store->apiDirectory()));
        QVERIFY(QFileInfo(store->imageDirectory()).isDir());
        QVERIFY(QDir(store->imageDirectory()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));

        QVERIFY(!loadNow(*store, address).isNull());
        // The second request shows that neither memory nor disk could still answer after the
        // clear.
        QCOMPARE(m_standin.count(QStringLiteral("/img/poster/6.png")), 2);
        QVERIFY(QFile::exists(store->imageFile(address)));
    }

    // Views ask for the picture as shown: shapes of one address share its one download, each
    // shape is decoded and resampled once, and memory keeps the shown forms, not the full decode.
    void shapesShareOneDownloadAndKeepOnlyTheShownForm()
    {
        auto store = makeStore();
        const QString address = url(QStringLiteral("/img/poster/2.png"));
        // The two shapes differ in size and in the second value, 7 against 0, which decides
        // whether the corners are cut.
        const ImageShape poster{QSize(93, 140), 7, int(Qt::AlignTop | Qt::AlignHCenter)};
        const ImageShape wide{QSize(205, 116), 0, int(Qt::AlignTop | Qt::AlignHCenter)};
        std::vector<QCoro::Task<QImage>> tasks;
        for (int i = 0; i < 3; ++i) {
            tasks.push_back(store->image(address, poster));
            tasks.push_back(store->image(address, wide));
        }
        QList<QImage> results;
        for (auto &task : tasks)
            results.append(QCoro::waitFor(std::move(task)));
        QCOMPARE(m_standin.count(QStringLiteral("/img/poster/2.png")), 1);
        for (int i = 0; i < results.size(); ++i) {
            // Results alternate between poster and wide, so i % 2 picks the first result of the
            // same shape. Equal cache keys then mean that it was made once.
            const QImage &expected = results.at(i % 2);
            QCOMPARE(results.at(i).size(), i % 2 ? wide.pixels : poster.pixels);
            QCOMPARE(results.at(i).cacheKey(), expected.cacheKey());
        }
        // Rounded corners are cut; a square cut stays opaque.
        QCOMPARE(qAlpha(results.at(0).pixel(0, 0)), 0);
        QCOMPARE(qAlpha(results.at(0).pixel(46, 70)), 255);
        QVERIFY(!results.at(1).hasAlphaChannel());
        QCOMPARE(store->memoryCount(), 2);
        QCOMPARE(store->memoryBytes(), results.at(0).sizeInBytes() + results.at(1).sizeInBytes());
        // The plain address stands for the full decode, which must not stay in memory beside the
        // shown forms.
        QVERIFY(store->cached(address).isNull());
        QCOMPARE(store->cached(address, poster).cacheKey(), results.at(0).cacheKey());

        // From the file on a later run: decoded and shaped again, no download.
        auto later = makeStore();
        const QImage again = QCoro::waitFor(later->image(address, poster));
        QCOMPARE(again.size(), poster.pixels);
        QCOMPARE(m_standin.count(QStringLiteral("/img/poster/2.png")), 1);
        QCOMPARE(later->memoryCount(), 1);
    }

    // A picture asked for first (the one on screen) is decoded before the loads already waiting.
    void firstLoadGoesAheadOfWaitingOnes()
    {
        const int waiting = 40;
        QStringList addresses;
        // This makes 41 addresses: 40 that wait and the last one, which is asked for ahead of
        // them.
        for (int i = 0; i <= waiting; ++i)
            addresses << url(QStringLiteral("/img/poster/%1.png").arg(100 + i));
        {
            // Fills the disk cache and goes out of scope, so that the order measured below depends
            // on decoding alone and not on the network.
            auto filler = makeStore();
            for (const QString &a : addresses)
                QVERIFY(!QCoro::waitFor(filler->image(a)).isNull());
        }
        auto store = makeStore();  // the files on disk, nothing in memory
        const ImageShape shape{QSize(93, 140)};
        QStringList order;
        // The task and the name are taken by value, so they live in the coroutine's frame. The
        // reference to order is reached through the lambda object, which therefore has to outlive
        // the tasks; it is declared before them.
        auto note = [&order](QCoro::Task<QImage> task, QString name) -> QCoro::Task<> {
            co_await std::move(task);
            order << name;
        };
        std::vector<QCoro::Task<>> tasks;
        for (int i = 0; i < waiting; ++i)
            tasks.push_back(note(store->image(addresses.at(i), shape), addresses.at(i)));
        // Asked for last, but with the flag that sends it ahead of the queue.
        tasks.push_back(note(store->image(addresses.last(), shape, true), QStringLiteral("first")));
        // Taking its turn, the picture would finish near position 40. The check below wants it
        // under 40 - 8 = 32.
        QTRY_COMPARE(order.size(), waiting + 1);
        // Behind the loads the decoding threads had begun, not among the last ones (where it
        // lands taking its turn), with room for a machine that stalls the asking thread.
        QVERIFY2(order.indexOf(QStringLiteral("first")) < waiting - 8, qPrintable(order.join(u' ')));
    }

    void memoryKeepsTheMostRecent()
    {
        auto store = makeStore();
        // One more than memory holds, so exactly one picture has to go.
        const int n = ImageStore::memoryCountLimit + 1;
        const QByteArray bytes = pngBytes(4, 4);
        // Names under .invalid never resolve, so each picture can come only from the file written
        // beforehand.
        auto address = [](int i) { return QStringLiteral("https://images.invalid/%1.png").arg(i); };
        for (int i = 0; i < n; ++i)
            writeFile(store->imageFile(address(i)), bytes);
        for (int i = 0; i < n; ++i) {
            QVERIFY(!loadNow(*store, address(i)).isNull());
            if (i == 1)
                QVERIFY(!store->cached(address(0)).isNull());  // 0 is now the more recent
        }
        QCOMPARE(store->memoryCount(), ImageStore::memoryCountLimit);
        QVERIFY(!store->cached(address(0)).isNull());
        // Looking up 0 made 1 the least recently used, so 1 goes when the last picture comes in.
        // By age alone it would have been 0.
        QVERIFY(store->cached(address(1)).isNull());
        QVERIFY(!store->cached(address(n - 1)).isNull());
    }

    // Shown forms are counted by their pixels: the oldest go once the bytes pass the limit.
    void memoryIsBoundedByBytes()
    {
        auto store = makeStore();
        const ImageShape large{QSize(2048, 2048)};  // 16 MiB each
        // Four bytes a pixel, in 64 bits from the first factor on, so the product and its
        // multiples cannot overflow an int.
        const qint64 each = qint64(2048) * 2048 * 4;
        const int fit = int(ImageStore::memoryByteLimit / each);
        const QByteArray bytes = pngBytes(4, 4);
        auto address = [](int i) { return QStringLiteral("https://images.invalid/large%1.png").arg(i); };
        // Runs up to and including fit, one picture more than the limit has room for, so that the
        // first one is pushed out.
        for (int i = 0; i <= fit; ++i) {
            // A file of 4 by 4 pixels is enough: the memory taken depends on the size of the
            // shape, not on that of the source.
            writeFile(store->imageFile(address(i)), bytes);
            const QImage shown = QCoro::waitFor(store->image(address(i), large));
            QCOMPARE(shown.size(), large.pixels);
            // Shown, so not only within the budget of pictures no view shows.
            store->use(large.key(address(i)), shown);
        }
        QCOMPARE(store->memoryCount(), fit);
        QCOMPARE(store->memoryBytes(), fit * each);
        QVERIFY(!store->cachedByKey(large.key(address(fit))).isNull());
        QVERIFY(store->cachedByKey(large.key(address(0))).isNull());
    }

    // Pictures no view shows are kept within a budget of their own, the least recently used
    // going first; those shown stay. A view's use given back makes its picture one of them.
    void unshownPicturesHaveTheirOwnBudget()
    {
        auto store = makeStore();
        const ImageShape shape{QSize(1024, 1024)};  // 4 MiB each
        const qint64 each = qint64(1024) * 1024 * 4;
        const int fit = int(ImageStore::idleByteLimit / each);
        const QByteArray bytes = pngBytes(4, 4);
        auto address = [](int i) { return QStringLiteral("https://images.invalid/idle%1.png").arg(i); };
        auto key = [&](int i) { return shape.key(address(i)); };
        auto load = [&](int i) {
            writeFile(store->imageFile(address(i)), bytes);
            return QCoro::waitFor(store->image(address(i), shape));
        };
        const QImage shown = load(0);
        // Marks picture 0 as shown by a view, which takes it out of the idle budget.
        store->use(key(0), shown);
        // Loads fit + 1 pictures that no view shows, one over the budget, so picture 1, the oldest
        // of them, goes.
        for (int i = 1; i <= fit + 1; ++i)
            QVERIFY(!load(i).isNull());
        QCOMPARE(store->idleBytes(), fit * each);
        // The shown one and the most recent others (looking a key up makes it recent).
        QCOMPARE(store->memoryBytes(), (fit + 1) * each);
        QVERIFY(store->cachedByKey(key(1)).isNull());
        QVERIFY(!store->cachedByKey(key(fit + 1)).isNull());

        // Given back, picture 0 would make fit + 1 idle ones. It was used longest ago, so it is
        // itself the one to go, and the idle sum stays as it was.
        store->letGo(key(0));
        QCOMPARE(store->idleBytes(), fit * each);
        QVERIFY(store->cachedByKey(key(0)).isNull());
        QVERIFY(!store->cachedByKey(key(fit + 1)).isNull());
        // Shown again after memory let it go: kept again.
        store->use(key(0), shown);
        // The local copy kept the pixels alive, so use() could put the same picture back. It
        // counts as shown, which leaves the idle sum unchanged.
        QCOMPARE(store->cachedByKey(key(0)).cacheKey(), shown.cacheKey());
        QCOMPARE(store->idleBytes(), fit * each);
    }

    void callbackIsDroppedWithItsContext()
    {
        auto store = makeStore();
        const QString address = url(QStringLiteral("/img/poster/7.png"));
        bool called = false;
        auto *context = new QObject;
        store->load(address, context, [&called](const QImage &) { called = true; });
        // Deleted before the event loop has run, so the load cannot have been answered yet.
        delete context;
        // Joins the load already under way. Once it is finished, the callback would have been due,
        // which makes its absence meaningful.
        QFuture<QImage> future = store->request(address);
        QTRY_VERIFY(future.isFinished());
        // Delivers anything still queued, so a callback that was merely late would show up here.
        QCoreApplication::processEvents();
        QVERIFY(!called);
        // Only the callback goes with its context; the load itself is carried through.
        QVERIFY(!future.result().isNull());
    }

    void callbackIsNeverSynchronous()
    {
        auto store = makeStore();
        const QString address = url(QStringLiteral("/img/poster/8.png"));
        // Puts the picture in memory first, the case in which an answer within the call would be
        // easiest to give.
        QVERIFY(!loadNow(*store, address).isNull());
        int calls = 0;
        QObject context;
        // A null image adds 100, so a failed load cannot come out as the expected 1.
        store->load(address, &context, [&calls](const QImage &img) { calls += img.isNull() ? 100 : 1; });
        QCOMPARE(calls, 0);
        QTRY_COMPARE(calls, 1);
    }

    void callersOnOtherThreadsAreAnsweredThere()
    {
        auto store = makeStore();
        const QString address = url(QStringLiteral("/img/poster/11.png"));
        QThread worker;
        worker.start();
        QObject context;
        context.moveToThread(&worker);
        // Atomic, because they are written on the worker and read on the test's thread. Each
        // thread pointer is stored before loaded is raised, so both are set once the count reaches
        // 2.
        QAtomicPointer<QThread> callbackThread, coroutineThread;
        QAtomicInt loaded;
        // The context lives on the worker, so the call is queued and both loads start there.
        QMetaObject::invokeMethod(&context, [&] {
            store->load(address, &context, [&](const QImage &img) {
                callbackThread = QThread::currentThread();
                loaded.fetchAndAddOrdered(img.isNull() ? 0 : 1);
            });
            // The lambda captures nothing and gets all it needs as arguments. Its closure is gone
            // after this statement, while the suspended coroutine still uses its own copies of the
            // arguments.
            [](ImageStore *s, QString a, QAtomicPointer<QThread> *where, QAtomicInt *n) -> QCoro::Task<> {
                const QImage img = co_await s->image(a);
                *where = QThread::currentThread();
                n->fetchAndAddOrdered(img.isNull() ? 0 : 1);
            }(store.get(), address, &coroutineThread, &loaded);
        });
        QTRY_COMPARE(loaded.loadAcquire(), 2);
        QCOMPARE(callbackThread.loadAcquire(), &worker);
        QCOMPARE(coroutineThread.loadAcquire(), &worker);
        QCOMPARE(m_standin.count(QStringLiteral("/img/poster/11.png")), 1);
        // An object can be moved only from the thread it lives in, so the worker sends the context
        // back. The call blocks until that is done, and the context can then be destroyed here.
        QMetaObject::invokeMethod(&context, [&context] { context.moveToThread(QCoreApplication::instance()->thread()); },
                                  Qt::BlockingQueuedConnection);
        worker.quit();
        // A QThread must not be destroyed while it is running, so the test waits for its end.
        worker.wait();
    }

    void sharedInstanceIsTheQmlSingleton()
    {
        ImageStore *shared = ImageStore::shared();
        // create() is what the QML engine calls for a singleton. It must hand out the shared
        // object, or views and C++ code would each have a cache of their own.
        QCOMPARE(ImageStore::create(nullptr, nullptr), shared);
        QCOMPARE(ImageStore::shared(), shared);
        QCOMPARE(shared->rootDirectory(), CachePaths::rootDirectory());
        QCOMPARE(shared->imageDirectory(), CachePaths::imageDirectory());
        QCOMPARE(shared->apiDirectory(), CachePaths::apiDirectory());
        QVERIFY(QFileInfo(CachePaths::imageDirectory()).isDir());
        // Ties the file name to its parts: the key of the address with .img after it, in the image
        // folder.
        QCOMPARE(shared->imageFile(QStringLiteral("https://a.example/p.png")),
                 CachePaths::imageDirectory() + u'/' + CachePaths::fileKey(QStringLiteral("https://a.example/p.png"))
                     + QStringLiteral(".img"));
    }

    void destroyingTheStoreEndsWaitsWithoutImage()
    {
        auto store = makeStore();
        QCoro::Task<QImage> task = store->image(url(QStringLiteral("/img/noise/9.png")));
        QFuture<QImage> future = store->request(url(QStringLiteral("/img/noise/10.png")));
        // Destroyed before the event loop has run, with one coroutine and one future still
        // waiting.
        store.reset();
        // The destructor must finish the future itself, since nothing is left afterwards that
        // could.
        QVERIFY(future.isFinished());
        // The awaiting coroutine resumes: with the image if it made it, with none otherwise.
        QCoro::waitFor(std::move(task));
    }
};

QTEST_GUILESS_MAIN(TestImageStore)
#include "tst_imagestore.moc"
