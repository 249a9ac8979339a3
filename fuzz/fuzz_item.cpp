// Catalogue entries over fuzzed JSON: every object and array of a body read as Item, Episode
// and Person, with every display text.
#include "FuzzSupport.h"
#include "Item.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <fuzzer/FuzzedDataProvider.h>

namespace {

// Calls the display methods of one item and aborts on a broken promise. Both walk, with parsed
// items, and fields, with raw values, end here, so a check must hold for either source.
void texts(const Item &i)
{
    const QString meta = i.metaLine();
    (void)i.subtitle();
    (void)i.kindWord();
    (void)i.isSeries();
    const QString label = i.episodeLabel();
    const QString progress = i.progressLabel();
    const QString genre = i.primaryGenre();
    const QStringList genres = i.genreList();
    (void)i.hasRating();
    (void)i.ratingValue();
    Fuzz::require(i.type.size() > 0, "an item always has a type");
    Fuzz::require(!progress.isEmpty(), "a card always has a progress or subtitle line");
    // The conditional binds last: with no genres the primary one must be empty, otherwise it is
    // the first of the list or empty.
    Fuzz::require(genres.isEmpty() ? genre.isEmpty() : genre == genres.first() || genre.isEmpty(),
                  "the primary genre is the first of the list");
    // Holds in both directions: season 0 or a negative one must give an empty label, season 1 a
    // non-empty one.
    Fuzz::require(label.isEmpty() == (i.season < 1), "an episode label exactly from season 1");
    (void)qHash(i);
    const PlayRequest r{i.id, i.episodeId};
    const Route play = Route::play(r);
    const Route title = Route::title(i.id);
    // The same request made into a route twice must compare equal, while play and title must
    // differ even though both carry the same item id.
    Fuzz::require(play == Route::play(r) && !(play == title), "routes compare by case and payload");
    (void)qHash(play);
    (void)qHash(title);
}

void episode(const J &e)
{
    const Episode ep = Episode::from(e);
    const QString label = ep.progressLabel();
    Fuzz::require(!ep.watched || label == QLatin1String("Watched"), "a watched episode says so");
}

void person(const J &e)
{
    const Person p{QUuid::createUuid(), e["name"].string(), e["role"].string(), e["profile"].string(),
                   e["job"].isPresent()};
    (void)p;
}

// Reads each object as all three kinds whatever its keys, then goes down into its members, so
// entries nested at any depth are reached.
void walk(const J &j, QSet<qint64> *ids)
{
    if (j.isObject()) {
        const Item i = Item::from(j);
        texts(i);
        episode(j);
        person(j);
        const QJsonObject o = j.raw().toObject();
        for (auto it = o.constBegin(); it != o.constEnd(); ++it)
            walk(j[it.key()], ids);
    } else if (j.isArray()) {
        // The id rule is checked for list results alone. The elements are then walked one by one
        // as well, which also covers those the list may have left out.
        for (const Item &i : Item::list(j)) {
            Fuzz::require(i.id > 0, "a listed item has an id above 0");
            ids->insert(i.id);
            texts(i);
        }
        for (const J &e : j.array())
            walk(e, ids);
    } else {
        // Not an entry at all: still an item with defaults.
        texts(Item::from(j));
        episode(j);
    }
}

// The same texts straight from field values: a reader can hand any 64-bit value to any
// number field, and reaching the extremes through JSON text alone takes the fuzzer long.
void fields(const uint8_t *data, size_t size)
{
    // The provider takes numbers from the end of the input and strings from the front, and gives
    // zeros or empty strings once it runs out. Changing the order of these calls changes what a
    // saved input means.
    FuzzedDataProvider in(data, size);
    Item i;
    i.id = in.ConsumeIntegral<qint64>();
    i.episodeId = in.ConsumeIntegral<qint64>();
    i.season = in.ConsumeIntegral<qint64>();
    i.episodeNumber = in.ConsumeIntegral<qint64>();
    i.position = in.ConsumeIntegral<qint64>();
    i.duration = in.ConsumeIntegral<qint64>();
    i.ratingCount = in.ConsumeIntegral<qint64>();
    i.hasProgress = in.ConsumeBool();
    if (in.ConsumeBool())
        i.rating = in.ConsumeFloatingPoint<double>();
    Episode e;
    e.position = i.position;
    e.duration = i.duration;
    e.watched = in.ConsumeBool();
    i.type = QString::fromStdString(in.ConsumeRandomLengthString(64));
    // texts requires a type, and no reader has filled one in on this path, so an empty string is
    // replaced.
    if (i.type.isEmpty())
        i.type = QStringLiteral("movie");
    i.year = QString::fromStdString(in.ConsumeRandomLengthString(64));
    i.runtime = QString::fromStdString(in.ConsumeRandomLengthString(64));
    // Takes all bytes that are left, so it has to be the last read.
    i.genres = QString::fromStdString(in.ConsumeRemainingBytesAsString());
    texts(i);
    (void)e.progressLabel();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz::failOnWarnings();
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (const std::optional<J> j = J::parse(bytes)) {
        QSet<qint64> ids;
        walk(*j, &ids);
    }
    // Runs whether or not the bytes parsed as JSON, so every input exercises the display texts.
    fields(data, size);
    return 0;
}
