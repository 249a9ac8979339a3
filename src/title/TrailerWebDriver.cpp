#include "TrailerWebDriver.h"

#include "Api.h"
#include "Trust.h"

#include <QColor>
#include <QFile>
#include <QQmlWebChannel>
#include <QTimer>
#include <QWebEngineCertificateError>
#include <QWebEngineNavigationRequest>
#include <QWebEngineScript>

void TrailerBridge::postMessage(const QJsonValue &body)
{
    // Only the exact text counts; other texts, numbers and objects do nothing.
    if (enabled && body.isString() && body.toString() == QLatin1String("playing"))
        emit playing();
}

TrailerWebDriver::TrailerWebDriver(QObject *parent) : QObject(parent) {}

TrailerWebDriver::~TrailerWebDriver()
{
    dismantle();
}

void TrailerWebDriver::setView(QObject *view)
{
    if (m_view == view)
        return;
    m_view = view;
    emit viewChanged();
}

void TrailerWebDriver::setController(TrailerController *c)
{
    if (m_controller == c)
        return;
    m_controller = c;
    emit controllerChanged();
}

void TrailerWebDriver::setHost(const QString &h)
{
    if (m_host == h)
        return;
    m_host = h;
    emit hostChanged();
}

// The page loaded when the view was made stays: a later key or background loads nothing.
void TrailerWebDriver::setKey(const QString &k)
{
    if (m_key == k)
        return;
    m_key = k;
    emit keyChanged();
}

void TrailerWebDriver::setBackground(bool b)
{
    if (m_background == b)
        return;
    m_background = b;
    emit backgroundChanged();
}

QUrl TrailerWebDriver::trailerUrl(const QString &host, const QString &key, bool background)
{
    QString text = QStringLiteral("https://") + host + QStringLiteral("/web/trailer_embed.php?");
    if (background)
        text += QStringLiteral("bg=1&");
    text += QStringLiteral("key=") + Api::encode(key);
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && !url.host().isEmpty() ? url : QUrl();
}

bool TrailerWebDriver::allowNavigation(const QUrl &url, bool mainFrame, const QString &host)
{
    if (!mainFrame)
        return true;
    if (url.isEmpty() || url.host().isEmpty())
        return true;
    // The service's web host may carry a port; compare host and port as one text.
    QString authority = url.host();
    if (url.port() != -1)
        authority += QLatin1Char(':') + QString::number(url.port());
    return authority == host;
}

QString TrailerWebDriver::pageScript()
{
    // The page's window.webkit.messageHandlers.tsr: a frozen object with one function, which
    // passes on only a text no longer than the one word the application reads. Everything
    // else stays in the page; the application never sees (nor parses) it.
    return QStringLiteral(R"JS(
;(function () {
  var handler = Object.freeze({ postMessage: function (m) {
    if (typeof m === 'string' && m.length <= %1)
      window.dispatchEvent(new CustomEvent('brinvale-tsr', { detail: m }));
  } });
  window.webkit = window.webkit || {};
  window.webkit.messageHandlers = window.webkit.messageHandlers || {};
  Object.defineProperty(window.webkit.messageHandlers, 'tsr', { value: handler, enumerable: true });
})();
)JS").arg(maxMessageLength);
}

