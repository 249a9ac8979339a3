#pragma once
// The two display faces shipped with the application.
#include <QFont>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class Fonts : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // Family names as the font files carry them; `displayFont`/`boldFont` also set the
    // weight and slant, which is what QML should normally use.
    Q_PROPERTY(QString display READ display CONSTANT)
    Q_PROPERTY(QString bold READ bold CONSTANT)

public:
    // Registers the faces if main has not (QML tests, tools), so text never silently falls back.
    explicit Fonts(QObject *parent = nullptr);

    // Registers the bundled files for this process; a missing file is skipped.
    // Returns how many files were registered. Call before the first view is built.
    static int registerAll();

    static QString display();
    static QString bold();

    // The display face (headings, hero titles, big numerals) at a pixel size.
    Q_INVOKABLE static QFont displayFont(qreal pixelSize);
    // The section header face at a pixel size.
    Q_INVOKABLE static QFont boldFont(qreal pixelSize);
    // The desktop's UI font at a pixel size and weight (QFont::Weight values).
    Q_INVOKABLE static QFont system(qreal pixelSize, int weight = QFont::Normal);
};
