// The answer-cache reader over arbitrary file contents: a copy or none, never a crash, and a
// copy that is read is written back the way the cache writes it.
#include "AnswerCache.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<J> copy = AnswerCache::parse(bytes);
    if (!copy)
        return 0;
    if (!copy->isObject() && !copy->isArray())
        std::abort();
    (void)AnswerCache::shouldCache(QStringLiteral("trailer"), *copy);
    const QByteArray again = copy->toJson();
    if (again.isEmpty() || !AnswerCache::parse(again))
        std::abort();
    return 0;
}
