#pragma once
// Helpers shared by the service client's tests: running an Api coroutine to its end from a
// test slot, and a private cache and settings folder per test program.
#include "Api.h"
#include "StandinFixture.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>
#include <qt6keychain/keychain.h>

#include <optional>

struct Outcome
{
    std::optional<J> data;
    std::optional<ApiError> error;
    bool ok() const { return !error.has_value(); }
    QString message() const { return error ? error->message() : QString(); }
    int status() const { return error ? error->status() : -1; }
};

inline QCoro::Task<void> into(QCoro::Task<J> task, Outcome *out)
{
    try {
        out->data = co_await std::move(task);
    } catch (const ApiError &e) {
        out->error = e;
    }
}

inline QCoro::Task<void> into(QCoro::Task<void> task, Outcome *out)
{
    try {
        co_await std::move(task);
    } catch (const ApiError &e) {
        out->error = e;
    }
}

// Runs one call to its end (the event loop turns meanwhile).
template<typename T>
Outcome finish(QCoro::Task<T> task)
{
    Outcome out;
    QCoro::waitFor(into(std::move(task), &out));
    return out;
}

// Points the user cache and settings folders at a fresh temporary folder. Call before the
// first use of CachePaths or QSettings in the process.
inline void isolateUserFolders(QTemporaryDir &dir)
{
    qputenv("XDG_CACHE_HOME", QFile::encodeName(dir.path() + QStringLiteral("/cache")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path() + QStringLiteral("/config")));
    QCoreApplication::setOrganizationName(QStringLiteral("BrinvaleTests"));
}

// Removes this program's stored cookie list from the secret store (if one answers).
inline void forgetStoredCookies()
{
    auto *job = new QKeychain::DeletePasswordJob(QCoreApplication::applicationName());
    job->setAutoDelete(true);
    job->setKey(QStringLiteral("tsr.cookies"));
    QEventLoop loop;
    QObject::connect(job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    job->start();
    loop.exec();
}

// The stand-in's demo account, as a sign-in form sends it.
inline Fields demoLogin()
{
    return {{QStringLiteral("email"), QStringLiteral("demo@brinvale.test")},
            {QStringLiteral("password"), QStringLiteral("brinvale-demo")}};
}

// Signs the demo account in; true once the client holds its user.
inline bool signInDemo(Api &api)
{
    return finish(api.post(QStringLiteral("login"), demoLogin())).ok() && api.signedIn();
}

// The usual start of a live test program: private folders, then the stand-in.
inline bool startIsolated(QTemporaryDir &home, StandinFixture &standin)
{
    if (!home.isValid())
        return false;
    isolateUserFolders(home);
    return standin.start();
}

// The next "sources" answer for the movie "Paper Ashes" (id 1): these sources, nothing to resume.
inline bool scriptMovieSources(StandinFixture &standin, const QJsonArray &sources)
{
    const QJsonObject env{{"ok", true},
                          {"data", QJsonObject{{"id", 1}, {"title", "Paper Ashes"}, {"episode", 0},
                                               {"season", 0}, {"next_episode", 0}, {"position", 0},
                                               {"sources", sources}}}};
    return standin.script(QStringLiteral("sources"),
                          {{"body", QString::fromUtf8(QJsonDocument(env).toJson(QJsonDocument::Compact))}});
}