QString TrailerWebDriver::bridgeScript()
{
    static const QString script = [] {
        QFile f(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
        QString js = f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
        // Runs in a world of its own, the only one that holds the channel: the page cannot
        // reach the application's object nor send anything but what passes the check below.
        // Messages sent before the channel is up wait for it.
        js += QStringLiteral(R"JS(
;(function () {
  var bridge = null, queue = [];
  window.addEventListener('brinvale-tsr', function (e) {
    var m = e.detail;
    if (typeof m !== 'string' || m.length > %1)
      return;
    if (bridge) bridge.postMessage(m); else if (queue.length < 8) queue.push(m);
  });
  function connect() {
    if (!(window.qt && qt.webChannelTransport)) { setTimeout(connect, 10); return; }
    new QWebChannel(qt.webChannelTransport, function (channel) {
      bridge = channel.objects.tsr;
      queue.splice(0).forEach(function (m) { bridge.postMessage(m); });
    });
  }
  connect();
})();
)JS").arg(maxMessageLength);
        return js;
    }();
    return script;
}

void TrailerWebDriver::start()
{
    if (m_started || !m_view)
        return;
    m_started = true;
    QObject *view = m_view;

    view->setProperty("backgroundColor", QColor(Qt::transparent));
    if (QObject *settings = view->property("settings").value<QObject *>()) {
        // The page may start its video by itself and make its video element full screen;
        // nothing in it opens windows or reads local files.
        settings->setProperty("playbackRequiresUserGesture", false);
        settings->setProperty("fullScreenSupportEnabled", true);
        settings->setProperty("javascriptCanOpenWindows", false);
        settings->setProperty("localContentCanAccessFileUrls", false);
        settings->setProperty("localContentCanAccessRemoteUrls", false);
        settings->setProperty("javascriptCanAccessClipboard", false);
        settings->setProperty("pluginsEnabled", false);
    }

    m_bridge = new TrailerBridge(this);
    QPointer<TrailerController> controller = m_controller;
    connect(m_bridge, &TrailerBridge::playing, this, [controller] {
        // Applied on a later turn of the event loop, as a task of its own.
        QTimer::singleShot(0, controller, [controller] {
            if (controller)
                controller->markPlaying();
        });
    });
    auto *channel = new QQmlWebChannel(this);
    channel->registerObject(QStringLiteral("tsr"), m_bridge);
    m_channel = channel;
    view->setProperty("webChannel", QVariant::fromValue(channel));

    // The channel lives in the application's own script world, out of the page's reach.
    view->setProperty("webChannelWorld", uint(QWebEngineScript::ApplicationWorld));
    const auto addScript = [view](const QString &name, const QString &source, quint32 world) {
        QWebEngineScript script;
        script.setName(name);
        script.setSourceCode(source);
        script.setInjectionPoint(QWebEngineScript::DocumentCreation);
        script.setWorldId(world);
        script.setRunsOnSubFrames(false);
        if (QObject *scripts = view->property("userScripts").value<QObject *>())
            QMetaObject::invokeMethod(scripts, "insert", Q_ARG(QWebEngineScript, script));
    };
    addScript(QStringLiteral("tsr-bridge"), bridgeScript(), QWebEngineScript::ApplicationWorld);
    addScript(QStringLiteral("tsr"), pageScript(), QWebEngineScript::MainWorld);

    connect(view, SIGNAL(navigationRequested(QWebEngineNavigationRequest*)),
            this, SLOT(onNavigationRequested(QWebEngineNavigationRequest*)));
    connect(view, SIGNAL(certificateError(QWebEngineCertificateError)),
            this, SLOT(onCertificateError(QWebEngineCertificateError)));

    if (m_controller)
        m_controller->setWeb(view);

    const QUrl url = trailerUrl(m_host, m_key, m_background);
    if (url.isValid())
        view->setProperty("url", url);
}

void TrailerWebDriver::dismantle()
{
    if (!m_started || m_dismantled)
        return;
    m_dismantled = true;
    if (m_bridge) {
        m_bridge->enabled = false;
        if (m_channel)
            m_channel->deregisterObject(m_bridge);
    }
    if (m_view)
        m_view->setProperty("url", QUrl(QStringLiteral("about:blank")));
    emit dismantledChanged();
}

void TrailerWebDriver::onNavigationRequested(QWebEngineNavigationRequest *request)
{
    if (!request)
        return;
    if (allowNavigation(request->url(), request->isMainFrame(), m_host))
        request->accept();
    else
        request->reject();
}

void TrailerWebDriver::onCertificateError(const QWebEngineCertificateError &error)
{
    QWebEngineCertificateError e = error;
    const QList<QSslCertificate> chain = e.certificateChain();
    if (e.isOverridable() && !chain.isEmpty() && Trust::isStandinCertificate(chain.first()))
        e.acceptCertificate();
    else
        e.rejectCertificate();
}
