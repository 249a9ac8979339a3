#pragma once
// One release offered by the service.
#include "J.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <optional>

class UpdateOffer
{
    Q_GADGET
    QML_VALUE_TYPE(updateOffer)
    Q_PROPERTY(bool required MEMBER required)
    Q_PROPERTY(QString version MEMBER version)
    Q_PROPERTY(qint64 build MEMBER build)
    Q_PROPERTY(QString notes MEMBER notes)
    Q_PROPERTY(QString size MEMBER size)
    Q_PROPERTY(QString downloadURL MEMBER downloadURL)
    Q_PROPERTY(QString pageURL MEMBER pageURL)
    Q_PROPERTY(QStringList noteLines READ noteLines)

public:
    bool required = false;
    QString version;
    qint64 build = 0;
    QString notes;
    QString size;
    QString downloadURL;
    QString pageURL;

    UpdateOffer() = default;
    // From the service's release object.
    UpdateOffer(const J &release, bool required);

    QStringList noteLines() const;
    static std::optional<QString> cleanNoteLine(const QString &raw);

    // The stored form: one JSON object of the seven fields under their own names.
    QByteArray encode() const;
    static std::optional<UpdateOffer> decode(const QByteArray &stored);

    friend bool operator==(const UpdateOffer &, const UpdateOffer &) = default;
};
