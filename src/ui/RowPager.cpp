/*
 * Holds a row's paging state: setters signal only real changes, paging moves `m_first` within the
 * row, and scrollOffset turns it into a clamped distance.
 */
#include "RowPager.h"

#include <algorithm>
#include <cmath>

void RowPager::setRowWidth(qreal w)
{
    if (qFuzzyCompare(m_rowWidth, w))
        return;
    m_rowWidth = w;
    emit changed();
}

void RowPager::setKind(CardKind::Kind k)
{
    if (m_kind == k)
        return;
    m_kind = k;
    emit changed();
}

void RowPager::setCount(int n)
{
    n = std::max(0, n);
    if (m_count == n)
        return;
    m_count = n;
    emit changed();
}

int RowPager::visibleCount() const
{
    // NaN fails the comparison too and gives 1; the cap keeps the conversion within int.
    const double fit = std::trunc(m_rowWidth / step());
    return fit >= 1 ? int(std::min(fit, 1e9)) : 1;
}

// With 10 cards `first` goes 0, 4, 8, 9 and then stays, without a signal.
void RowPager::pageForward()
{
    // A row of no cards has nowhere to go; `first` never turns negative.
    const qint64 next = std::max<qint64>(0, std::min<qint64>(m_first + pageSize, qint64(m_count) - 1));
    if (next == m_first)
        return;
    m_first = next;
    emit changed();
    emit paged();
}

void RowPager::pageBack()
{
    const qint64 next = std::max<qint64>(m_first - pageSize, 0);
    if (next == m_first)
        return;
    m_first = next;
    emit changed();
    emit paged();
}

qreal RowPager::scrollOffset(qreal viewportWidth, qreal inset) const
{
    // One gap comes off because none follows the last card.
    const qreal content = m_count > 0 ? m_count * step() - CardKind::gap + 2 * inset : 0;
    const qreal maxOffset = std::max<qreal>(0, content - viewportWidth);
    return std::clamp<qreal>(qreal(m_first) * step(), 0, maxOffset);
}
