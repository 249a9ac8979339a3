#pragma once
// State and rules of the Account page: the sign-in / create-account form with its validation,
// the signed-in header's actions, the cache size (measured off the GUI thread) and clearing it,
// and the version line. AccountView.qml only draws it.
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <QCoro/QCoroTask>
#include <functional>

class Api;
class AppModel;

class AccountModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Api *api READ api WRITE setApi NOTIFY apiChanged)
    Q_PROPERTY(AppModel *appModel READ appModel WRITE setAppModel NOTIFY appModelChanged)
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)
    Q_PROPERTY(bool registerMode READ registerMode NOTIFY registerModeChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY emailChanged)
    // Kept while a request sends it and after a failed one; emptied after a successful answer.
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    // Lets the field follow the clearing without reading the password back.
    Q_PROPERTY(bool passwordEmpty READ passwordEmpty NOTIFY passwordChanged)
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(double cacheMB READ cacheMB NOTIFY cacheMBChanged)
    Q_PROPERTY(QString cacheLabel READ cacheLabel NOTIFY cacheMBChanged)
    Q_PROPERTY(QString title READ title NOTIFY registerModeChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY registerModeChanged)
    Q_PROPERTY(QString passwordLabel READ passwordLabel NOTIFY registerModeChanged)
    Q_PROPERTY(QString submitLabel READ submitLabel NOTIFY registerModeChanged)
    Q_PROPERTY(QString modeLinkText READ modeLinkText NOTIFY registerModeChanged)
    Q_PROPERTY(bool showModeLink READ showModeLink NOTIFY modeLinkChanged)
    Q_PROPERTY(QString versionLine READ versionLine CONSTANT)

public:
    explicit AccountModel(QObject *parent = nullptr);
    ~AccountModel() override;

    // The first rule the form breaks, in the page's order; empty when it may be sent.
    static QString validate(bool registerMode, const QString &name, const QString &email,
                            const QString &password);
    // User-perceived characters (grapheme clusters).
    static int characterCount(const QString &text);
    static QString cacheLabelFor(double mb);
    static QString versionLineFor(const QString &version);

    Api *api() const { return m_api; }
    void setApi(Api *api);
    AppModel *appModel() const { return m_appModel; }
    void setAppModel(AppModel *model);
    bool shown() const { return m_shown; }
    void setShown(bool shown);

    // How the cache is measured and cleared (tests measure a folder of their own).
    void setCacheMeasure(std::function<QFuture<double>()> measure) { m_measure = std::move(measure); }
    void setCacheClear(std::function<void()> clear) { m_clear = std::move(clear); }

    bool registerMode() const { return m_register; }
    QString name() const { return m_name; }
    void setName(const QString &name);
    QString email() const { return m_email; }
    void setEmail(const QString &email);
    QString password() const { return m_password; }
    void setPassword(const QString &password);
    bool passwordEmpty() const { return m_password.isEmpty(); }
    QString message() const { return m_message; }
    bool busy() const { return m_busy; }
    double cacheMB() const { return m_cacheMB; }
    QString cacheLabel() const { return cacheLabelFor(m_cacheMB); }
    QString title() const;
    QString subtitle() const;
    QString passwordLabel() const;
    QString submitLabel() const;
    QString modeLinkText() const;
    bool showModeLink() const;
    QString versionLine() const;

    QCoro::Task<void> submit();
    QCoro::Task<void> signOut();
    QCoro::Task<void> measureCache();
    Q_INVOKABLE void requestSubmit() { submit(); }
    Q_INVOKABLE void requestSignOut() { signOut(); }
    Q_INVOKABLE void toggleMode();
    Q_INVOKABLE void clearCache();
    Q_INVOKABLE void openMyList();

signals:
    void apiChanged();
    void appModelChanged();
    void shownChanged();
    void registerModeChanged();
    void nameChanged();
    void emailChanged();
    void passwordChanged();
    void messageChanged();
    void busyChanged();
    void cacheMBChanged();
    void modeLinkChanged();
    // After each submit that sent a request ends (tests).
    void submitted(bool ok);
    void signedOut();
    void cacheMeasured();

private:
    void setMessage(const QString &message);
    void setBusy(bool busy);
    void setCacheMB(double mb);
    // Drops one hold on a password buffer, overwriting it first when this is the last one.
    static void forget(QString &password);

    QPointer<Api> m_api;
    QPointer<AppModel> m_appModel;
    QMetaObject::Connection m_registrationConnection;
    bool m_shown = false;
    bool m_started = false;
    bool m_register = false;
    QString m_name;
    QString m_email;
    QString m_password;
    QString m_message;
    bool m_busy = false;
    double m_cacheMB = 0;
    std::function<QFuture<double>()> m_measure;
    std::function<void()> m_clear;
};
