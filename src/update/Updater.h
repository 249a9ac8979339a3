#pragma once
// Asks the service for newer builds, holds the offer the views show, keeps a required offer
// across launches and the build the user postponed.
#include "UpdateOffer.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

class Api;
class QQmlEngine;
class QJSEngine;

class Updater : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool hasOffer READ hasOffer NOTIFY offerChanged)
    Q_PROPERTY(bool required READ required NOTIFY offerChanged)
    Q_PROPERTY(UpdateOffer offer READ offerValue NOTIFY offerChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    static constexpr const char *requiredKey = "tsr.update.required";
    static constexpr const char *skipKey = "tsr.update.skip";

    // Runs the start-up restore of a stored required offer.
    explicit Updater(Api *api, qint64 currentBuild, QObject *parent = nullptr);
    static Updater *shared();
    static Updater *create(QQmlEngine *, QJSEngine *);

    QCoro::Task<void> check(bool force);
    Q_INVOKABLE void checkNow(bool force) { check(force); }

    bool openDownload();
    void dismissOffer();
    // The update card's Later: never offer this build again.
    Q_INVOKABLE void postpone();
    // The gate's Download update: opens the download and returns the status line.
    Q_INVOKABLE QString downloadFromGate();
    // The card's Update: opens the download, asks for a toast that says how it went,
    // dismisses the card.
    Q_INVOKABLE void updateFromCard();

    const std::optional<UpdateOffer> &offer() const { return m_offer; }
    void setOffer(std::optional<UpdateOffer> offer);
    bool hasOffer() const { return m_offer.has_value(); }
    bool required() const { return m_offer && m_offer->required; }
    UpdateOffer offerValue() const { return m_offer.value_or(UpdateOffer{}); }
    bool busy() const { return m_busy; }
    qint64 currentBuild() const { return m_currentBuild; }
    QDateTime last() const { return m_last; }

    // What the platform owns, replaceable in tests.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    void setUrlOpener(std::function<bool(const QUrl &)> opener) { m_open = std::move(opener); }

signals:
    void offerChanged();
    void busyChanged();
    // A message for the user; the application shows it as its toast.
    void toastRequested(const QString &text);

private:
    QDateTime now() const { return m_clock ? m_clock() : QDateTime::currentDateTimeUtc(); }
    QString serviceAddress() const;
    void setBusy(bool busy);

    QPointer<Api> m_api;
    qint64 m_currentBuild;
    std::optional<UpdateOffer> m_offer;
    QDateTime m_last;
    bool m_busy = false;
    std::function<QDateTime()> m_clock;
    std::function<bool(const QUrl &)> m_open;
};
