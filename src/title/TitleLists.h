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
    // How many of the first `row` episodes show a progress bar.
    int barsBefore(int row) const;

    // The row's texts and its progress bar.
    static QString title(const Episode &e);
    static QString subtitle(const Episode &e);
    static double fraction(const Episode &e);
    static bool showsBar(const Episode &e);

signals:
    void countChanged();

private:
    QList<Episode> m_episodes;
    QList<int> m_barsBefore;  // count() + 1 entries
};

// The stretch of an episode list near the page's viewport, as rows of their own, with the
// place of each row worked out exactly from the two row heights (with and without a progress
// bar): the list's height and every row's place are known before any row is made.
class EpisodeWindowModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(EpisodeListModel *source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(double plainHeight READ plainHeight WRITE setPlainHeight NOTIFY geometryChanged)
    Q_PROPERTY(double barHeight READ barHeight WRITE setBarHeight NOTIFY geometryChanged)
    Q_PROPERTY(double spacing READ spacing WRITE setSpacing NOTIFY geometryChanged)
    // The part of the list to cover, in the list's own coordinates.
    Q_PROPERTY(double viewTop READ viewTop WRITE setViewTop NOTIFY viewChanged)
    Q_PROPERTY(double viewHeight READ viewHeight WRITE setViewHeight NOTIFY viewChanged)
    Q_PROPERTY(double totalHeight READ totalHeight NOTIFY geometryChanged)
    Q_PROPERTY(int first READ first NOTIFY windowChanged)
    Q_PROPERTY(double top READ top NOTIFY windowChanged)

public:
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    EpisodeListModel *source() const { return m_source; }
    void setSource(EpisodeListModel *source);
    double plainHeight() const { return m_plain; }
    void setPlainHeight(double h);
    double barHeight() const { return m_bar; }
    void setBarHeight(double h);
    double spacing() const { return m_spacing; }
    void setSpacing(double s);
    double viewTop() const { return m_viewTop; }
    void setViewTop(double y);
    double viewHeight() const { return m_viewHeight; }
    void setViewHeight(double h);

    double totalHeight() const;
    int first() const { return m_first; }
    double top() const { return rowTop(m_first); }
    // Where a row starts, and the row under a place (clamped to the list).
    Q_INVOKABLE double rowTop(int row) const;
    Q_INVOKABLE int rowAt(double y) const;

signals:
    void sourceChanged();
    void geometryChanged();
    void viewChanged();
    void windowChanged();

private:
    int sourceCount() const;
    // Moves the window over the rows that meet the view, telling views only what changed.
    void update();
    void resetWindow();

    EpisodeListModel *m_source = nullptr;
    QMetaObject::Connection m_resetConnection;
    double m_plain = 0;
    double m_bar = 0;
    double m_spacing = 0;
    double m_viewTop = 0;
    double m_viewHeight = 0;
    int m_first = 0;
    int m_count = 0;
};
