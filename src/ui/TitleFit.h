#pragma once
// The size rule of the display titles (Home hero, title page, Spotlight): full size on at most
// N lines; smaller, down to a floor, only when N lines at full size cannot hold the text.
#include <QFont>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class TitleFit : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // The largest whole pixel size from `font`'s own down to `minimumScale` of it at which
    // `text`, wrapped at word boundaries into `width`, takes at most `maximumLines` lines none
    // wider than `width`; the floor when even that does not hold it (the view then elides).
    Q_INVOKABLE static int pixelSize(const QString &text, const QFont &font, qreal width,
                                     int maximumLines, qreal minimumScale);
    // The lines `text` takes in `font` wrapped into `width`, and whether one overflows it.
    static int lineCount(const QString &text, const QFont &font, qreal width, bool *overflows = nullptr);
};
