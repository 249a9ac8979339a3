/*
 * Feeds the title page's lists to QML: three models hold a whole list each and announce a new one
 * as a reset, and a fourth shows a moving stretch of the episode list. Setting episodes also
 * builds running counts of progress bars, from which the fourth works out row positions by
 * arithmetic. It listens for the source's reset to start over, while scrolling goes through
 * update(), which turns the view's place into a range of rows and reports only the difference.
 */
#include "TitleLists.h"

#include "Placeholder.h"

#include <algorithm>

int PersonListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_people.size());
}

QVariant PersonListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_people.size())
        return {};
    const Person &p = m_people.at(index.row());
    switch (role) {
    case KeyRole: return p.id.toString(QUuid::WithoutBraces);
    case NameRole: return p.name;
    case RoleRole: return p.role;
    case ImageRole: return p.image;
    case IsCrewRole: return p.isCrew;
    case InitialsRole: return initials(p.name);
    case HasPhotoRole: return p.image.startsWith(QLatin1String("https://"));
    default: return {};
    }
}

QHash<int, QByteArray> PersonListModel::roleNames() const
{
    return {{KeyRole, "key"}, {NameRole, "name"}, {RoleRole, "role"}, {ImageRole, "image"},
            {IsCrewRole, "isCrew"}, {InitialsRole, "initials"}, {HasPhotoRole, "hasPhoto"}};
}

void PersonListModel::setPeople(QList<Person> people)
{
    // Every run of the credits rule gives new identities, so the cards are rebuilt.
    const int before = count();
    beginResetModel();
    m_people = std::move(people);
    endResetModel();
    if (before != count())
        emit countChanged();
}

int SeasonListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_seasons.size());
}

QVariant SeasonListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_seasons.size() || role != NumberRole)
        return {};
    return m_seasons.at(index.row());
}

QHash<int, QByteArray> SeasonListModel::roleNames() const
{
    return {{NumberRole, "number"}};
}

void SeasonListModel::setSeasons(QList<qint64> seasons)
{
    if (seasons == m_seasons)
        return;
    const int before = count();
    beginResetModel();
    m_seasons = std::move(seasons);
    endResetModel();
    if (before != count())
        emit countChanged();
}

int EpisodeListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_episodes.size());
}

QVariant EpisodeListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_episodes.size())
        return {};
    const Episode &e = m_episodes.at(index.row());
    switch (role) {
    case EpisodeRole: return QVariant::fromValue(e);
    case IdRole: return e.id;
    case TitleRole: return title(e);
    case SubtitleRole: return subtitle(e);
    case FractionRole: return fraction(e);
    case ShowBarRole: return showsBar(e);
    default: return {};
    }
}

QHash<int, QByteArray> EpisodeListModel::roleNames() const
{
    return {{EpisodeRole, "episode"}, {IdRole, "episodeId"}, {TitleRole, "title"},
            {SubtitleRole, "subtitle"}, {FractionRole, "fraction"}, {ShowBarRole, "showBar"}};
}

void EpisodeListModel::setEpisodes(QList<Episode> episodes)
{
    const int before = count();
    beginResetModel();
    m_episodes = std::move(episodes);
    // Entry i counts the bars among the first i episodes: bars on the first and third of three
    // give 0, 1, 1, 2. The counts have to be complete before endResetModel(), as the window model
    // reads them on that signal.
    m_barsBefore.resize(m_episodes.size() + 1);
    m_barsBefore[0] = 0;
    for (qsizetype i = 0; i < m_episodes.size(); ++i)
        m_barsBefore[i + 1] = m_barsBefore[i] + (showsBar(m_episodes.at(i)) ? 1 : 0);
    endResetModel();
    if (before != count())
        emit countChanged();
}

QString EpisodeListModel::title(const Episode &e)
{
    return e.name.isEmpty() ? QStringLiteral("Episode %1").arg(e.number) : e.name;
}

QString EpisodeListModel::subtitle(const Episode &e)
{
    const QString label = e.progressLabel();
    return label.isEmpty() ? QStringLiteral("Episode %1").arg(e.number) : label;
}

double EpisodeListModel::fraction(const Episode &e)
{
    if (e.watched)
        return 1;
    if (e.duration > 0)
        return std::min(double(e.position) / double(e.duration), 1.0);
    return 0;
}

bool EpisodeListModel::showsBar(const Episode &e)
{
    // A watched episode has fraction 1 but no bar, and neither has one at position 0.
    return !e.watched && e.duration > 0 && double(e.position) / double(e.duration) > 0;
}

int EpisodeListModel::barsBefore(int row) const
{
    if (m_barsBefore.isEmpty() || row <= 0)
        return 0;
    // The extra last entry answers for row count(), which totalHeight() asks about; larger rows
    // are held to it.
    return m_barsBefore.at(std::min<qsizetype>(row, m_barsBefore.size() - 1));
}

// ---- the stretch of the episode list near the view ------------------------------------------

int EpisodeWindowModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_count;
}

QVariant EpisodeWindowModel::data(const QModelIndex &index, int role) const
{
    if (!m_source || !index.isValid() || index.row() >= m_count)
        return {};
    // Window rows are offsets from m_first: with the window at 12, row 3 is source row 15.
    return m_source->data(m_source->index(m_first + index.row()), role);
}

QHash<int, QByteArray> EpisodeWindowModel::roleNames() const
{
    return EpisodeListModel().roleNames();
}

