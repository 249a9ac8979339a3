#include "Tab.h"

namespace TabNS {

QString rawValue(Tab t)
{
    switch (t) {
    case Tab::Home: return QStringLiteral("home");
    case Tab::Spotlight: return QStringLiteral("spotlight");
    case Tab::Movies: return QStringLiteral("movies");
    case Tab::Series: return QStringLiteral("series");
    case Tab::Search: return QStringLiteral("search");
    case Tab::Library: return QStringLiteral("library");
    case Tab::Account: return QStringLiteral("account");
    }
    return {};
}

std::optional<Tab> fromRawValue(const QString &raw)
{
    for (Tab t : allTabs)
        if (rawValue(t) == raw)
            return t;
    return std::nullopt;
}

QString title(Tab t)
{
    switch (t) {
    case Tab::Home: return QStringLiteral("Home");
    case Tab::Spotlight: return QStringLiteral("Spotlight");
    case Tab::Movies: return QStringLiteral("Movies");
    case Tab::Series: return QStringLiteral("TV Series");
    case Tab::Search: return QStringLiteral("Search");
    case Tab::Library: return QStringLiteral("My List");
    case Tab::Account: return QStringLiteral("Account");
    }
    return {};
}

QString icon(Tab t)
{
    switch (t) {
    case Tab::Home: return QStringLiteral("house");
    case Tab::Spotlight: return QStringLiteral("sparkles");
    case Tab::Movies: return QStringLiteral("film");
    case Tab::Series: return QStringLiteral("tv");
    case Tab::Search: return QStringLiteral("search");
    case Tab::Library: return QStringLiteral("bookmark");
    case Tab::Account: return QStringLiteral("circle-user");
    }
    return {};
}

} // namespace TabNS
