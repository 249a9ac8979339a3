/*
 * Defines plain values that are copied freely and hold no link to where they came from. Item and
 * Episode are filled from JSON by their from() functions and expose their fields and computed
 * texts to QML as gadget properties, which have no change signals. PlayRequest names what to play,
 * and Route wraps either a title id or a PlayRequest as one destination. Item, PlayRequest and
 * Route each pair an equality with a qHash over the same data, so they can serve as hash keys; the
 * two must change together.
 */
#pragma once
// The catalogue's small value types and the texts that cards and pages print.
#include "J.h"

#include <QHash>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <variant>

// One catalogue entry: a movie or series, or a history entry that points at one episode.
class Item
{
    Q_GADGET
    QML_VALUE_TYPE(catalogItem)
    Q_PROPERTY(qint64 id MEMBER id)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString type MEMBER type)
    Q_PROPERTY(QString description MEMBER description)
    Q_PROPERTY(QString poster MEMBER poster)
    Q_PROPERTY(QString backdrop MEMBER backdrop)
    Q_PROPERTY(QString genres MEMBER genres)
    Q_PROPERTY(QString year MEMBER year)
    Q_PROPERTY(QString runtime MEMBER runtime)
    Q_PROPERTY(bool hasRating READ hasRating)
    Q_PROPERTY(double rating READ ratingValue)
    Q_PROPERTY(qint64 ratingCount MEMBER ratingCount)
    Q_PROPERTY(bool isNew MEMBER isNew)
    Q_PROPERTY(qint64 episodeId MEMBER episodeId)
    Q_PROPERTY(qint64 season MEMBER season)
    Q_PROPERTY(qint64 episodeNumber MEMBER episodeNumber)
    Q_PROPERTY(qint64 position MEMBER position)
    Q_PROPERTY(qint64 duration MEMBER duration)
    Q_PROPERTY(bool hasProgress MEMBER hasProgress)
    Q_PROPERTY(bool hidden MEMBER hidden)
    Q_PROPERTY(bool saved MEMBER saved)
    Q_PROPERTY(bool liked MEMBER liked)
    Q_PROPERTY(bool isSeries READ isSeries)
    Q_PROPERTY(QString metaLine READ metaLine)
    Q_PROPERTY(QString subtitle READ subtitle)
    Q_PROPERTY(QString episodeLabel READ episodeLabel)
    Q_PROPERTY(QString progressLabel READ progressLabel)
    Q_PROPERTY(QString primaryGenre READ primaryGenre)
    Q_PROPERTY(QStringList genreList READ genreList)

public:
    qint64 id = 0;
    QString name;
    // Applies to an Item built directly; Item::from substitutes ServiceKeys::movieType when the
    // entry has no type.
    QString type = QStringLiteral("movie");
    QString description;
    QString poster;
    QString backdrop;
    // Comma-separated, as received; primaryGenre() and genreList() split it on each call.
    QString genres;
    QString year;
    QString runtime;
    // Empty means no rating, which differs from a rating of 0: that one is printed as "★ 0".
    std::optional<double> rating;
    qint64 ratingCount = 0;
    bool isNew = false;
    qint64 episodeId = 0;
    // A value below 1 means no episode to name, and episodeLabel() is then empty.
    qint64 season = 0;
    qint64 episodeNumber = 0;
    // Position and duration are in seconds; a duration below 1 is treated as an unknown length.
    qint64 position = 0;
    qint64 duration = 0;
    bool hasProgress = false;
    bool hidden = false;
    bool saved = false;
    bool liked = false;

    static Item from(const J &e);
    // Every element of an array; entries whose id is 0 or less are dropped.
    static QList<Item> list(const J &a);

    // "★ " and the rating with one decimal, without a trailing ".0".
    static QString ratingText(double rating);

    bool hasRating() const { return rating.has_value(); }
    // Gives 0.0 for a missing rating too, so check hasRating() first.
    double ratingValue() const { return rating.value_or(0.0); }
    bool isSeries() const;
    QString kindWord() const;
    QString metaLine() const;
    QString subtitle() const;
    QString episodeLabel() const;
    QString progressLabel() const;
    QString primaryGenre() const;
    QStringList genreList() const;

    // Compares identity, not content: two copies of an entry with different progress or saved
    // state are equal, so this cannot detect an update. Entries for two episodes of one series
    // differ by episodeId.
    friend bool operator==(const Item &a, const Item &b)
    {
        return a.id == b.id && a.episodeId == b.episodeId;
    }
};

