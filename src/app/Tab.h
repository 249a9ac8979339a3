#pragma once
// The seven sections of the sidebar, in their order, with everything the sidebar and the Go
// menu show of them in one table.
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace TabNS {
Q_NAMESPACE
QML_NAMED_ELEMENT(Tab)

enum class Tab { Home, Spotlight, Movies, Series, Search, Library, Account };
Q_ENUM_NS(Tab)

struct TabInfo
{
    Tab tab;
    const char *raw;
    // Sidebar title, and the name of its icon file (without extension) under resources/icons.
    const char *title;
    const char *icon;
    // The Go menu's key sequence; empty for a section the menu leaves out.
    const char *shortcut;
};

inline constexpr TabInfo table[] = {
    {Tab::Home, "home", "Home", "house", "Ctrl+1"},
    {Tab::Spotlight, "spotlight", "Spotlight", "sparkles", "Ctrl+2"},
    {Tab::Movies, "movies", "Movies", "film", "Ctrl+3"},
    {Tab::Series, "series", "TV Series", "tv", "Ctrl+4"},
    {Tab::Search, "search", "Search", "search", "Ctrl+F"},
    {Tab::Library, "library", "My List", "bookmark", "Ctrl+L"},
    {Tab::Account, "account", "Account", "circle-user", ""},
};

inline constexpr Tab allTabs[] = {Tab::Home, Tab::Spotlight, Tab::Movies, Tab::Series,
                                  Tab::Search, Tab::Library, Tab::Account};

const TabInfo &info(Tab t);
QString rawValue(Tab t);
std::optional<Tab> fromRawValue(const QString &raw);
QString title(Tab t);
QString icon(Tab t);
QString shortcut(Tab t);
} // namespace TabNS

using TabNS::Tab;
