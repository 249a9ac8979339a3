#pragma once
// What the update card and gate lay out of an offer: every text cut to a length their
// boxes can show, so a runaway version or note line costs no more than a sensible one.
#include "UpdateOffer.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class UpdateTexts : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static constexpr int versionChars = 80;
    static constexpr int sizeChars = 40;
    static constexpr int cardNoteCount = 4;
    static constexpr int cardNoteChars = 400;
    static constexpr int gateNoteCount = 100;
    static constexpr int gateNoteChars = 1500;
    static constexpr int addressChars = 2048;

    using QObject::QObject;

    // `text` cut to at most `maxChars` UTF-16 units, ending in "…" when cut; never splits a
    // surrogate pair.
    static QString clip(const QString &text, int maxChars);

    Q_INVOKABLE static QString version(const UpdateOffer &offer);
    Q_INVOKABLE static QString size(const UpdateOffer &offer);
    // The first four note lines, as the card shows them.
    Q_INVOKABLE static QStringList cardNotes(const UpdateOffer &offer);
    // The note lines the gate lists.
    Q_INVOKABLE static QStringList gateNotes(const UpdateOffer &offer);
};
