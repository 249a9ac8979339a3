#pragma once
// What the yardstick windows write: the steady clock (one for every process of a run) and their
// resident memory. Qt Core alone, as they link none of the application's libraries.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <chrono>

namespace {
double rssMB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray &line : f.readAll().split('\n'))
            if (line.startsWith("VmRSS:"))
                return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}
long long nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch()).count();
}
} // namespace
