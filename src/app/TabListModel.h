#pragma once
// The sections as QML lists them: the sidebar's rows, or the Go menu's items (the sections
// with a shortcut), read from the one table in Tab.h.
#include "Tab.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

class TabListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    // Only the sections the Go menu lists.
    Q_PROPERTY(bool menuOnly READ menuOnly WRITE setMenuOnly NOTIFY menuOnlyChanged)

public:
    enum Role { TabRole = Qt::UserRole + 1, TitleRole, IconRole, ShortcutRole, ShortcutTextRole };

    explicit TabListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    bool menuOnly() const { return m_menuOnly; }
    void setMenuOnly(bool on);

signals:
    void menuOnlyChanged();

private:
    QList<Tab> m_tabs;
    bool m_menuOnly = false;
};
