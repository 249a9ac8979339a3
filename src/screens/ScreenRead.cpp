/*
 * Folds the errors of a service read into a value, and compares signed-in states so that a
 * callback runs only on a real flip.
 */
#include "ScreenRead.h"

#include "Api.h"

#include <exception>

QCoro::Task<ScreenRead> readScreen(Api &api, QString action)
{
    ScreenRead out;
    try {
        out.data = co_await api.get(std::move(action));
    } catch (const ApiError &e) {
        out.failure = e.message();
    } catch (const std::exception &e) {
        out.failure = QString::fromLocal8Bit(e.what());
    }
    co_return out;
}

// The connected lambda captures this, so the connection must end with the watch.
SignInWatch::~SignInWatch() { QObject::disconnect(m_connection); }

void SignInWatch::follow(Api *api, QObject *context, std::function<void()> flipped)
{
    QObject::disconnect(m_connection);
    if (!api)
        return;
    m_last = api->signedIn();
    m_connection = QObject::connect(api, &Api::userChanged, context, [this, api, flipped = std::move(flipped)] {
        const bool now = api->signedIn();
        if (now == m_last)
            return;
        m_last = now;
        flipped();
    });
}
