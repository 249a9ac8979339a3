/*
 * Reads the signed-in user's library and turns the answer into three item lists. Showing the page,
 * a sign-in callback while it is shown, or retry starts load, which raises the loading flag,
 * clears the old error, waits for the answer and then either stores the failure or fills the
 * lists. The loading flag drops before loaded is emitted, so listeners see the final state.
 */
#include "LibraryModel.h"

#include "Api.h"
#include "AppModel.h"
#include "ScreenRead.h"

#include <QSet>

LibraryModel::Split LibraryModel::split(const QList<Item> &history)
{
    Split s;
    QSet<qint64> seenCont;
    QSet<qint64> seenWatched;
    // Two walks, each with its own seen set, so one series can be in both rows.
    for (const Item &e : history) {
        if (s.cont.size() >= continueCap)
            break;
        // An unknown duration (0 or less) counts as unfinished. With 3600 s, position 3569 stays
        // here and 3570 goes to the watched row.
        const bool unfinished = e.duration <= 0 || e.position < e.duration - endMargin;
        // Skipped entries are not marked as seen, so a later entry with the same id can still take
        // the place.
        if (e.hidden || !unfinished || seenCont.contains(e.id))
            continue;
        seenCont.insert(e.id);
        s.cont.append(e);
    }
    for (const Item &e : history) {
        if (s.watched.size() >= watchedCap)
            break;
        // The hidden flag is not checked here: it keeps an entry out of the continue row only.
        const bool finished = e.duration > 0 && e.position >= e.duration - endMargin;
        if (!finished || seenWatched.contains(e.id))
            continue;
        seenWatched.insert(e.id);
        s.watched.append(e);
    }
    return s;
}

QString LibraryModel::headingFor(int count)
{
    return count == 0 ? QStringLiteral("My watchlist")
                      : QString::fromUtf8("My watchlist · ") + QString::number(count);
}

// The lists are members as well as children: they are destroyed before the QObject base, which
// therefore never deletes them itself.
LibraryModel::LibraryModel(QObject *parent)
    : QObject(parent), m_cont(this), m_list(this), m_watched(this)
{
}

void LibraryModel::setApi(Api *api)
{
    if (api == m_api)
        return;
    m_api = api;
    m_signIn.follow(api, this, [this] {
        emit signedInChanged();
        if (m_shown)
            load();
    });
    emit apiChanged();
    emit signedInChanged();
}

bool LibraryModel::signedIn() const { return m_api && m_api->signedIn(); }

void LibraryModel::setShown(bool shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    emit shownChanged();
    if (shown)
        load();
}

void LibraryModel::setLoading(bool loading)
{
    if (loading == m_loading)
        return;
    m_loading = loading;
    emit loadingChanged();
    // showGrid and showRing depend on the loading flag but notify through listsChanged.
    emit listsChanged();
}

void LibraryModel::setError(std::optional<QString> error)
{
    if (error == m_error)
        return;
    m_error = std::move(error);
    emit errorChanged();
}

QCoro::Task<void> LibraryModel::load()
{
    // Signed out: nothing is read and nothing changes, an earlier message included.
    if (!signedIn())
        co_return;
    // The model may be destroyed while the read is awaited, so no member is touched afterwards
    // until this pointer is checked.
    QPointer<LibraryModel> self(this);
    setLoading(true);
    setError(std::nullopt);
    const ScreenRead read = co_await readScreen(*m_api, QStringLiteral("library"));
    if (!self)
        co_return;
    if (read.failure) {
        setError(read.failure);
        setLoading(false);
        emit loaded(false);
        co_return;
    }
    Split s = split(Item::list((*read.data)["history"]));
    m_cont.setItems(std::move(s.cont));
    m_watched.setItems(std::move(s.watched));
    m_list.setItems(Item::list((*read.data)["watchlist"]));
    emit listsChanged();
    setLoading(false);
    emit loaded(true);
}

void LibraryModel::retry() { load(); }

void LibraryModel::signIn()
{
    if (m_appModel)
        m_appModel->select(Tab::Account);
}
