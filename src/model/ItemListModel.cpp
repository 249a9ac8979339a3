#include "ItemListModel.h"

#include <QHash>
#include <QSet>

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

namespace {

// Every field, where Item's own == compares the identity only.
bool sameContent(const Item &a, const Item &b)
{
    return a.id == b.id && a.name == b.name && a.type == b.type && a.description == b.description
           && a.poster == b.poster && a.backdrop == b.backdrop && a.genres == b.genres
           && a.year == b.year && a.runtime == b.runtime && a.rating == b.rating
           && a.ratingCount == b.ratingCount && a.isNew == b.isNew && a.episodeId == b.episodeId
           && a.season == b.season && a.episodeNumber == b.episodeNumber
           && a.position == b.position && a.duration == b.duration
           && a.hasProgress == b.hasProgress && a.hidden == b.hidden && a.saved == b.saved
           && a.liked == b.liked;
}

// An entry's identity in one list: the item's identity and which of its repeats it is.
struct Key
{
    qint64 id;
    qint64 episodeId;
    int nth;
    friend bool operator==(const Key &, const Key &) = default;
};

size_t qHash(const Key &k, size_t seed = 0) noexcept { return qHashMulti(seed, k.id, k.episodeId, k.nth); }

QList<Key> keysOf(const QList<Item> &items)
{
    QHash<QPair<qint64, qint64>, int> seen;
    QList<Key> keys;
    keys.reserve(items.size());
    for (const Item &i : items)
        keys.append({i.id, i.episodeId, seen[{i.id, i.episodeId}]++});
    return keys;
}

}

void ItemListModel::setItems(QList<Item> items)
{
    // Views keep their delegates, scroll offset and focus: the change goes out as the rows
    // that changed, moved, came or went, never as a reset.
    const int before = int(m_items.size());
    const QList<Key> newKeys = keysOf(items);
    const QSet<Key> newSet(newKeys.cbegin(), newKeys.cend());
    QList<Key> keys = keysOf(m_items);
    const QSet<Key> oldSet(keys.cbegin(), keys.cend());

    // Entries that left take the place of entries that came, in order, so a row refilled
    // with other titles changes its cards where they stand.
    QList<int> arrivals;
    for (int i = 0; i < newKeys.size(); ++i)
        if (!oldSet.contains(newKeys[i]))
            arrivals.append(i);
    int nextArrival = 0;
    for (int row = 0; row < keys.size(); ++row) {
        if (newSet.contains(keys[row]))
            continue;
        if (nextArrival < arrivals.size()) {
            const int from = arrivals[nextArrival++];
            keys[row] = newKeys[from];
            m_items[row] = items[from];
            emit dataChanged(index(row), index(row));
        }
    }
    // The rest of those that left go, in blocks from the end.
    for (int row = int(keys.size()) - 1; row >= 0;) {
        if (newSet.contains(keys[row])) {
            --row;
            continue;
        }
        int first = row;
        while (first > 0 && !newSet.contains(keys[first - 1]))
            --first;
        beginRemoveRows({}, first, row);
        m_items.remove(first, row - first + 1);
        keys.remove(first, row - first + 1);
        endRemoveRows();
        row = first - 1;
    }
    // Now every remaining entry is wanted: put each in its new place, then add the new ones.
    const QSet<Key> present(keys.cbegin(), keys.cend());
    for (int i = 0; i < newKeys.size(); ++i) {
        if (i < keys.size() && keys[i] == newKeys[i]) {
            if (!sameContent(m_items[i], items[i])) {
                m_items[i] = items[i];
                emit dataChanged(index(i), index(i));
            }
            continue;
        }
        int from = -1;
        for (int j = i + 1; j < keys.size(); ++j)
            if (keys[j] == newKeys[i]) {
                from = j;
                break;
            }
        if (from >= 0) {
            beginMoveRows({}, from, from, {}, i);
            m_items.move(from, i);
            keys.move(from, i);
            endMoveRows();
            if (!sameContent(m_items[i], items[i])) {
                m_items[i] = items[i];
                emit dataChanged(index(i), index(i));
            }
        } else {
            // A run of new entries goes in as one block.
            int last = i;
            while (last + 1 < newKeys.size() && !present.contains(newKeys[last + 1]))
                ++last;
            beginInsertRows({}, i, last);
            for (int k = i; k <= last; ++k) {
                m_items.insert(k, items[k]);
                keys.insert(k, newKeys[k]);
            }
            endInsertRows();
            i = last;
        }
    }
    if (int(m_items.size()) != before)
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