int EpisodeWindowModel::sourceCount() const { return m_source ? m_source->count() : 0; }

void EpisodeWindowModel::setSource(EpisodeListModel *source)
{
    if (source == m_source)
        return;
    // Without this the former source's resets would go on restarting the window.
    disconnect(m_resetConnection);
    m_source = source;
    if (source)
        m_resetConnection = connect(source, &QAbstractItemModel::modelReset, this,
                                    &EpisodeWindowModel::resetWindow);
    emit sourceChanged();
    resetWindow();
}

void EpisodeWindowModel::setPlainHeight(double h)
{
    if (h == m_plain)
        return;
    // A new height moves the rows below it, so the window restarts; setViewTop() and
    // setViewHeight() move no row and only call update().
    m_plain = h;
    resetWindow();
}

void EpisodeWindowModel::setBarHeight(double h)
{
    if (h == m_bar)
        return;
    m_bar = h;
    resetWindow();
}

void EpisodeWindowModel::setSpacing(double s)
{
    if (s == m_spacing)
        return;
    m_spacing = s;
    resetWindow();
}

void EpisodeWindowModel::setViewTop(double y)
{
    if (y == m_viewTop)
        return;
    m_viewTop = y;
    emit viewChanged();
    update();
}

void EpisodeWindowModel::setViewHeight(double h)
{
    if (h == m_viewHeight)
        return;
    m_viewHeight = h;
    emit viewChanged();
    update();
}

double EpisodeWindowModel::rowTop(int row) const
{
    // Heights 80 and 90 with spacing 10 and 2 bars above row 5 give 5 * 90 + 2 * 10 = 470.
    return row * (m_plain + m_spacing) + (m_source ? m_source->barsBefore(row) : 0) * (m_bar - m_plain);
}

double EpisodeWindowModel::totalHeight() const
{
    const int n = sourceCount();
    // rowTop(n) includes a gap after the last row, which is taken off.
    return n > 0 ? rowTop(n) - m_spacing : 0;
}

int EpisodeWindowModel::rowAt(double y) const
{
    // The last row that starts at or above y.
    int lo = 0, hi = sourceCount() - 1;
    if (hi < 0)
        return 0;
    while (lo < hi) {
        // Rounded up so that lo = mid always moves on; rounded down, lo 3 and hi 4 would give 3
        // for ever. A y above the list ends at row 0 and one below it at the last row.
        const int mid = lo + (hi - lo + 1) / 2;
        if (rowTop(mid) <= y)
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

void EpisodeWindowModel::resetWindow()
{
    // Every place moved (or the rows changed): start the window again from nothing.
    if (m_count > 0) {
        beginRemoveRows({}, 0, m_count - 1);
        m_count = 0;
        endRemoveRows();
    }
    emit geometryChanged();
    update();
}

void EpisodeWindowModel::update()
{
    const int n = sourceCount();
    int first = 0, count = 0;
    // Nothing is made before the rows' heights are known or while the list is out of view.
    if (n > 0 && m_plain > 0 && m_bar > 0 && m_viewHeight > 0 && m_viewTop + m_viewHeight > 0
        && m_viewTop < totalHeight()) {
        first = rowAt(std::max(0.0, m_viewTop));
        // With rows 90 apart, a view from 100 to 300 covers rows 1 (at 90) to 3 (at 270), so count
        // is 3.
        const int last = rowAt(m_viewTop + m_viewHeight);
        count = last - first + 1;
    }
    if (first == m_first && count == m_count)
        return;
    const int oldFirst = m_first, oldEnd = m_first + m_count;
    const int newEnd = first + count;
    // Both ranges leave out their end, so 2 to 6 and 6 to 9 do not overlap.
    const bool overlap = m_count > 0 && count > 0 && first < oldEnd && oldFirst < newEnd;
    if (!overlap) {
        if (m_count > 0) {
            beginRemoveRows({}, 0, m_count - 1);
            m_count = 0;
            endRemoveRows();
        }
        // Changed while the model is empty, so no row is seen with the wrong source row behind it.
        m_first = first;
        if (count > 0) {
            beginInsertRows({}, 0, count - 1);
            m_count = count;
            endInsertRows();
        }
        emit windowChanged();
        return;
    }
    // Rows that left at either end go, rows that came in are added; the rest stay as made.
    if (first > oldFirst) {
        // m_first and m_count change together inside the bracket, since data() adds m_first: going
        // from 2..8 to 4..10 drops two rows here and adds two at the end below.
        beginRemoveRows({}, 0, first - oldFirst - 1);
        m_first = first;
        m_count -= first - oldFirst;
        endRemoveRows();
    }
    if (newEnd < oldEnd) {
        // Row numbers count from the m_first just set: from 2..8 to 3..6, the step above leaves
        // m_first 3, and rows 3 and 4 go.
        beginRemoveRows({}, newEnd - m_first, oldEnd - m_first - 1);
        m_count -= oldEnd - newEnd;
        endRemoveRows();
    }
    if (first < m_first) {
        beginInsertRows({}, 0, m_first - first - 1);
        m_count += m_first - first;
        m_first = first;
        endInsertRows();
    }
    if (newEnd > m_first + m_count) {
        const int end = m_first + m_count;
        beginInsertRows({}, end - m_first, newEnd - m_first - 1);
        m_count = newEnd - m_first;
        endInsertRows();
    }
    emit windowChanged();
}
