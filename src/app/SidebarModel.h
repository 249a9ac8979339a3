#pragma once
// The sidebar's pointer state and the account chip's texts.
#include "Tab.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class SidebarModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // The row under the pointer, -1 for none.
    Q_PROPERTY(int hovered READ hovered NOTIFY hoveredChanged)
    Q_PROPERTY(bool chipHover READ chipHover WRITE setChipHover NOTIFY chipHoverChanged)

public:
    explicit SidebarModel(QObject *parent = nullptr) : QObject(parent) {}

    int hovered() const { return m_hovered; }
    bool chipHover() const { return m_chipHover; }
    void setChipHover(bool on);

    Q_INVOKABLE void rowEntered(int tab);
    // A late leave of one row must not clear the row just entered.
    Q_INVOKABLE void rowExited(int tab);

    // The user's name without blanks at either end (line breaks stay).
    Q_INVOKABLE static QString chipName(const QString &userName);
    // The avatar letter: the name's first character upper-cased, "?" without a name.
    Q_INVOKABLE static QString avatarLetter(const QString &userName);

signals:
    void hoveredChanged();
    void chipHoverChanged();

private:
    int m_hovered = -1;
    bool m_chipHover = false;
};
