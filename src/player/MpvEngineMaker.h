#pragma once
// Part of the video module: how a program that does not link libmpv gets an MpvEngine. It is
// made by name once the module has loaded (VideoModule::makeEngine), with mpv's options as
// its properties.
#include "MpvEngine.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class MpvEngineMaker : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // Empty: MpvEngine's own choice.
    Q_PROPERTY(QString audioOutput MEMBER m_audioOutput)
    Q_PROPERTY(QString hardwareDecoding MEMBER m_hardwareDecoding)

public:
    using QObject::QObject;

    // A new engine, the caller's.
    Q_INVOKABLE PlayerEngine *make() const;

private:
    QString m_audioOutput;
    QString m_hardwareDecoding;
};