inline size_t qHash(const Item &i, size_t seed = 0) noexcept
{
    return qHashMulti(seed, i.id, i.episodeId);
}

// One episode of a season with its progress.
class Episode
{
    Q_GADGET
    QML_VALUE_TYPE(episode)
    Q_PROPERTY(qint64 id MEMBER id)
    Q_PROPERTY(qint64 season MEMBER season)
    Q_PROPERTY(qint64 number MEMBER number)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(qint64 position MEMBER position)
    Q_PROPERTY(qint64 duration MEMBER duration)
    Q_PROPERTY(bool watched MEMBER watched)
    Q_PROPERTY(QString progressLabel READ progressLabel)

public:
    qint64 id = 0;
    qint64 season = 0;
    qint64 number = 0;
    QString name;
    qint64 position = 0;
    qint64 duration = 0;
    // Taken from the entry as sent, not worked out from position and duration.
    bool watched = false;

    static Episode from(const J &e);
    QString progressLabel() const;
};

// One cast or crew entry; every person is a distinct entry.
struct Person
{
    // Drawn anew for each Person built from scratch, so two with the same name and role stay
    // apart; a copy keeps the id of its source.
    QUuid id = QUuid::createUuid();
    QString name;
    QString role;
    QString image;
    bool isCrew = false;
};

// What the player is asked to play; episode 0 means none in particular.
struct PlayRequest
{
    qint64 id = 0;
    qint64 episode = 0;
    // Both members count: title 7 with episode 0 is not the same request as title 7 with episode
    // 5.
    friend bool operator==(const PlayRequest &, const PlayRequest &) = default;
};

inline size_t qHash(const PlayRequest &r, size_t seed = 0) noexcept
{
    return qHashMulti(seed, r.id, r.episode);
}

// A navigation destination: a title page by id, or playback of a request.
class Route
{
public:
    enum class Kind { Title = 0, Play = 1 };

    static Route title(qint64 id) { return Route(id); }
    static Route play(PlayRequest r) { return Route(r); }

    // The alternative held is the kind, so there is no separate tag to keep in step. Whatever is
    // not a qint64 reads as Play, so a third alternative would need a change here.
    Kind kind() const { return std::holds_alternative<qint64>(m_payload) ? Kind::Title : Kind::Play; }
    // The kind is checked first because std::get throws on the wrong alternative; a Play route
    // answers 0.
    qint64 titleId() const { return kind() == Kind::Title ? std::get<qint64>(m_payload) : 0; }
    PlayRequest playRequest() const
    {
        return kind() == Kind::Play ? std::get<PlayRequest>(m_payload) : PlayRequest{};
    }

    // Variants holding different alternatives are unequal, so title(7) never equals a play route
    // for id 7.
    friend bool operator==(const Route &, const Route &) = default;

private:
    explicit Route(qint64 id) : m_payload(id) {}
    explicit Route(PlayRequest r) : m_payload(r) {}
    std::variant<qint64, PlayRequest> m_payload;
};

inline size_t qHash(const Route &r, size_t seed = 0) noexcept
{
    // The leading 0 or 1 mixes the kind into the hash: title 7 hashes (0, 7), playing it hashes
    // (1, 7, 0).
    if (r.kind() == Route::Kind::Title)
        return qHashMulti(seed, 0, r.titleId());
    return qHashMulti(seed, 1, r.playRequest().id, r.playRequest().episode);
}

// Needs the complete types, hence its place after both classes.
Q_DECLARE_METATYPE(Item)
Q_DECLARE_METATYPE(Episode)
