/*
 * Serves rows to QML as a flat list model, pairing each HomeRow with an ItemListModel at the same
 * position. setRows changes both containers together, while data and itemsAt look them up by row
 * number, so their lengths must match whenever a view can read.
 */
#include "HomeRowModel.h"

HomeRowModel::HomeRowModel(QObject *parent) : QAbstractListModel(parent) {}

HomeRowModel::~HomeRowModel() = default;

int HomeRowModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant HomeRowModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size())
        return {};
    const HomeRow &r = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole: return r.title;
    case ItemsRole: return QVariant::fromValue(m_lists.at(size_t(index.row())));
    case KindRole: return int(r.kind);
    // -1 means the row has no tab; HasSeeAllRole answers the same question as a flag.
    case SeeAllRole: return r.seeAll ? int(*r.seeAll) : -1;
    case HasSeeAllRole: return r.seeAll.has_value();
    default: return {};
    }
}

QHash<int, QByteArray> HomeRowModel::roleNames() const
{
    return {{TitleRole, "title"}, {ItemsRole, "items"}, {KindRole, "kind"},
            {SeeAllRole, "seeAllTab"}, {HasSeeAllRole, "hasSeeAll"}};
}

ItemListModel *HomeRowModel::itemsAt(int row) const
{
    return row >= 0 && size_t(row) < m_lists.size() ? m_lists[size_t(row)] : nullptr;
}

void HomeRowModel::setRows(QList<HomeRow> rows)
{
    const int oldCount = int(m_rows.size());
    const int newCount = int(rows.size());

    // Going from 5 rows to 3 removes rows 3 and 4, then refills 0 to 2 below.
    if (newCount < oldCount) {
        beginRemoveRows({}, newCount, oldCount - 1);
        m_rows.resize(newCount);
        // Deletion waits for the event loop because a row view may still hold the pointer while
        // the removal is handled.
        for (size_t i = size_t(newCount); i < m_lists.size(); ++i)
            m_lists[i]->deleteLater();
        m_lists.resize(size_t(newCount));
        endRemoveRows();
    }

    // Places both lists have: new contents at the same place.
    const int common = qMin(oldCount, newCount);
    for (int i = 0; i < common; ++i) {
        m_rows[i] = rows[i];
        m_lists[size_t(i)]->setItems(rows[i].items);
    }
    // No roles are named, so views reread all of them for these rows.
    if (common > 0)
        emit dataChanged(index(0), index(common - 1));

    if (newCount > oldCount) {
        beginInsertRows({}, oldCount, newCount - 1);
        for (int i = oldCount; i < newCount; ++i) {
            m_rows.append(rows[i]);
            auto *list = new ItemListModel(this);
            // Filled before endInsertRows, so a view reading the new row at once finds its items.
            list->setItems(rows[i].items);
            m_lists.push_back(list);
        }
        endInsertRows();
    }
    if (oldCount != newCount)
        emit countChanged();
}
