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
// Key of the episode's name in a "sources" answer.
inline constexpr const char episodeNameKey[] = "episode_name";
// Key of the watch position (whole seconds) in "sources" answers and "progress" writes.
inline constexpr const char positionKey[] = "position";
}
