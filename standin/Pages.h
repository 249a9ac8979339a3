#pragma once
// The few web pages of the service: downloads, a title's web page, the trailer page and the
// embedded player page. Only digits and checked keys from the address go into a page.
#include <QByteArray>
#include <QString>

class Catalogue;

namespace Pages {
QByteArray apps();
// Empty when the id names no title.
QByteArray title(const Catalogue &catalogue, qint64 id);
QByteArray trailer(const QString &key, bool background);
// Plays media/feature.mp4 (movies) or media/episode.mp4 (series) when the file exists.
QByteArray embed(const Catalogue &catalogue, qint64 id, qint64 episode, const QString &mediaDir);
}
