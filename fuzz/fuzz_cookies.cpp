// The restore of the stored cookie list over arbitrary stored text: cookies or none, never a
// crash, and every restored cookie has a name and a domain and survives its own stored form.
#include "CookieStore.h"

#include <QByteArray>
#include <QNetworkCookie>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto cookies = CookieStore::parse(bytes);
    if (!cookies)
        return 0;
    for (const QNetworkCookie &c : *cookies) {
        if (c.name().isEmpty() || c.domain().isEmpty())
            std::abort();
        (void)QNetworkCookie::parseCookies(c.toRawForm());
    }
    return 0;
}
