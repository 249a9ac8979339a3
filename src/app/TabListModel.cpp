/*
 * Serves the section table as a list model, either whole or reduced to the sections with a
 * shortcut. Only the tabs are stored; data() looks their texts up in the table at each read.
 */
#include "TabListModel.h"

#include "Ui.h"

namespace {

QList<Tab> tabsOf(bool menuOnly)
{
    QList<Tab> out;
    // The test reads the shortcut's first character, which is zero for an empty text. Account has
    // "", so the menu list holds six of the seven sections.
    for (const TabNS::TabInfo &i : TabNS::table)
        if (!menuOnly || *i.shortcut)
            out.append(i.tab);
    return out;
}

}

TabListModel::TabListModel(QObject *parent) : QAbstractListModel(parent), m_tabs(tabsOf(false)) {}

int TabListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_tabs.size());
}

QVariant TabListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_tabs.size())
        return {};
    const Tab t = m_tabs.at(index.row());
    switch (role) {
    case TabRole: return int(t);
    case Qt::DisplayRole:
    case TitleRole: return TabNS::title(t);
    case IconRole: return TabNS::icon(t);
    case ShortcutRole: return TabNS::shortcut(t);
    case ShortcutTextRole: return Ui::keySequenceText(TabNS::shortcut(t));
    default: return {};
    }
}

QHash<int, QByteArray> TabListModel::roleNames() const
{
    return {{TabRole, "tab"}, {TitleRole, "title"}, {IconRole, "icon"},
            {ShortcutRole, "shortcut"}, {ShortcutTextRole, "shortcutText"}};
}

void TabListModel::setMenuOnly(bool on)
{
    if (m_menuOnly == on)
        return;
    // A reset, since the number of rows changes; the signal waits until the new list is in place.
    beginResetModel();
    m_menuOnly = on;
    m_tabs = tabsOf(on);
    endResetModel();
    emit menuOnlyChanged();
}
