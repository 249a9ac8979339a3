#pragma once
// Texts of the service's entry format that both the client and the stand-in service use.
// Change them here only: the stand-in includes this header.

namespace ServiceKeys {
// Key of an entry's display title.
inline constexpr const char titleKey[] = "title";
// Key of an entry's on-watchlist flag.
inline constexpr const char watchlistKey[] = "in_list";
// The "type" value that marks a TV series (any other type is a movie).
inline constexpr const char seriesType[] = "series";
inline constexpr const char movieType[] = "movie";

// Home answer: the lists whose keys the client and the service agree on here, and the titles
// of the rows they fill.
inline constexpr const char trendingKey[] = "trending";
inline constexpr const char latestMoviesKey[] = "latest_movies";
inline constexpr const char recommendedMoviesKey[] = "recommended_movies";
inline constexpr const char recommendedShowsKey[] = "recommended_shows";
// The list inside "because".
inline constexpr const char becauseItemsKey[] = "items";
inline constexpr const char trendingTitle[] = "Trending now";
inline constexpr const char seriesRowTitle[] = "Popular series";

// Key of the episode's name in a "sources" answer.
inline constexpr const char episodeNameKey[] = "episode_name";
// Key of the watch position (whole seconds) in "sources" answers and "progress" writes.
inline constexpr const char positionKey[] = "position";
}
