// The update offer: the stored form read back at start, and an offer built from any release
// object, stored and read back unchanged.
#include "FuzzSupport.h"
#include "UpdateOffer.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

void roundTrip(const UpdateOffer &o)
{
    const std::optional<UpdateOffer> back = UpdateOffer::decode(o.encode());
    Fuzz::require(back.has_value(), "a stored offer reads back");
    Fuzz::require(*back == o, "a stored offer reads back unchanged");
    (void)o.noteLines();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz::failOnWarnings();
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // As the stored form.
    if (const std::optional<UpdateOffer> stored = UpdateOffer::decode(bytes))
        roundTrip(*stored);
    // As a release object, or an "app_release" answer holding one.
    if (const std::optional<J> j = J::parse(bytes)) {
        for (const J &rel : {*j, (*j)["data"]["update"]["release"], (*j)["update"]["release"]}) {
            if (!rel.isObject())
                continue;
            roundTrip(UpdateOffer(rel, false));
            roundTrip(UpdateOffer(rel, true));
        }
    }
    return 0;
}
