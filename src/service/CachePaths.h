#pragma once
// Where the on-disk caches live. Shared by the JSON answer cache (Api) and the image cache
// (ImageStore): one root, "api" for answers, "img" for artwork.
#include <QString>

class CachePaths
{
public:
    // The user's cache folder (or the temporary folder when there is none) plus "Tessaron".
    // Worked out on first use and kept for the process's lifetime.
    static QString rootDirectory();
    static QString apiDirectory();    // root + "/api"
    static QString imageDirectory();  // root + "/img"

    // 40 lower-case hexadecimal digits of the SHA-1 of the text's UTF-8 bytes.
    static QString fileKey(const QString &text);
};
