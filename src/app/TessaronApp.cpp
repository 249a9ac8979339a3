/*
 * Connects the service client, the updater and the application model. The updater's toasts go to
 * the model, and a required offer empties its path. Start-up bootstraps the client before forcing
 * an update check, while each activation asks for an unforced one. Client and updater may be null
 * or go away, so they are tested before use.
 */
#include "TessaronApp.h"

#include "Api.h"
#include "Fonts.h"
#include "Updater.h"

#include <QGuiApplication>

TessaronApp::TessaronApp(Api *api, Updater *updater, QObject *parent)
    : QObject(parent), m_api(api), m_updater(updater), m_model(api)
{
    if (m_updater) {
        connect(m_updater, &Updater::offerChanged, this, &TessaronApp::offerChanged);
        connect(m_updater, &Updater::toastRequested, &m_model, &AppModel::showToast);
    }
    // Without a GUI application the cast gives null and activations are not watched.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
            if (s == Qt::ApplicationActive)
                checkOnActivate();
        });
    }
}

void TessaronApp::registerFonts() { Fonts::registerAll(); }

QCoro::Task<void> TessaronApp::startup()
{
    QPointer<TessaronApp> self(this);
    if (m_api) {
        try {
            co_await m_api->bootstrap();
        } catch (const ApiError &) {
            // The first page read bootstraps again.
        }
    }
    // This object may have been destroyed during the bootstrap, so the guard is tested before the
    // member is read.
    if (self && self->m_updater)
        co_await self->m_updater->check(true);
}

void TessaronApp::checkOnActivate()
{
    if (m_updater)
        m_updater->check(false);
}

void TessaronApp::offerChanged()
{
    // A required update covers a section screen, never a title page or the player.
    if (m_updater && m_updater->required())
        m_model.path()->clear();
}
