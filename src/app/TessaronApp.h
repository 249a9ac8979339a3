#pragma once
// The application object: owns the application model, knows the shared service client and
// updater, runs the start-up task and the checks on activation, and serves the Go menu.
#include "Api.h"
#include "AppModel.h"
#include "Updater.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <QCoro/QCoroTask>

class TessaronApp : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made once by main")
    Q_PROPERTY(AppModel *model READ model CONSTANT)
    Q_PROPERTY(Api *api READ api CONSTANT)
    Q_PROPERTY(Updater *updater READ updater CONSTANT)

public:
    TessaronApp(Api *api, Updater *updater, QObject *parent = nullptr);

    AppModel *model() { return &m_model; }
    Api *api() const { return m_api; }
    Updater *updater() const { return m_updater; }

    // Registers the two display fonts from the bundled files; a missing file is skipped.
    static void registerFonts();

    Q_INVOKABLE void goTo(Tab tab) { m_model.select(tab); }
    Q_INVOKABLE void goBack() { m_model.goBack(); }

    // Once, when the window is first shown: bootstrap (its failure is ignored), then a forced
    // update check.
    QCoro::Task<void> startup();
    Q_INVOKABLE void start() { startup(); }

    // An unforced check, as on every activation of the application.
    Q_INVOKABLE void checkOnActivate();

private:
    void offerChanged();

    QPointer<Api> m_api;
    QPointer<Updater> m_updater;
    AppModel m_model;
};
