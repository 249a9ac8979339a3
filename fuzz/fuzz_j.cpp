// The JSON value reader: a parsed body walked with every reader, and the input itself read
// as a text value.
#include "FuzzSupport.h"
#include "J.h"

#include <QJsonArray>
#include <QJsonObject>
#include <cmath>

namespace {

void readAll(const J &j)
{
    const QString s = j.string();
    const qint64 i = j.toInt();
    const std::optional<double> d = j.toDouble();
    const bool b = j.toBool();
    (void)j.toJson();
    (void)j.isNull();
    // Readers never fail; a few promises that hold for any value.
    Fuzz::require(!j["no such key"].isPresent(), "a missing key is absent");
    Fuzz::require(!j["no such key"]["deeper"].isPresent(), "lookups chain on absent values");
    if (!j.isPresent() || j.isNull() || j.isObject() || j.isArray()) {
        Fuzz::require(s.isEmpty() && i == 0 && !d && !b, "no value reads as the defaults");
    }
    if (j.raw().isString()) {
        Fuzz::require(s == j.raw().toString(), "a text reads as itself");
        // A fraction is no decimal integer: it reads as its double, truncated.
        if (d && std::isfinite(*d) && *d > -9.2e18 && *d < 9.2e18 && s.contains(QLatin1Char('.')))
            Fuzz::require(i == qint64(std::trunc(*d)), "a text fraction reads truncated");
    }
    if (j.raw().isBool())
        Fuzz::require(i == (b ? 1 : 0) && s == (b ? QLatin1String("true") : QLatin1String("false")),
                      "a flag reads as 1/0 and true/false");
    if (j.isObject()) {
        const QJsonObject o = j.raw().toObject();
        for (auto it = o.constBegin(); it != o.constEnd(); ++it) {
            const J byText = j[it.key()];
            Fuzz::require(byText.isPresent(), "a member is present");
            Fuzz::require(byText.raw() == it.value(), "a member reads as its value");
            readAll(byText);
        }
    }
    if (j.isArray()) {
        const QList<J> items = j.array();
        Fuzz::require(items.size() == j.raw().toArray().size(), "every element is kept");
        for (const J &e : items)
            readAll(e);
    } else {
        Fuzz::require(j.array().isEmpty(), "only arrays have elements");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz::failOnWarnings();
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (const std::optional<J> j = J::parse(bytes))
        readAll(*j);
    // The input as one text member: the text rules of the number readers.
    const QString t = Fuzz::text(data, size);
    readAll(J(QJsonValue(t)));
    (void)J::strtodWhole(t);
    (void)J::strtodWhole(QString::fromUtf8(bytes));
    return 0;
}
