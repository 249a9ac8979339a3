#pragma once
// What /proc tells about processes, for the benchmarks and the tests that count the web
// engine's processes: memory figures, parents and the processes below a given one. A process
// that has gone meanwhile reads as empty (0 MB, no parent).
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>

#include <functional>

namespace procfs {

inline QByteArray read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline QString path(qint64 pid, const char *file)
{
    return pid ? QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(file))
               : QStringLiteral("/proc/self/%1").arg(QLatin1String(file));
}

// A "Key:   123 kB" line of a /proc file, in MB; 0 when the file or the line is missing.
inline double kbFieldMB(const QString &file, const QByteArray &key)
{
    for (const QByteArray &line : read(file).split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

// Resident memory of a process (0: this one), in MB.
inline double residentMB(qint64 pid = 0) { return kbFieldMB(path(pid, "status"), "VmRSS:"); }

// The same with each shared page split among the processes that share it, in MB.
inline double proportionalMB(qint64 pid = 0) { return kbFieldMB(path(pid, "smaps_rollup"), "Pss:"); }

// The fields of /proc/<pid>/stat after the command name (state, parent, ...).
inline QList<QByteArray> statFields(qint64 pid)
{
    const QByteArray s = read(path(pid, "stat"));
    const qsizetype end = s.lastIndexOf(')');
    return end < 0 ? QList<QByteArray>() : s.mid(end + 2).split(' ');
}

inline qint64 parentOf(qint64 pid)
{
    const QList<QByteArray> f = statFields(pid);
    return f.size() > 1 ? f[1].toLongLong() : 0;
}

// The processes below `root` (at any depth) whose command name passes `include`.
inline QList<qint64> descendants(qint64 root, const std::function<bool(const QByteArray &comm)> &include)
{
    QList<qint64> out;
    for (const QString &name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        const qint64 pid = name.toLongLong();
        if (pid <= 0 || pid == root || !include(read(path(pid, "comm")).trimmed()))
            continue;
        for (qint64 p = parentOf(pid); p > 1; p = parentOf(p)) {
            if (p == root) {
                out << pid;
                break;
            }
        }
    }
    return out;
}

// The web engine's helper processes below `root`.
inline QList<qint64> webEngineProcesses(qint64 root)
{
    return descendants(root, [](const QByteArray &comm) { return comm.startsWith("QtWebEngineProc"); });
}

// The web engine's process kind from its command line ("renderer", "zygote", "utility"...),
// which the engine rewrites as one text with spaces.
inline QByteArray webEngineKind(qint64 pid, QByteArray *utilitySubType = nullptr)
{
    QByteArray type = "?";
    for (const QByteArray &arg : read(path(pid, "cmdline")).replace('\0', ' ').split(' ')) {
        if (arg.startsWith("--type="))
            type = arg.mid(7);
        else if (utilitySubType && arg.startsWith("--utility-sub-type="))
            *utilitySubType = arg.mid(19);
    }
    return type;
}

} // namespace procfs
