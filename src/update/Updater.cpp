/*
 * Holds at most one offer and decides when it appears, lasts and goes. The constructor restores a
 * stored required offer, check() replaces or withdraws it by the service's answer, and the
 * remaining methods carry out the user's choice. Changes after construction pass through
 * setOffer() and setBusy(), which signal only real changes. Dismissing and postponing leave a
 * required offer in place.
 */
#include "Updater.h"

#include "Api.h"
#include "BuildConfig.h"
#include "UpdateTexts.h"

#include <QDesktopServices>
#include <QQmlEngine>
#include <QSettings>

Updater::Updater(Api *api, qint64 currentBuild, QObject *parent)
    : QObject(parent),
      m_api(api),
      m_currentBuild(currentBuild),
      m_last(QDateTime::fromSecsSinceEpoch(0, Qt::UTC)),
      m_open([](const QUrl &url) { return QDesktopServices::openUrl(url); })
{
    QSettings settings;
    // Kept only while the running build is older: a stored build 120 is restored in 119 and erased
    // in 120. A value that does not decode is erased too.
    const auto stored = UpdateOffer::decode(settings.value(QLatin1String(requiredKey)).toByteArray());
    if (stored && m_currentBuild < stored->build)
        m_offer = stored;
    else
        settings.remove(QLatin1String(requiredKey));
}

Updater *Updater::shared()
{
    static Updater *instance = new Updater(Api::shared(), BuildConfig::buildNumber);
    return instance;
}

Updater *Updater::create(QQmlEngine *, QJSEngine *)
{
    Updater *u = shared();
    // Without this the QML engine could delete the object that shared() goes on handing out.
    QQmlEngine::setObjectOwnership(u, QQmlEngine::CppOwnership);
    return u;
}

QString Updater::serviceAddress() const
{
    const QString host = m_api ? m_api->host() : QString::fromUtf8(BuildConfig::serviceHost);
    return QStringLiteral("https://") + host + QStringLiteral("/");
}

void Updater::setOffer(std::optional<UpdateOffer> offer)
{
    if (offer == m_offer)
        return;
    m_offer = std::move(offer);
    emit offerChanged();
}

void Updater::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

QCoro::Task<void> Updater::check(bool force)
{
    // One check at a time, even when forced; the flag is set before the first suspension.
    if (m_busy || !m_api)
        co_return;
    // Unforced checks are at least half an hour apart. The time starts at the epoch, so the first
    // one goes through.
    if (!force && m_last.secsTo(now()) < 1800)
        co_return;
    setBusy(true);
    // The object may be destroyed while the request is pending, so no member is touched after the
    // wait until this pointer has been tested.
    QPointer<Updater> self(this);
    J data;
    // Carries the failure out of the handler, so that success and failure both pass the test of
    // self first.
    bool failed = false;
    try {
        // The service decides what is offered; only the start-up restore compares builds.
        Fields fields;
        fields.insert(QString::fromUtf8("platform"), QString::fromUtf8("linux"));
        fields.insert(QString::fromUtf8("installed"), QString::number(m_currentBuild));
        data = co_await m_api->get(QString::fromUtf8("app_release"), fields);
    } catch (const ApiError &) {
        failed = true;
    }
    if (!self)
        co_return;
    if (failed) {
        // Backdated by 1500 of the 1800 seconds, so an unforced retry is possible after five
        // minutes.
        m_last = now().addSecs(-1500);
        setBusy(false);
        co_return;
    }
    m_last = now();
    const J u = data["update"];
    // An answer without an update object changes nothing: the shown offer and the stored one both
    // stay.
    if (!u.isObject()) {
        setBusy(false);
        co_return;
    }
    const J rel = u["release"];
    QSettings settings;
    if (u["required"].toBool() && rel.isObject()) {
        const UpdateOffer offer(rel, true);
        // Stored as well as shown, so quitting does not get rid of a required offer.
        settings.setValue(QLatin1String(requiredKey), offer.encode());
        setOffer(offer);
        setBusy(false);
        co_return;
    }
    // The answer no longer names a required release, so both the stored copy and the shown one are
    // withdrawn.
    settings.remove(QLatin1String(requiredKey));
    if (m_offer && m_offer->required)
        setOffer(std::nullopt);
    if (!u["available"].toBool() || !rel.isObject()) {
        setBusy(false);
        co_return;
    }
    const UpdateOffer candidate(rel, false);
    // Only the exact postponed build is held back; a different number is offered again. An offer
    // already on show is not replaced by an optional one. With nothing postponed the key reads 0,
    // so a build of 0 is not offered.
    if (candidate.build == settings.value(QLatin1String(skipKey), 0).toLongLong() || m_offer) {
        setBusy(false);
        co_return;
    }
    setOffer(candidate);
    setBusy(false);
}

bool Updater::openDownload()
{
    if (!m_offer)
        return false;
    const QString https = QStringLiteral("https://");
    QString address;
    // The download address comes first, then the release page, then the service's own page; an
    // address without the https prefix is passed over.
    if (m_offer->downloadURL.startsWith(https))
        address = m_offer->downloadURL;
    else if (m_offer->pageURL.startsWith(https))
        address = m_offer->pageURL;
    else
        address = serviceAddress() + QStringLiteral("web/apps.php#download-linux");
    // Strict mode refuses a malformed address, where the default mode would try to correct it.
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    return m_open(url);
}

void Updater::dismissOffer()
{
    // Nothing is stored here, unlike in postpone(), so a later check can bring the same build
    // back.
    if (m_offer && !m_offer->required)
        setOffer(std::nullopt);
}

void Updater::postpone()
{
    if (!m_offer || m_offer->required)
        return;
    // A single number is kept, so postponing another build replaces the former one.
    QSettings().setValue(QLatin1String(skipKey), m_offer->build);
    setOffer(std::nullopt);
}

QString Updater::downloadFromGate()
{
    if (openDownload())
        return QStringLiteral("The new version is downloading in your browser. Quit Brinvale, then "
                              "open the download and replace the app in Applications.");
    const QString page = m_offer ? m_offer->pageURL : QString();
    return QStringLiteral("Couldn’t open your browser. Download the new version from ")
           + UpdateTexts::clip(page.isEmpty() ? serviceAddress() : page, UpdateTexts::addressChars);
}

void Updater::updateFromCard()
{
    // Opened before the dismissal, because openDownload() reads the offer that dismissOffer()
    // clears. The card goes even when the browser did not open.
    const bool opened = openDownload();
    emit toastRequested(opened ? QStringLiteral("The new version is downloading in your browser — open it to update.")
                               : QStringLiteral("Couldn’t open your browser."));
    dismissOffer();
}
