/*
 * Reads decoded JSON leniently: parse() wraps an object or array, the subscripts step down into
 * it, and the readers convert the value they land on. A step that misses gives an absent J, which
 * can be stepped into and read again, so a chain of keys needs no checks between. Conversions try
 * the exact 64-bit integer route before the double route, so that large integers keep their last
 * digits.
 */
#include "J.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace {

// strtod in the C locale whatever the user's locale is.
locale_t cLocale()
{
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return loc;
}

bool isNumber(const QJsonValue &v) { return v.isDouble() || v.isBool(); }

// An integral JSON number that fits 64 bits, exactly (QJsonValue keeps integers as int64).
std::optional<qint64> exactInteger(const QJsonValue &v)
{
    // toInteger() hands back its default when the value is not integral, so two defaults tell a
    // real 0 from a miss: 0 answers 0 both times, while 8.5 answers 0 and then 1 and yields
    // nothing.
    const qint64 a = v.toInteger(0);
    if (a != 0 || v.toInteger(1) == 0)
        return a;
    return std::nullopt;
}

// A finite double inside [-2^63, 2^63), truncated toward zero; nothing otherwise.
std::optional<qint64> truncated(double d)
{
    constexpr double lo = -9223372036854775808.0;  // -2^63
    constexpr double hi = 9223372036854775808.0;   //  2^63
    // 2^63 - 1 has no exact double, so the upper bound is 2^63 itself and is excluded. The cast
    // below is undefined outside the range or for NaN, hence the test first.
    if (!std::isfinite(d) || d < lo || d >= hi)
        return std::nullopt;
    return static_cast<qint64>(std::trunc(d));
}

// An optional sign and one or more ASCII digits, nothing else, within 64 bits.
std::optional<qint64> decimalInteger(const QString &t)
{
    qsizetype i = 0;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
        ++i;
    if (i == t.size())
        return std::nullopt;
    for (qsizetype k = i; k < t.size(); ++k)
        if (t[k] < u'0' || t[k] > u'9')
            return std::nullopt;
    const QByteArray b = t.toLatin1();
    // from_chars() takes a minus but not a plus, so "+12" is read from the 1.
    const char *p = b.constData() + (b.startsWith('+') ? 1 : 0);
    const char *e = b.constData() + b.size();
    qint64 v = 0;
    const auto r = std::from_chars(p, e, v);
    if (r.ec != std::errc() || r.ptr != e)
        return std::nullopt;
    return v;
}

} // namespace

std::optional<J> J::parse(const QByteArray &bytes)
{
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &err);
    if (err.error != QJsonParseError::NoError)
        return std::nullopt;
    if (doc.isObject())
        return J(QJsonValue(doc.object()));
    if (doc.isArray())
        return J(QJsonValue(doc.array()));
    return std::nullopt;
}

J J::operator[](QLatin1String key) const
{
    if (!m_present || !m_raw.isObject())
        return J();
    // A missing key reads as undefined and becomes absent; a key holding null stays present, with
    // isNull() true.
    const QJsonValue v = m_raw[key];
    return v.isUndefined() ? J() : J(v);
}

J J::operator[](const QString &key) const
{
    if (!m_present || !m_raw.isObject())
        return J();
    const QJsonObject o = m_raw.toObject();
    const auto it = o.constFind(key);
    if (it == o.constEnd())
        return J();
    return J(it.value());
}

QString J::string() const
{
    if (!m_present)
        return {};
    if (m_raw.isString())
        return m_raw.toString();
    if (m_raw.isBool())
        return m_raw.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (m_raw.isDouble()) {
        // Through a double, 9007199254740993 would lose its last digit; the integer route keeps
        // it.
        if (const auto i = exactInteger(m_raw))
            return QString::number(*i);
        return QString::number(m_raw.toDouble(), 'g', QLocale::FloatingPointShortest);
    }
    return {};
}

std::optional<double> J::strtodWhole(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    const char16_t first = text.front().unicode();
    // strtod skips leading white space, so " 5" has to be turned away here; "5 " fails below
    // because the space is left over.
    if (first == 0 || first == '\t' || first == '\n' || first == '\v' || first == '\f'
        || first == '\r' || first == ' ')
        return std::nullopt;
    const QByteArray bytes = text.toUtf8();
    const char *begin = bytes.constData();
    char *end = nullptr;
    const double d = strtod_l(begin, &end, cLocale());
    // Anything left over (an embedded NUL included) means the text is not a number.
    if (end == begin || end != begin + bytes.size())
        return std::nullopt;
    return d;
}

qint64 J::toInt() const
{
    if (m_present && m_raw.isBool())
        return m_raw.toBool() ? 1 : 0;
    if (m_present && m_raw.isDouble()) {
        if (const auto i = exactInteger(m_raw))
            return *i;
        return truncated(m_raw.toDouble()).value_or(0);
    }
    // Only texts are left that can read as numbers (absent, null, objects and arrays give 0).
    if (!m_present || !m_raw.isString())
        return 0;
    const QString t = m_raw.toString();
    // A text past 64 bits falls through to the double route and ends as 0: "9223372036854775808"
    // is 2^63, which truncated() excludes. "8.9" arrives there too and gives 8.
    if (const auto v = decimalInteger(t))
        return *v;
    if (const auto d = strtodWhole(t))
        return truncated(*d).value_or(0);
    return 0;
}

std::optional<double> J::toDouble() const
{
    if (m_present && m_raw.isBool())
        return m_raw.toBool() ? 1.0 : 0.0;
    if (m_present && m_raw.isDouble())
        return m_raw.toDouble();
    if (!m_present || !m_raw.isString())
        return std::nullopt;
    return strtodWhole(m_raw.toString());
}

bool J::toBool() const
{
    // Numbers count as true when not zero, but texts only when exactly "true" or "1": the number 2
    // is true, the text "2" is false.
    if (m_present && isNumber(m_raw))
        return m_raw.isBool() ? m_raw.toBool() : m_raw.toDouble() != 0.0;
    if (!m_present || !m_raw.isString())
        return false;
    const QString t = m_raw.toString();
    return t == QLatin1String("true") || t == QLatin1String("1");
}

QList<J> J::array() const
{
    QList<J> out;
    if (!m_present || !m_raw.isArray())
        return out;
    const QJsonArray a = m_raw.toArray();
    out.reserve(a.size());
    for (const QJsonValue &v : a)
        out.append(J(v));
    return out;
}

QByteArray J::toJson() const
{
    if (isObject())
        return QJsonDocument(m_raw.toObject()).toJson(QJsonDocument::Compact);
    if (isArray())
        return QJsonDocument(m_raw.toArray()).toJson(QJsonDocument::Compact);
    return {};
}
