#pragma once
// Helpers the shared views call from QML, and the desktop's reduce-motion preference.
#include "Item.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class QProcess;

class Ui : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // True when the desktop asks for fewer animations; views stop decorative motion.
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)
    // Bezier curves for Easing.BezierSpline: the platform's standard ease-out and ease-in-out.
    Q_PROPERTY(QVariantList easeOut READ easeOut CONSTANT)
    Q_PROPERTY(QVariantList easeInOut READ easeInOut CONSTANT)
    Q_PROPERTY(QVariantList easeIn READ easeIn CONSTANT)

public:
    explicit Ui(QObject *parent = nullptr);
    ~Ui() override;

    bool reduceMotion() const { return m_reduceMotion; }
    void setReduceMotion(bool on);

    static QVariantList easeOut() { return {0.0, 0.0, 0.58, 1.0, 1.0, 1.0}; }
    static QVariantList easeInOut() { return {0.42, 0.0, 0.58, 1.0, 1.0, 1.0}; }
    static QVariantList easeIn() { return {0.42, 0.0, 1.0, 1.0, 1.0, 1.0}; }

    Q_INVOKABLE static QVariantList placeholderColors(const QString &title);
    Q_INVOKABLE static QString initials(const QString &name);
    Q_INVOKABLE static QString ratingText(double rating);
    Q_INVOKABLE static QString infoLine(const QString &episodeLabel, bool hasProgress,
                                        const QString &progressLabel, const QString &metaLine);
    Q_INVOKABLE static double progressFill(double barWidth, qint64 position, qint64 duration);
    Q_INVOKABLE static double artRingSize(double width, double height);
    // Sizes of the card shapes (CardKind values).
    Q_INVOKABLE static double cardWidth(int kind);
    Q_INVOKABLE static QSizeF artSize(int kind);
    // The address a card of `kind` loads for `item`, and its fallback.
    Q_INVOKABLE static QString artUrl(const Item &item, int kind);
    Q_INVOKABLE static QString artFallback(const Item &item, int kind);
    // Where a vertical scroller goes so that a band from `top` to `bottom` (in content
    // coordinates) shows with `margin` around it: no move when it shows already, the least move
    // otherwise, its top first when it is taller than the view. `first` and `last` are where
    // the content starts and ends, margins included.
    Q_INVOKABLE static double scrollToShow(double contentY, double viewHeight, double first,
                                           double last, double top, double bottom, double margin);
    // A key sequence as the desktop writes it beside a menu item ("Ctrl+1").
    Q_INVOKABLE static QString keySequenceText(const QString &sequence);

    // The preference as the desktop's settings files state it (KDE, then GTK):
    // 1 reduce, 0 animate, -1 when no file says.
    static int reduceMotionFromFiles(const QString &configDir);

signals:
    void reduceMotionChanged();

private:
    void readDesktopPreference();

    bool m_reduceMotion = false;
    bool m_setByCaller = false;
    QPointer<QProcess> m_query;
};
