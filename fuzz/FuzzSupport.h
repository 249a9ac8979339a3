#pragma once
// Shared by the fuzz targets: any Qt warning is a finding (a refused expression, a bad
// conversion), so it stops the run like a crash does.
#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace Fuzz {

inline void failOnWarnings()
{
    static const bool installed = [] {
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &msg) {
            if (type == QtDebugMsg || type == QtInfoMsg)
                return;
            std::fprintf(stderr, "Qt message during fuzzing: %s\n", qPrintable(msg));
            std::abort();
        });
        return true;
    }();
    (void)installed;
}

// A check that must hold for every input.
inline void require(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "property failed: %s\n", what);
        std::abort();
    }
}

// Input as text: UTF-8, or after a UTF-16LE byte order mark (FF FE) raw UTF-16 code units,
// so lone surrogates reach the code as they can from a JSON "\ud800" escape.
inline QString text(const uint8_t *data, size_t size)
{
    if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
        QString s;
        s.resize(qsizetype((size - 2) / 2));
        for (qsizetype i = 0; i < s.size(); ++i)
            s[i] = QChar(char16_t(data[2 + 2 * i] | (data[3 + 2 * i] << 8)));
        return s;
    }
    return QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
}

inline bool hasLoneSurrogate(const QString &s)
{
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate())
            ++i;
        else if (s[i].isSurrogate())
            return true;
    }
    return false;
}

} // namespace Fuzz
