/*
 * Backs a form for signing in and registering, along with sign-out and the image cache's size and
 * clearing. When the page is first shown, it asks the api, if one is set, to bootstrap and starts
 * measuring the cache. submit checks the fields with validate, posts them and reports through
 * message, busy and submitted, while m_register picks the texts, the rules and the action. The
 * coroutines submit, signOut and measureCache may resume after the model is gone, so each checks a
 * QPointer to itself before touching members.
 */
#include "AccountModel.h"

#include "Api.h"
#include "AppModel.h"
#include "BuildConfig.h"
#include "ImageStore.h"
#include "TextUtil.h"

#include <QCoro/QCoroFuture>
#include <QTextBoundaryFinder>
#include <cmath>
#include <exception>
#include <utility>

namespace {
QString u8(const char *s) { return QString::fromUtf8(s); }
}

AccountModel::AccountModel(QObject *parent)
    : QObject(parent),
      m_measure([] { return ImageStore::diskUsageMBAsync(); }),
      m_clear([] { ImageStore::clearAll(); })
{
}

AccountModel::~AccountModel() { forget(m_password); }

// ---- rules ----------------------------------------------------------------------------

int AccountModel::characterCount(const QString &text) { return TextUtil::characterCount(text); }

// Returns the first problem found, or an empty string when the fields may be sent. Name and email
// are judged without their surrounding blanks, as submit sends them; the password is taken exactly
// as typed.
QString AccountModel::validate(bool registerMode, const QString &name, const QString &email,
                               const QString &password)
{
    if (registerMode && TextUtil::trimBlanks(name).isEmpty())
        return u8("Enter your name.");
    if (!TextUtil::trimBlanks(email).contains(QLatin1Char('@')))
        return u8("Enter a valid email address.");
    if (registerMode) {
        const int n = characterCount(password);
        if (n < 6 || n > 72)
            return u8("Use a password of at least 6 characters.");
    }
    // Registering has already refused an empty password by its length, so this catches sign-in,
    // which sets no other rule for it.
    if (password.isEmpty())
        return u8("Enter your password.");
    return {};
}

// Rounds to whole megabytes: 12.5 shows as 13 MB and 0.4 as 0 MB.
QString AccountModel::cacheLabelFor(double mb)
{
    // Halves away from zero.
    return u8("Clear saved images & data (") + QString::number(qint64(std::round(mb)))
           + u8(" MB)");
}

QString AccountModel::versionLineFor(const QString &version)
{
    return u8("Version ") + version;
}

QString AccountModel::versionLine() const
{
    return versionLineFor(QString::fromUtf8(BuildConfig::appVersion));
}

QString AccountModel::title() const { return m_register ? u8("CREATE ACCOUNT") : u8("SIGN IN"); }

QString AccountModel::subtitle() const
{
    return m_register ? u8("One account for the website, phone, TV and this app.")
                      : u8("Pick up where you left off on any device.");
}

QString AccountModel::passwordLabel() const
{
    return m_register ? u8("Password · at least 6 characters") : u8("Password");
}

QString AccountModel::submitLabel() const { return m_register ? u8("Create account") : u8("Sign in"); }

QString AccountModel::modeLinkText() const
{
    return m_register ? u8("Already have an account? Sign in") : u8("New here? Create an account");
}

bool AccountModel::showModeLink() const
{
    // In register mode the link stays even if registration is closed, as it is the way back to
    // signing in.
    return m_register || (m_api && m_api->registrationOpen());
}

// ---- wiring ---------------------------------------------------------------------------

void AccountModel::setApi(Api *api)
{
    if (api == m_api)
        return;
    // Without this, the previous api would go on signalling modeLinkChanged here.
    disconnect(m_registrationConnection);
    m_api = api;
    if (api)
        m_registrationConnection = connect(api, &Api::registrationOpenChanged, this,
                                           &AccountModel::modeLinkChanged);
    emit apiChanged();
    // The link depends on the api's registration flag, so changing the api can show or hide it.
    emit modeLinkChanged();
}

void AccountModel::setAppModel(AppModel *model)
{
    if (model == m_appModel)
        return;
    m_appModel = model;
    emit appModelChanged();
}

void AccountModel::setShown(bool shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    emit shownChanged();
    if (!shown || m_started)
        return;
    // Once per page: a token (and a fresh registration flag) if none is held, and the size.
    m_started = true;
    if (m_api) {
        QPointer<Api> api = m_api;
        // The pointer is a parameter, not a capture: parameters are copied into the coroutine's
        // frame, while captures would die with the temporary lambda at the end of this statement.
        // A failed bootstrap is ignored.
        [](QPointer<Api> api) -> QCoro::Task<void> {
            try {
                co_await api->bootstrap();
            } catch (...) {
            }
        }(api);
    }
    measureCache();
}

void AccountModel::setName(const QString &name)
{
    if (name == m_name)
        return;
    m_name = name;
    emit nameChanged();
}

