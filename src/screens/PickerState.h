#pragma once
// The filter picker's open flag and the texts of its chip, count line and cells. The choice
// itself belongs to the owner: select() reports it and closes the popover 0.12 s later.
#include "ScreenTimer.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <optional>

class PickerState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool open READ open WRITE setOpen NOTIFY openChanged)
    Q_PROPERTY(QString label READ label WRITE setLabel NOTIFY changed)
    Q_PROPERTY(QString allLabel READ allLabel WRITE setAllLabel NOTIFY changed)
    Q_PROPERTY(QStringList values READ values WRITE setValues NOTIFY changed)
    Q_PROPERTY(int columns READ columns WRITE setColumns NOTIFY changed)
    Q_PROPERTY(QString value READ value WRITE setValue NOTIFY changed)
    // Null when the owner has no counts; else a map from value to title count.
    Q_PROPERTY(QVariant counts READ counts WRITE setCounts NOTIFY changed)
    Q_PROPERTY(QString choiceText READ choiceText NOTIFY changed)
    Q_PROPERTY(QString countLine READ countLine NOTIFY changed)
    Q_PROPERTY(int popoverWidth READ popoverWidth NOTIFY changed)

public:
    explicit PickerState(QObject *parent = nullptr);

    bool open() const { return m_open; }
    void setOpen(bool open);
    QString label() const { return m_label; }
    void setLabel(const QString &v) { m_label = v; emit changed(); }
    QString allLabel() const { return m_allLabel; }
    void setAllLabel(const QString &v) { m_allLabel = v; emit changed(); }
    QStringList values() const { return m_values; }
    void setValues(const QStringList &v) { m_values = v; emit changed(); }
    int columns() const { return m_columns; }
    void setColumns(int v) { m_columns = v; emit changed(); }
    QString value() const { return m_value; }
    void setValue(const QString &v);
    QVariant counts() const { return m_counts; }
    void setCounts(const QVariant &v);

    QString choiceText() const { return m_value.isEmpty() ? m_allLabel : m_value; }
    QString countLine() const;
    int popoverWidth() const { return m_columns == 4 ? 420 : 440; }

    Q_INVOKABLE void toggle() { setOpen(!m_open); }
    // Reports the choice at once, then closes the popover 0.12 s later (not cancelled by
    // later choices or by closing it by hand).
    Q_INVOKABLE void select(const QString &v);

    // Per cell: the count (absent for the all-values cell or without counts), its text, and
    // whether it can be picked. The static forms take the inputs, so QML bindings follow them.
    static std::optional<qint64> cellCount(const QString &v, const QVariant &counts);
    Q_INVOKABLE static bool hasCountFor(const QString &v, const QVariant &counts)
    {
        return cellCount(v, counts).has_value();
    }
    Q_INVOKABLE static QString countTextFor(const QString &v, const QVariant &counts);
    Q_INVOKABLE static bool disabledFor(const QString &v, const QVariant &counts, const QString &chosen);
    bool cellHasCount(const QString &v) const { return hasCountFor(v, m_counts); }
    QString cellCountText(const QString &v) const { return countTextFor(v, m_counts); }
    bool cellDisabled(const QString &v) const { return disabledFor(v, m_counts, m_value); }

    // 999 → "999", 1000 → "1k", 1500 → "1.5k", 9999 → "10k".
    Q_INVOKABLE static QString countText(qint64 n);

    // For tests: closes wait for advanceTime() instead of the clock.
    void setManualTime(bool manual) { m_manual = manual; }
    void advanceTime(int ms);

signals:
    void openChanged();
    void changed();
    void picked(const QString &value);

private:
    bool m_open = false;
    QString m_label;
    QString m_allLabel;
    QStringList m_values;
    int m_columns = 2;
    QString m_value;
    QVariant m_counts;
    bool m_manual = false;
    QList<ScreenTimer *> m_closes;
};
