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
}
