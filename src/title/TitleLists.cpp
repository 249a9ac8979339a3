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
    return !e.watched && e.duration > 0 && double(e.position) / double(e.duration) > 0;
}
