/*
 * Turns user actions into state that the views follow through signals. Selecting a tab drops the
 * pushed pages, opening or playing something pushes a route, and results worth telling end in a
 * toast. The two toggles are coroutines that wait for the service and return the state to show;
 * the request functions start them and pass that state on as a signal. After a wait the model is
 * reached only through a QPointer, since it may be gone by then.
 */
#include "AppModel.h"

#include "Api.h"

#include <QClipboard>
#include <QGuiApplication>

AppModel::AppModel(Api *api, QObject *parent) : QObject(parent), m_api(api)
{
    m_toastTimer.setSingleShot(true);
    m_toastTimer.setInterval(2600);
    connect(&m_toastTimer, &QTimer::timeout, this, [this] {
        m_toast.reset();
        emit toastChanged();
    });
}

// Falls back to the shared client when none was given, and also once the given one has been
// destroyed, because the QPointer then reads null.
Api *AppModel::api() const { return m_api ? m_api.data() : Api::shared(); }

void AppModel::setPlaying(bool playing)
{
    if (playing == m_playing)
        return;
    m_playing = playing;
    emit playingChanged();
}

// On a change of tab, tabChanged goes out before the path is emptied, so its listeners still see
// the old pages. Selecting the current tab again first returns to its root screen; only when
// already there does the token change.
void AppModel::select(Tab tab)
{
    if (tab != m_tab) {
        m_tab = tab;
        emit tabChanged();
        m_path.clear();
        return;
    }
    if (m_path.isEmpty()) {
        ++m_scrollTopToken;
        emit scrollTopTokenChanged();
    } else {
        m_path.clear();
    }
}

void AppModel::showToast(const QString &message)
{
    // A newer toast replaces the current one at once and gets the full time.
    m_toast = message;
    emit toastChanged();
    // Starting a running timer begins its interval again, so the replaced toast's timeout never
    // cuts this one short.
    m_toastTimer.start();
}

void AppModel::openTitle(const Item &item)
{
    // Stored before the push, so a page created in response to the new route already finds its
    // preview.
    setPreview(item);
    m_path.push(Route::title(item.id));
}

void AppModel::play(qint64 id, qint64 episode)
{
    m_path.push(Route::play({id, episode}));
}

void AppModel::goBack() { m_path.removeLast(); }

QString AppModel::titleLink(qint64 id) const
{
    return QStringLiteral("https://") + api()->host() + QStringLiteral("/web/title.php?id=")
           + QString::number(id);
}

void AppModel::copyLink(const Item &item)
{
    if (QClipboard *clipboard = QGuiApplication::clipboard()) {
        clipboard->clear();
        clipboard->setText(titleLink(item.id));
    }
    showToast(QStringLiteral("Link copied"));
}

// Asks for the opposite of the passed state: a saved item sends "0". The value returned is the
// service's answer, not an assumed flip; when signed out or after an ApiError it is the state
// passed in.
QCoro::Task<bool> AppModel::toggleSaved(Item item)
{
    Api *client = api();
    if (!client->signedIn()) {
        showToast(QString::fromUtf8("Sign in to build your list."));
        select(Tab::Account);
        co_return item.saved;
    }
    QPointer<AppModel> self(this);
    try {
        Fields fields;
        fields.insert(QString::fromUtf8("id"), QString::number(item.id));
        fields.insert(QString::fromUtf8("saved"), QString::fromUtf8(item.saved ? "0" : "1"));
        const J data = co_await client->post(QString::fromUtf8("watchlist"), fields);
        const bool saved = data["saved"].toBool();
        if (self)
            self->showToast(saved ? QString::fromUtf8("Added to My List") : QString::fromUtf8("Removed from My List"));
        co_return saved;
    } catch (const ApiError &e) {
        if (self)
            self->showToast(e.message());
    }
    co_return item.saved;
}

QCoro::Task<bool> AppModel::toggleLiked(Item item)
{
    Api *client = api();
    if (!client->signedIn()) {
        showToast(QString::fromUtf8("Sign in to like titles."));
        select(Tab::Account);
        co_return item.liked;
    }
    QPointer<AppModel> self(this);
    try {
        Fields fields;
        fields.insert(QString::fromUtf8("id"), QString::number(item.id));
        fields.insert(QString::fromUtf8("value"), QString::fromUtf8(item.liked ? "0" : "1"));
        co_await client->post(QString::fromUtf8("like"), fields);
        // Unlike toggleSaved(), the answer's content is not read: a post that does not throw
        // counts as done.
        co_return !item.liked;
    } catch (const ApiError &e) {
        if (self)
            self->showToast(e.message());
    }
    co_return item.liked;
}

void AppModel::requestToggleSaved(const Item &item)
{
    QPointer<AppModel> self(this);
    // The continuation may run after the caller's item is gone, so it keeps a copy of the id. It
    // signals after a failure too, with the unchanged state.
    toggleSaved(item).then([self, id = item.id](bool saved) {
        if (self)
            emit self->savedToggled(id, saved);
    });
}

void AppModel::requestToggleLiked(const Item &item)
{
    QPointer<AppModel> self(this);
    toggleLiked(item).then([self, id = item.id](bool liked) {
        if (self)
            emit self->likedToggled(id, liked);
    });
}
