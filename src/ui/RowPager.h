#pragma once
// Paging of a card row: how many cards fit, which card the chevrons last brought to the
// leading edge, and which chevrons and edge fades show.
#include "CardKind.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

class RowPager : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal rowWidth READ rowWidth WRITE setRowWidth NOTIFY changed)
    Q_PROPERTY(CardKind::Kind kind READ kind WRITE setKind NOTIFY changed)
    Q_PROPERTY(int count READ count WRITE setCount NOTIFY changed)
    Q_PROPERTY(qint64 first READ first NOTIFY changed)
    Q_PROPERTY(qreal step READ step NOTIFY changed)
    Q_PROPERTY(int visibleCount READ visibleCount NOTIFY changed)
    Q_PROPERTY(bool canPageBack READ canPageBack NOTIFY changed)
    Q_PROPERTY(bool canPageForward READ canPageForward NOTIFY changed)

public:
    // Cards a page moves, whatever the number visible.
    static constexpr int pageSize = 4;

    using QObject::QObject;

    qreal rowWidth() const { return m_rowWidth; }
    void setRowWidth(qreal w);
    CardKind::Kind kind() const { return m_kind; }
    void setKind(CardKind::Kind k);
    int count() const { return m_count; }
    void setCount(int n);
    qint64 first() const { return m_first; }

    qreal step() const { return CardKind::step(m_kind); }
    int visibleCount() const;
    bool canPageBack() const { return m_first >= 1; }
    bool canPageForward() const { return m_first + visibleCount() < m_count; }

    Q_INVOKABLE void pageForward();
    Q_INVOKABLE void pageBack();

    // Scroll offset that brings card `first` to the leading edge of a strip whose viewport
    // is `viewportWidth` wide and whose content is inset by `inset` on both sides; never
    // past the end of the content.
    Q_INVOKABLE qreal scrollOffset(qreal viewportWidth, qreal inset) const;

signals:
    void changed();
    // Paging moved `first`; the strip glides there.
    void paged();

private:
    qreal m_rowWidth = 1200;
    CardKind::Kind m_kind = CardKind::Poster;
    int m_count = 0;
    qint64 m_first = 0;
};
