/*
 * Declares the list that QML reads through roles and C++ changes at its end. Outside code gets the
 * routes only as a const reference, so changes go through the methods that notify the views.
 */
#pragma once
// The navigation path: the pages pushed over the section's screen, oldest first.
#include "Item.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

class RouteListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by AppModel")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    // Numbered above Qt::UserRole to keep clear of Qt's built-in roles. A new role needs an entry
    // in both roleNames() and data().
    enum Role { KindRole = Qt::UserRole + 1, TitleIdRole, PlayIdRole, PlayEpisodeRole };

    explicit RouteListModel(QObject *parent = nullptr) : QAbstractListModel(parent) {}

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_routes.size()); }
    bool isEmpty() const { return m_routes.isEmpty(); }
    const QList<Route> &routes() const { return m_routes; }

    void push(const Route &route);
    void removeLast();
    void clear();

signals:
    void countChanged();

private:
    QList<Route> m_routes;
};
