#pragma once
// The named colours of the dark theme. Views read them by name and never repeat values.
#include <QColor>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// QML knows it as Theme: QtQuick has a type of its own called Palette, which would shadow
// this one depending on the order of a file's imports.
class Palette : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Theme)
    QML_SINGLETON
    Q_PROPERTY(QColor background READ background CONSTANT)
    Q_PROPERTY(QColor surface READ surface CONSTANT)
    Q_PROPERTY(QColor panel READ panel CONSTANT)
    Q_PROPERTY(QColor raised READ raised CONSTANT)
    Q_PROPERTY(QColor hairline READ hairline CONSTANT)
    Q_PROPERTY(QColor border READ border CONSTANT)
    Q_PROPERTY(QColor text READ text CONSTANT)
    Q_PROPERTY(QColor textSecondary READ textSecondary CONSTANT)
    Q_PROPERTY(QColor textMuted READ textMuted CONSTANT)
    Q_PROPERTY(QColor textDim READ textDim CONSTANT)
    Q_PROPERTY(QColor accent READ accent CONSTANT)
    Q_PROPERTY(QColor accentLight READ accentLight CONSTANT)
    Q_PROPERTY(QColor accentDeep READ accentDeep CONSTANT)
    Q_PROPERTY(QColor accentGlow READ accentGlow CONSTANT)
    Q_PROPERTY(QColor onAccent READ onAccent CONSTANT)
    Q_PROPERTY(QColor green READ green CONSTANT)
    Q_PROPERTY(QColor red READ red CONSTANT)
    // The skeleton fill runs from the top-leading to the bottom-trailing corner.
    Q_PROPERTY(QColor skeletonFillStart READ skeletonFillStart CONSTANT)
    Q_PROPERTY(QColor skeletonFillEnd READ skeletonFillEnd CONSTANT)
    Q_PROPERTY(QVariantList skeletonFill READ skeletonFill CONSTANT)

public:
    using QObject::QObject;

    Q_INVOKABLE static QColor srgb(int r, int g, int b) { return QColor::fromRgb(r, g, b); }
    Q_INVOKABLE static QColor white(qreal opacity) { return QColor::fromRgbF(1, 1, 1, float(opacity)); }

    static QColor background() { return srgb(5, 6, 8); }
    static QColor surface() { return srgb(10, 11, 14); }
    static QColor panel() { return srgb(16, 17, 21); }
    static QColor raised() { return srgb(24, 26, 31); }
    static QColor hairline() { return white(0.08); }
    static QColor border() { return white(0.16); }
    static QColor text() { return srgb(244, 239, 228); }
    static QColor textSecondary() { return srgb(218, 212, 200); }
    static QColor textMuted() { return srgb(168, 161, 150); }
    static QColor textDim() { return srgb(130, 124, 114); }
    static QColor accent() { return srgb(242, 184, 75); }
    static QColor accentLight() { return srgb(255, 227, 163); }
    static QColor accentDeep() { return srgb(184, 122, 30); }
    static QColor accentGlow() { return srgb(247, 190, 80); }
    static QColor onAccent() { return srgb(26, 18, 4); }
    static QColor green() { return srgb(76, 195, 138); }
    static QColor red() { return srgb(240, 106, 106); }
    static QColor skeletonFillStart() { return srgb(26, 28, 33); }
    static QColor skeletonFillEnd() { return srgb(18, 19, 23); }
    static QVariantList skeletonFill() { return {skeletonFillStart(), skeletonFillEnd()}; }

    // A palette colour at another opacity, for the many "accent at 0.14"-style fills.
    Q_INVOKABLE static QColor alpha(const QColor &c, qreal opacity)
    {
        QColor o = c;
        o.setAlphaF(float(opacity));
        return o;
    }
};
