#pragma once
// The title page's growing lists as QML sees them: the people of "Cast & crew", the season
// chips and the episodes of the selected season.
#include "Item.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

class PersonListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by a title page")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { KeyRole = Qt::UserRole + 1, NameRole, RoleRole, ImageRole, IsCrewRole, InitialsRole, HasPhotoRole };

    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_people.size()); }
    const QList<Person> &people() const { return m_people; }
    void setPeople(QList<Person> people);

signals:
    void countChanged();

private:
    QList<Person> m_people;
};

class SeasonListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by a title page")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { NumberRole = Qt::UserRole + 1 };

    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_seasons.size()); }
    void setSeasons(QList<qint64> seasons);

signals:
    void countChanged();

private:
    QList<qint64> m_seasons;
};

class EpisodeListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by a title page")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { EpisodeRole = Qt::UserRole + 1, IdRole, TitleRole, SubtitleRole, FractionRole, ShowBarRole };

    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_episodes.size()); }
    const QList<Episode> &episodes() const { return m_episodes; }
    void setEpisodes(QList<Episode> episodes);

    // The row's texts and its progress bar.
    static QString title(const Episode &e);
    static QString subtitle(const Episode &e);
    static double fraction(const Episode &e);
    static bool showsBar(const Episode &e);

signals:
    void countChanged();

private:
    QList<Episode> m_episodes;
};
