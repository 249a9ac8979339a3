#include "PickerState.h"

#include <QJSValue>
#include <QVariantMap>

#include <charconv>

PickerState::PickerState(QObject *parent) : QObject(parent) {}

void PickerState::setOpen(bool open)
{
    if (open == m_open)
        return;
    m_open = open;
    emit openChanged();
}

void PickerState::setCounts(const QVariant &v)
{
    // From QML the map arrives as a script value; keep it as a plain map.
    m_counts = v.canConvert<QJSValue>() ? v.value<QJSValue>().toVariant() : v;
    emit changed();
}

void PickerState::setValue(const QString &v)
{
    if (v == m_value)
        return;
    m_value = v;
    emit changed();
}

QString PickerState::countLine() const
{
    QString line = QString::number(m_values.size()) + QLatin1Char(' ')
                   + (m_columns == 4 ? QStringLiteral("years") : QStringLiteral("genres"));
    if (!m_value.isEmpty())
        line += QStringLiteral(" \u00B7 ") + m_value + QStringLiteral(" selected");
    return line;
}

void PickerState::select(const QString &v)
{
    emit picked(v);
    // Every choice queues its own close; none is cancelled by another.
    auto *close = new ScreenTimer(120, this);
    close->setManual(m_manual);
    m_closes.append(close);
    connect(close, &ScreenTimer::timeout, this, [this, close] {
        m_closes.removeOne(close);
        close->deleteLater();
        setOpen(false);
    });
    close->start();
}

void PickerState::advanceTime(int ms)
{
    const QList<ScreenTimer *> closes = m_closes;
    for (ScreenTimer *t : closes)
        t->advance(ms);
}

std::optional<qint64> PickerState::cellCount(const QString &v, const QVariant &counts)
{
    if (v.isEmpty() || !counts.isValid() || counts.isNull())
        return std::nullopt;
    const QVariant plain = counts.canConvert<QJSValue>() ? counts.value<QJSValue>().toVariant() : counts;
    if (plain.isNull())
        return std::nullopt;
    return plain.toMap().value(v, qint64(0)).toLongLong();
}

QString PickerState::countTextFor(const QString &v, const QVariant &counts)
{
    const auto c = cellCount(v, counts);
    return c ? countText(*c) : QString();
}

bool PickerState::disabledFor(const QString &v, const QVariant &counts, const QString &chosen)
{
    const auto c = cellCount(v, counts);
    return c && *c == 0 && v != chosen;
}

QString PickerState::countText(qint64 n)
{
    if (n < 1000)
        return QString::number(n);
    // The standard formatted print of the binary value, rounding exact halves to even
    // (1250 gives "1.2k"; QString::asprintf would give "1.3k"), with a point in every locale.
    char digits[32];
    const auto end = std::to_chars(digits, digits + sizeof digits, double(n) / 1000.0,
                                   std::chars_format::fixed, 1).ptr;
    QString s = QString::fromLatin1(digits, end - digits) + QLatin1Char('k');
    s.replace(QStringLiteral(".0k"), QStringLiteral("k"));
    return s;
}
