#pragma once
// The player model's clock and delayed calls, replaceable so that tests can move time by hand.
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

class PlayerTimers
{
public:
    // Set to true to cancel a pending call.
    using Cancel = std::shared_ptr<bool>;

    virtual ~PlayerTimers() = default;
    virtual QDateTime now() const { return QDateTime::currentDateTimeUtc(); }
    // Calls fn after ms, unless cancelled or ctx is gone by then.
    virtual Cancel after(int ms, QObject *ctx, std::function<void()> fn)
    {
        auto cancel = std::make_shared<bool>(false);
        QTimer::singleShot(ms, ctx, [cancel, fn = std::move(fn)] {
            if (!*cancel)
                fn();
        });
        return cancel;
    }
};