void AccountModel::setEmail(const QString &email)
{
    if (email == m_email)
        return;
    m_email = email;
    emit emailChanged();
}

void AccountModel::setPassword(const QString &password)
{
    if (password == m_password)
        return;
    forget(m_password);
    // A buffer of our own rather than a share of the field's or the script engine's, so that
    // the last of our holds can overwrite it.
    if (!password.isEmpty())
        m_password = QString(password.constData(), password.size());
    emit passwordChanged();
}

// The isDetached test must come before data(): on a shared buffer, data() would first make a
// private copy, and only that copy would be overwritten.
void AccountModel::forget(QString &password)
{
    // Only a buffer no one else holds is overwritten: the others (a request still sending it,
    // the form keeping it) are still reading it, and the last of them overwrites it.
    if (!password.isEmpty() && password.isDetached())
        std::fill(password.data(), password.data() + password.size(), QChar(0));
    password.clear();
}

void AccountModel::setMessage(const QString &message)
{
    if (message == m_message)
        return;
    m_message = message;
    emit messageChanged();
}

void AccountModel::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

void AccountModel::setCacheMB(double mb)
{
    if (mb == m_cacheMB)
        return;
    m_cacheMB = mb;
    emit cacheMBChanged();
}

// ---- operations -----------------------------------------------------------------------

QCoro::Task<void> AccountModel::submit()
{
    setMessage({});
    const QString problem = validate(m_register, m_name, m_email, m_password);
    if (!problem.isEmpty()) {
        setMessage(problem);
        co_return;
    }
    if (!m_api)
        co_return;
    QPointer<AccountModel> self(this);
    QPointer<Api> api = m_api;
    setBusy(true);
    // The form keeps the password while the request runs: Return may submit again meanwhile,
    // and a failed request leaves the fields as they were. This hold (and the request's own
    // copies, gone once it answers) share the form's buffer.
    QString sent = m_password;
    Fields fields;
    fields.insert(u8("email"), TextUtil::trimBlanks(m_email));
    fields.insert(u8("password"), sent);
    if (m_register)
        fields.insert(u8("name"), TextUtil::trimBlanks(m_name));
    const QString action = m_register ? u8("register") : u8("login");

    std::optional<QString> failure;
    try {
        co_await api->post(action, std::move(fields));
    } catch (const ApiError &e) {
        failure = e.message();
    } catch (const std::exception &e) {
        failure = QString::fromLocal8Bit(e.what());
    }
    // The model was destroyed during the request. Only locals are still valid, and sent is one of
    // them, so it can still be forgotten.
    if (!self) {
        forget(sent);
        co_return;
    }
    if (failure) {
        // Normally m_password still shares this buffer, so this only drops a hold. If the field
        // was edited meanwhile, setPassword left the shared buffer intact, and this may be the
        // last hold, which overwrites it.
        forget(sent);
        setMessage(*failure);
        setBusy(false);
        emit submitted(false);
        co_return;
    }
    if (!m_password.isEmpty()) {
        // The member is emptied before the signal, so listeners read an empty password and can
        // drop their own copies. held and sent may still share one buffer: forgetting held then
        // only lets go, and forgetting sent overwrites it if nobody else holds it.
        QString held = std::exchange(m_password, QString());
        emit passwordChanged();
        forget(held);
    }
    forget(sent);
    if (m_appModel)
        m_appModel->showToast(m_register ? u8("Welcome to Brinvale") : u8("Signed in"));
    // Cleared before submitted, so that its handlers already see the model idle.
    setBusy(false);
    emit submitted(true);
}

void AccountModel::toggleMode()
{
    // The title, labels and validation rules all follow this flag; the old message is cleared
    // because it belonged to the other mode.
    m_register = !m_register;
    emit registerModeChanged();
    emit modeLinkChanged();
    setMessage({});
}

QCoro::Task<void> AccountModel::signOut()
{
    QPointer<AccountModel> self(this);
    QPointer<Api> api = m_api;
    // Without an api there is nothing to wait for, and signedOut is still emitted.
    if (api)
        co_await api->logout();
    if (!self)
        co_return;
    if (m_appModel)
        m_appModel->showToast(u8("Signed out"));
    emit signedOut();
}

QCoro::Task<void> AccountModel::measureCache()
{
    QPointer<AccountModel> self(this);
    // The folder walk runs on a worker thread; only its number comes back here.
    QFuture<double> future = m_measure();
    const double mb = co_await future;
    if (!self)
        co_return;
    // setCacheMB signals only a changed size, whereas cacheMeasured follows each completed
    // measurement, even one that finds the same number.
    setCacheMB(mb);
    emit cacheMeasured();
}

void AccountModel::clearCache()
{
    if (m_clear)
        m_clear();
    // The size is set to zero directly, without another folder walk.
    setCacheMB(0);
    if (m_appModel)
        m_appModel->showToast(u8("Cache cleared — everything will load fresh"));
}

void AccountModel::openMyList()
{
    if (m_appModel)
        m_appModel->select(Tab::Library);
}
