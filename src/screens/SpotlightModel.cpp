/*
 * Loads titles page by page into one growing list and moves an index over it. start() loads and
 * may then show the hint, while move() queues a further loadMore() near the end. Coroutines here
 * hold a QPointer to the model and check it after a wait, since the model may be gone by then.
 * m_run tells a waiting start() that the page was hidden or started again meanwhile.
 */
#include "SpotlightModel.h"

#include "TextUtil.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <QSettings>

namespace {
qint64 monotonicMs()
{
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}
}

SpotlightModel::SpotlightModel(QObject *parent) : QObject(parent), m_clock(monotonicMs)
{
    connect(&m_hintTimer, &ScreenTimer::timeout, this, [this] { setShowHint(false); });
    // Counter text and progress height depend on both the list and the index, so a change of
    // either refreshes them.
    connect(this, &SpotlightModel::itemsChanged, this, &SpotlightModel::counterChanged);
    connect(this, &SpotlightModel::indexChanged, this, &SpotlightModel::counterChanged);
    connect(this, &SpotlightModel::indexChanged, this, &SpotlightModel::currentChanged);
}

void SpotlightModel::setApi(Api *api)
{
    if (m_api == api)
        return;
    m_api = api;
    emit apiChanged();
}

void SpotlightModel::setAppModel(AppModel *m)
{
    if (m_appModel == m)
        return;
    m_appModel = m;
    emit apiChanged();
}

QString SpotlightModel::counterText() const
{
    // At index 2 of 20 loaded titles with more to come this reads "3 / 20+".
    return QString::number(m_index + 1) + QStringLiteral(" / ") + QString::number(m_items.size())
           + (m_hasMore ? QStringLiteral("+") : QString());
}

double SpotlightModel::progressHeight() const
{
    // An empty list counts as one title, which avoids dividing by zero. At index 4 of 20 the
    // height is 5 * 120 / 20 = 30, and the last title gives 120.
    const double n = m_items.isEmpty() ? 1.0 : double(m_items.size());
    return double(m_index + 1) * 120.0 / n;
}

// Counted in characters as a person sees them, not in UTF-16 units.
int SpotlightModel::nameSize(const QString &name)
{
    return TextUtil::characterCount(name) >= 29 ? 64 : 80;
}

void SpotlightModel::setLoading(bool on)
{
    if (on == m_loading)
        return;
    m_loading = on;
    emit loadingChanged();
}

void SpotlightModel::setError(std::optional<QString> e)
{
    if (e == m_error)
        return;
    m_error = std::move(e);
    emit errorChanged();
}

void SpotlightModel::setShowHint(bool on)
{
    if (on == m_showHint)
        return;
    m_showHint = on;
    emit showHintChanged();
}

void SpotlightModel::hide()
{
    // Ends the running start sequence; a hint on screen ends its wait at once.
    ++m_run;
    if (m_hintTimer.isActive()) {
        m_hintTimer.stop();
        setShowHint(false);
    }
}

QCoro::Task<void> SpotlightModel::start()
{
    QPointer<SpotlightModel> self(this);
    // A later start() or hide() raises m_run, so this run gives up after its wait and can't show
    // the hint on a page already left.
    const quint64 run = ++m_run;
    co_await loadMore();
    if (!self || self->m_run != run)
        co_return;
    QSettings settings;
    // With no titles the key stays unset, so a later start can still show the hint.
    if (settings.value(QLatin1String(hintKey), false).toBool() || m_items.isEmpty())
        co_return;
    // Stored before the hint appears, so leaving the page early still counts as having seen it.
    settings.setValue(QLatin1String(hintKey), true);
    settings.sync();
    setShowHint(true);
    m_hintTimer.start();
}

QCoro::Task<void> SpotlightModel::loadMore()
{
    if (!m_hasMore)
        co_return;
    QPointer<SpotlightModel> self(this);
    setError(std::nullopt);
    setLoading(true);
    QPointer<Api> api = m_api;
    std::optional<J> data;
    // Stands when no Api is set; an ApiError replaces it with its own message.
    QString failure = QString::fromLatin1("No connection to the service.");
    const QString action = QString::fromLatin1("spotlight");
    const Fields fields{{QString::fromLatin1("page"), QString::number(m_page)}};
    if (api) {
        try {
            data = co_await api->get(action, fields);
        } catch (const ApiError &e) {
            failure = e.message();
        }
    }
    if (!self)
        co_return;
    if (data) {
        const QList<Item> batch = Item::list((*data)["items"]);
        const bool wasEmpty = m_items.isEmpty();
        m_items.append(batch);
        ++m_page;
        // A short batch ends the list. With exactly 40 titles, pages 0 and 1 are full and a third,
        // empty read clears m_hasMore.
        m_hasMore = batch.size() >= batchSize;
        emit itemsChanged();
        // The index stays 0 when the first titles arrive, so indexChanged can't announce the new
        // current title.
        if (wasEmpty && !m_items.isEmpty())
            emit currentChanged();
        setLoading(false);
    } else {
        // A failed further page stays silent; the same page is asked for again next time.
        setError(m_items.isEmpty() ? std::optional<QString>(failure) : std::nullopt);
        setLoading(false);
    }
}

void SpotlightModel::move(int step)
{
    const qint64 now = m_clock();
    // Strictly more than 0.45 s must have passed since the last accepted move.
    if (m_lastMove && now - *m_lastMove <= moveGapMs)
        return;
    // Computed in 64 bits so a large step can't overflow. A refused move leaves m_lastMove alone
    // and so doesn't delay the next one.
    const qint64 target = qint64(m_index) + step;
    if (target < 0 || target >= m_items.size())
        return;
    m_lastMove = now;
    m_index = int(target);
    emit indexChanged();
    // With 20 titles this holds from index 17 on. The load is queued, so it begins from the event
    // loop after this move has returned.
    if (target >= m_items.size() - 3 && !m_loading)
        QMetaObject::invokeMethod(this, [this] { loadMore(); }, Qt::QueuedConnection);
}

void SpotlightModel::retry()
{
    QMetaObject::invokeMethod(this, [this] { loadMore(); }, Qt::QueuedConnection);
}

void SpotlightModel::play()
{
    if (hasCurrent() && m_appModel)
        m_appModel->play(current().id, 0);
}

void SpotlightModel::moreInfo()
{
    if (hasCurrent() && m_appModel)
        m_appModel->openTitle(current());
}

QCoro::Task<void> SpotlightModel::toggle(bool saved)
{
    if (!hasCurrent() || !m_appModel)
        co_return;
    QPointer<SpotlightModel> self(this);
    QPointer<AppModel> app = m_appModel;
    const int noted = m_index;
    // A copy, because the list may grow and move its storage during the wait.
    const Item item = m_items.at(noted);
    const bool on = saved ? co_await app->toggleSaved(item) : co_await app->toggleLiked(item);
    if (!self || noted >= self->m_items.size())
        co_return;
    // Written to the title the toggle started on, wherever the page has moved since.
    if (saved)
        m_items[noted].saved = on;
    else
        m_items[noted].liked = on;
    if (noted == m_index)
        emit currentChanged();
}
