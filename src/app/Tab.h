#pragma once
// The seven sections of the sidebar, in their order.
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace TabNS {
Q_NAMESPACE
QML_NAMED_ELEMENT(Tab)

enum class Tab { Home, Spotlight, Movies, Series, Search, Library, Account };
Q_ENUM_NS(Tab)

inline constexpr Tab allTabs[] = {Tab::Home, Tab::Spotlight, Tab::Movies, Tab::Series,
                                  Tab::Search, Tab::Library, Tab::Account};

QString rawValue(Tab t);
std::optional<Tab> fromRawValue(const QString &raw);
// Sidebar title and the name of its icon file (without extension) under resources/icons.
QString title(Tab t);
QString icon(Tab t);
} // namespace TabNS

using TabNS::Tab;
