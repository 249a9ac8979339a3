#include "ItemListModel.h"

ItemListModel::ItemListModel(QObject *parent) : QAbstractListModel(parent) {}

int ItemListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant ItemListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_items.size())
        return {};
    const Item &i = m_items.at(index.row());
    switch (role) {
    case ItemRole: return QVariant::fromValue(i);
    case IdRole: return i.id;
    case Qt::DisplayRole:
    case NameRole: return i.name;
    case PosterRole: return i.poster;
    case BackdropRole: return i.backdrop;
    default: return {};
    }
}

QHash<int, QByteArray> ItemListModel::roleNames() const
{
    return {{ItemRole, "item"}, {IdRole, "itemId"}, {NameRole, "name"},
            {PosterRole, "poster"}, {BackdropRole, "backdrop"}};
}

Item ItemListModel::at(int row) const
{
    return (row >= 0 && row < m_items.size()) ? m_items.at(row) : Item{};
}

void ItemListModel::setItems(QList<Item> items)
{
    beginResetModel();
    m_items = std::move(items);
    endResetModel();
    emit countChanged();
}

void ItemListModel::append(const QList<Item> &items)
{
    if (items.isEmpty())
        return;
    beginInsertRows({}, int(m_items.size()), int(m_items.size() + items.size() - 1));
    m_items.append(items);
    endInsertRows();
    emit countChanged();
}
