#pragma once
// The catalogue read once from the data folder: titles, seasons, people and the home layout.
// Immutable after loading, so every server thread may read it without a lock.
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

struct EpisodeInfo
{
    qint64 id = 0;
    qint64 titleId = 0;
    int season = 0;
    int number = 0;
    QString name;
    qint64 duration = 0;
};

struct Credit
{
    int person = 0;
    QString part;  // role for cast, job for crew
};

struct TitleInfo
{
    qint64 id = 0;
    QString name;
    QString type;
    QString description;
    QStringList genres;
    int year = 0;
    std::optional<double> rating;
    qint64 ratingCount = 0;
    bool isNew = false;
    QString language;
    QString runtime;
    qint64 added = 0;
    qint64 popularity = 0;
    QString trailer;
    bool trailerPending = false;
    bool peoplePending = false;
    QList<Credit> cast;
    QList<Credit> crew;
    QJsonArray reviews;
    int likesUp = 0;
    int likesDown = 0;
    QList<qint64> similar;
    QJsonArray sources;     // as in the data file; addresses are made per request
    qint64 duration = 0;    // movies
    int newEpisodes = 0;    // series
    QList<int> seasons;     // series, ascending
    QList<qint64> episodes; // series, in season and episode order

    bool isSeries() const;
};

class Catalogue
{
public:
    bool load(const QString &file, QString *error);

    const TitleInfo *title(qint64 id) const;
    const EpisodeInfo *episode(qint64 id) const;
    QList<const EpisodeInfo *> episodesOf(qint64 titleId, int season) const;
    const QList<TitleInfo> &titles() const { return m_titles; }
    QString personName(int id) const { return m_people.value(id); }
    bool hasPerson(int id) const { return m_people.contains(id); }

    const QJsonObject &home() const { return m_home; }
    const QJsonArray &seedUsers() const { return m_users; }
    bool registration() const { return m_registration; }
    int pageSize() const { return m_pageSize; }

private:
    QList<TitleInfo> m_titles;
    QHash<qint64, int> m_titleIndex;
    QHash<qint64, EpisodeInfo> m_episodes;
    QHash<int, QString> m_people;
    QJsonObject m_home;
    QJsonArray m_users;
    bool m_registration = true;
    int m_pageSize = 24;
};
