/*
 * Tracks the row under the pointer and derives the account chip's texts, signalling only real
 * changes.
 */
#include "SidebarModel.h"

#include "TextUtil.h"

void SidebarModel::setChipHover(bool on)
{
    if (on == m_chipHover)
        return;
    m_chipHover = on;
    emit chipHoverChanged();
}

void SidebarModel::rowEntered(int tab)
{
    if (tab == m_hovered)
        return;
    m_hovered = tab;
    emit hoveredChanged();
}

void SidebarModel::rowExited(int tab)
{
    // If row 2 is entered before row 1 reports its leave, the stored value is already 2 and the
    // leave is ignored.
    if (tab != m_hovered)
        return;
    m_hovered = -1;
    emit hoveredChanged();
}

QString SidebarModel::chipName(const QString &userName)
{
    return TextUtil::trimBlanks(userName);
}

QString SidebarModel::avatarLetter(const QString &userName)
{
    const QString name = chipName(userName);
    if (name.isEmpty())
        return QStringLiteral("?");
    // One user-perceived character may be two UTF-16 units.
    const qsizetype n = name.front().isHighSurrogate() && name.size() > 1 ? 2 : 1;
    // Upper-casing can lengthen the text: "ß" becomes "SS".
    return name.left(n).toUpper();
}
