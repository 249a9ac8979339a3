#pragma once
// The Home page's rows as QML sees them: one entry per row with its header, card shape,
// "See all" tab and its own list of items. A row keeps its place (and its list object) when
// the rows are rebuilt from a new answer, so the row views at that place keep their paging.
#include "CardKind.h"
#include "Item.h"
#include "ItemListModel.h"
#include "Tab.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <vector>

struct HomeRow
{
    QString title;
    QList<Item> items;
    CardKind::Kind kind = CardKind::Poster;
    std::optional<Tab> seeAll;
};

class HomeRowModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by HomeModel")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { TitleRole = Qt::UserRole + 1, ItemsRole, KindRole, SeeAllRole, HasSeeAllRole };

    explicit HomeRowModel(QObject *parent = nullptr);
    ~HomeRowModel() override;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_rows.size()); }
    const QList<HomeRow> &rows() const { return m_rows; }
    ItemListModel *itemsAt(int row) const;

    void setRows(QList<HomeRow> rows);

signals:
    void countChanged();

private:
    QList<HomeRow> m_rows;
    std::vector<ItemListModel *> m_lists;  // one per row, owned
};
