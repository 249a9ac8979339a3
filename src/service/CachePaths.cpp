/*
 * Works out the cache folders as plain path strings, creating none of them, and turns a text into
 * a file name.
 */
#include "CachePaths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QStandardPaths>

QString CachePaths::rootDirectory()
{
    static const QString root = [] {
        QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
        if (base.isEmpty())
            base = QDir::tempPath();
        return base + QStringLiteral("/Tessaron");
    }();
    return root;
}

QString CachePaths::apiDirectory() { return rootDirectory() + QStringLiteral("/api"); }

QString CachePaths::imageDirectory() { return rootDirectory() + QStringLiteral("/img"); }

QString CachePaths::fileKey(const QString &text)
{
    // Hexadecimal digits contain no slash or dot, so even a text shaped like a path becomes one
    // plain name.
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex());
}
