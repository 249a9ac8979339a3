#include "Fonts.h"

#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>

namespace {
constexpr const char *fontDir = ":/qt/qml/Brinvale/resources/fonts/";
constexpr const char *fontFiles[] = {"BarlowCondensed-ExtraBoldItalic", "BarlowCondensed-Bold"};
}

Fonts::Fonts(QObject *parent) : QObject(parent)
{
    if (!QFontDatabase::hasFamily(display()))
        registerAll();
}

int Fonts::registerAll()
{
    int registered = 0;
    for (const char *name : fontFiles) {
        const QString path = QLatin1String(fontDir) + QLatin1String(name) + QLatin1String(".ttf");
        if (!QFile::exists(path))
            continue;
        if (QFontDatabase::addApplicationFont(path) >= 0)
            ++registered;
    }
    return registered;
}

// The ExtraBold Italic file names its own family ("Barlow Condensed ExtraBold") next to the
// shared one, so that name alone finds it; the Bold face lives in the shared family.
QString Fonts::display() { return QStringLiteral("Barlow Condensed ExtraBold"); }
QString Fonts::bold() { return QStringLiteral("Barlow Condensed"); }

QFont Fonts::displayFont(qreal pixelSize)
{
    QFont f(display());
    f.setWeight(QFont::ExtraBold);
    f.setItalic(true);
    f.setPixelSize(qMax(1, qRound(pixelSize)));
    return f;
}

QFont Fonts::boldFont(qreal pixelSize)
{
    QFont f(bold());
    f.setWeight(QFont::Bold);
    f.setItalic(false);
    f.setPixelSize(qMax(1, qRound(pixelSize)));
    return f;
}

QFont Fonts::system(qreal pixelSize, int weight)
{
    QFont f = QGuiApplication::font();
    f.setWeight(QFont::Weight(weight));
    f.setPixelSize(qMax(1, qRound(pixelSize)));
    return f;
}
