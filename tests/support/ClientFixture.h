#pragma once
// What the screen models' tests share: private folders and the stand-in for the whole program,
// a new client and application model for every case. A test class derives from it beside
// QObject and calls these from initTestCase(), init() and cleanup().
#include "ApiTestSupport.h"
#include "AppModel.h"
#include "StandinFixture.h"

#include <QTemporaryDir>
#include <memory>

class ClientFixture
{
protected:
    bool startStandin() { return startIsolated(m_home, m_standin); }

    // The stand-in forgets the last case; a client and an application model of its own.
    bool newClient()
    {
        dropClient();
        if (!m_standin.reset())
            return false;
        m_api = std::make_unique<Api>(m_standin.host());
        m_app = std::make_unique<AppModel>(m_api.get());
        return true;
    }

    // The application model goes before the client it uses.
    void dropClient()
    {
        m_app.reset();
        m_api.reset();
    }

    QTemporaryDir m_home;
    StandinFixture m_standin;
    std::unique_ptr<Api> m_api;
    std::unique_ptr<AppModel> m_app;
};
