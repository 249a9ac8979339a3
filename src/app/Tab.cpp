/*
 * Looks sections up in the shared table and converts their fields to QString.
 */
#include "Tab.h"

namespace TabNS {

// Stops the build when a section is added to only one of the two arrays; order and content are not
// compared.
static_assert(std::size(table) == std::size(allTabs));

const TabInfo &info(Tab t)
{
    for (const TabInfo &i : table)
        if (i.tab == t)
            return i;
    // A value outside the table gets the first entry, Home, so callers always receive a valid
    // reference.
    return table[0];
}

QString rawValue(Tab t) { return QString::fromLatin1(info(t).raw); }

std::optional<Tab> fromRawValue(const QString &raw)
{
    for (const TabInfo &i : table)
        if (raw == QLatin1String(i.raw))
            return i.tab;
    return std::nullopt;
}

QString title(Tab t) { return QString::fromUtf8(info(t).title); }
QString icon(Tab t) { return QString::fromLatin1(info(t).icon); }
QString shortcut(Tab t) { return QString::fromLatin1(info(t).shortcut); }

} // namespace TabNS
