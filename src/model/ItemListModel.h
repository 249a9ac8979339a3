#pragma once
// A list of catalogue items as QML sees it: rows, grids and carousels bind to one of these.
#include "Item.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

class ItemListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { ItemRole = Qt::UserRole + 1, IdRole, NameRole, PosterRole, BackdropRole };

    explicit ItemListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_items.size()); }
    const QList<Item> &items() const { return m_items; }
    Q_INVOKABLE Item at(int row) const;

    void setItems(QList<Item> items);
    void append(const QList<Item> &items);
    void clear() { setItems({}); }

signals:
    void countChanged();

private:
    QList<Item> m_items;
};
