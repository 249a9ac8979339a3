#pragma once
// Seeds for the fuzz targets: the service's answers to a signed-in session, written as files
// without serving anything.
#include <QString>

namespace Corpus {
// Writes <out>/answers/*.json (whole answers), <out>/objects/*.json (every object inside
// them, once) and <out>/notes/*.txt (release notes). Returns a process exit code.
int dump(const QString &dataDir, const QString &outDir);
}
