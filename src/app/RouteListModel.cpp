/*
 * Presents a stack of routes to QML as a flat list that grows and shrinks at its end. Each change
 * is wrapped in the begin and end calls that keep attached views in step, and countChanged follows
 * once the rows are final.
 */
#include "RouteListModel.h"

int RouteListModel::rowCount(const QModelIndex &parent) const
{
    // Rows have no children, so a valid parent has none to report.
    return parent.isValid() ? 0 : int(m_routes.size());
}

QVariant RouteListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_routes.size())
        return {};
    const Route &r = m_routes.at(index.row());
    switch (role) {
    case KindRole: return r.kind() == Route::Kind::Title ? QStringLiteral("title") : QStringLiteral("play");
    case TitleIdRole: return r.titleId();
    case PlayIdRole: return r.playRequest().id;
    case PlayEpisodeRole: return r.playRequest().episode;
    default: return {};
    }
}

QHash<int, QByteArray> RouteListModel::roleNames() const
{
    return {{KindRole, "kind"}, {TitleIdRole, "titleId"}, {PlayIdRole, "playId"},
            {PlayEpisodeRole, "playEpisode"}};
}

void RouteListModel::push(const Route &route)
{
    beginInsertRows({}, int(m_routes.size()), int(m_routes.size()));
    m_routes.append(route);
    endInsertRows();
    emit countChanged();
}

void RouteListModel::removeLast()
{
    // Going back with no page pushed does nothing and emits nothing; without this check the
    // removal would name row -1.
    if (m_routes.isEmpty())
        return;
    beginRemoveRows({}, int(m_routes.size() - 1), int(m_routes.size() - 1));
    m_routes.removeLast();
    endRemoveRows();
    emit countChanged();
}

void RouteListModel::clear()
{
    if (m_routes.isEmpty())
        return;
    beginResetModel();
    m_routes.clear();
    endResetModel();
    emit countChanged();
}
