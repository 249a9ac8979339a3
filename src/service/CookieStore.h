#pragma once
// The service's cookies kept across launches: restored from the platform's secret store into
// the client's cookie jar at start, and written back after answers when the list changed.
// A session cookie is stored with an expiry 60 days ahead. When the store fails or does not
// answer, cookies are kept in memory for the rest of the run.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QNetworkCookie>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <optional>

class QNetworkCookieJar;

class CookieStore : public QObject
{
    Q_OBJECT

public:
    static constexpr int storeTimeoutMs = 5000;
    static constexpr qint64 sessionCookieLifeS = 5184000;  // 60 days

    // `site`: the address whose cookies are kept. `clock`: "now" for added expiries.
    CookieStore(QNetworkCookieJar *jar, QUrl site, std::function<QDateTime()> clock,
                QObject *parent = nullptr);

    // Starts reading the stored list; restored() follows (also after a failure or time-out).
    void restore();
    // Stores the jar's cookies of the site when they changed since the last write.
    void save();

    bool ready() const { return m_ready; }
    bool usable() const { return m_usable; }
    bool writePending() const { return m_writeInFlight; }

    // The cookies of a stored list, in order; none when the list cannot be read as a whole.
    // Entries that the platform does not take as one cookie with a name and a domain are left out.
    static std::optional<QList<QNetworkCookie>> parse(const QByteArray &stored);

signals:
    void restored();
    void written(bool ok);

private:
    static QString serviceName();
    QDateTime now() const { return m_clock ? m_clock() : QDateTime::currentDateTimeUtc(); }
    void finishRestore(const QByteArray &stored, bool storeAnswered);
    void writeStored();

    QPointer<QNetworkCookieJar> m_jar;
    QUrl m_site;
    std::function<QDateTime()> m_clock;
    bool m_ready = false;
    bool m_usable = true;
    bool m_writeInFlight = false;
    int m_job = 0;              // ignores answers of jobs that timed out
    QByteArray m_storedKey;     // the list last written (or restored), without added expiries
    QDateTime m_storedAt;
    QByteArray m_wantedKey;
    QByteArray m_wantedText;
};
