#pragma once
// What the screens share around the service: one read of a page's content with its failure
// turned into the text shown in its place, and following whether a user is signed in.
#include "J.h"

#include <QMetaObject>
#include <QString>
#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

class Api;
class QObject;

struct ScreenRead
{
    std::optional<J> data;
    // The message to show instead, when the read failed.
    std::optional<QString> failure;
};

// Never throws; uses `api` only before its first wait.
QCoro::Task<ScreenRead> readScreen(Api &api, QString action);

// Calls back when an Api's user signs in or out; a change of the user's data alone is none.
class SignInWatch
{
public:
    SignInWatch() = default;
    ~SignInWatch();
    SignInWatch(const SignInWatch &) = delete;
    SignInWatch &operator=(const SignInWatch &) = delete;

    // Follows `api` from its present state on (none: nothing); `flipped` runs while `context`
    // lives.
    void follow(Api *api, QObject *context, std::function<void()> flipped);

private:
    QMetaObject::Connection m_connection;
    bool m_last = false;
};
