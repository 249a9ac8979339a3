#include "Pages.h"

#include "Catalogue.h"

#include <QFile>
#include <QRegularExpression>

namespace {
QByteArray page(const QString &title, const QString &body, const QString &style = {})
{
    return QStringLiteral(
               "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\">"
               "<meta name=\"viewport\" content=\"width=device-width\"><title>%1</title>"
               "<style>html,body{margin:0;background:#0b0b10;color:#eee;font-family:sans-serif}%3"
               "</style></head><body>%2</body></html>")
        .arg(title.toHtmlEscaped(), body, style)
        .toUtf8();
}

// The page tells its host through the "tsr" message handler, when the host offers one.
const char *kPost = "function post(m){try{window.webkit.messageHandlers.tsr.postMessage(m)}catch(e){}}";
}

QByteArray Pages::apps()
{
    return page(QStringLiteral("Brinvale apps"),
                QStringLiteral(
                    "<main style=\"padding:40px;max-width:720px\"><h1>Brinvale everywhere</h1>"
                    "<section id=\"download-linux\"><h2>Brinvale for Linux</h2>"
                    "<p>Version 3.3.0 (build 330). Requires macOS 13 or later.</p>"
                    "<p><a href=\"#download-linux\">Download for Linux</a></p></section>"
                    "<section id=\"download-linux\"><h2>Brinvale for Linux</h2>"
                    "<p>The desktop client for Debian 12 and later.</p></section></main>"));
}

QByteArray Pages::title(const Catalogue &catalogue, qint64 id)
{
    const TitleInfo *t = catalogue.title(id);
    if (!t)
        return {};
    return page(t->name,
                QStringLiteral("<main style=\"padding:40px;max-width:720px\"><h1>%1</h1><p>%2</p>"
                               "<img src=\"/img/poster/%3.png\" width=\"300\" height=\"450\" alt=\"\"></main>")
                    .arg(t->name.toHtmlEscaped(), t->description.toHtmlEscaped())
                    .arg(id));
}

QByteArray Pages::trailer(const QString &key, bool background)
{
    static const QRegularExpression valid(QStringLiteral("^[A-Za-z0-9_-]{11}$"));
    const QString k = valid.match(key).hasMatch() ? key : QString();
    // No video files are needed: the "trailer" is an animation seeded by its key.
    const QString script = QStringLiteral(
        "<canvas id=\"c\"></canvas><script>%1\n"
        "var key='%2',bg=%3,playing=false,muted=true,t0=0,seed=0;\n"
        "for(var i=0;i<key.length;i++)seed=(seed*31+key.charCodeAt(i))>>>0;\n"
        "var c=document.getElementById('c'),x=c.getContext('2d');\n"
        "function size(){c.width=innerWidth;c.height=innerHeight}size();onresize=size;\n"
        "function frame(ts){if(!t0)t0=ts;var t=(ts-t0)/1000,w=c.width,h=c.height;\n"
        " var g=x.createLinearGradient(0,0,w,h);g.addColorStop(0,'hsl('+(seed%360)+',60%,30%)');\n"
        " g.addColorStop(1,'hsl('+((seed>>8)%360)+',70%,10%)');x.fillStyle=g;x.fillRect(0,0,w,h);\n"
        " for(var i=0;i<6;i++){x.beginPath();x.fillStyle='hsla('+((seed>>i)%360)+',80%,60%,0.25)';\n"
        "  x.arc(w*(0.5+0.4*Math.sin(t*0.3+i)),h*(0.5+0.4*Math.cos(t*0.2+i*2)),h*0.2,0,7);x.fill()}\n"
        " if(playing)requestAnimationFrame(frame)}\n"
        "function cmd(n){if(n==='playVideo'){if(!playing){playing=true;requestAnimationFrame(frame);post('playing')}}\n"
        " else if(n==='pauseVideo'){playing=false}else if(n==='mute'){muted=true}else if(n==='unMute'){muted=false}}\n"
        "if(key)setTimeout(function(){cmd('playVideo')},bg?300:100);</script>")
                               .arg(QLatin1String(kPost), k, background ? QStringLiteral("true") : QStringLiteral("false"));
    return page(QStringLiteral("Trailer"), script, QStringLiteral("canvas{display:block}"));
}

QByteArray Pages::embed(const Catalogue &catalogue, qint64 id, qint64 episode, const QString &mediaDir)
{
    const TitleInfo *t = catalogue.title(id);
    if (!t)
        return {};
    const QString file = t->isSeries() ? QStringLiteral("episode.mp4") : QStringLiteral("feature.mp4");
    const QString video = QFile::exists(mediaDir + QLatin1Char('/') + file)
        ? QStringLiteral("<video id=\"v\" src=\"/media/%1\" controls autoplay playsinline></video>").arg(file)
        : QStringLiteral("<div id=\"v\" class=\"none\">%1 — playback test page</div>").arg(t->name.toHtmlEscaped());
    return page(t->name,
                QStringLiteral("%1<nav><a id=\"sub\">More from this player</a> "
                               "<a id=\"away\" href=\"https://example.com/\">Elsewhere</a></nav>"
                               "<script>%2\nvar v=document.getElementById('v');"
                               "document.getElementById('sub').href=location.protocol+'//www.'+location.host+'/web/apps.php';"
                               "if(v.play)v.addEventListener('playing',function(){post('playing')});"
                               "var episode=%3;</script>")
                    .arg(video, QLatin1String(kPost))
                    .arg(episode),
                QStringLiteral("video{width:100vw;height:100vh;background:#000}"
                               "nav{position:fixed;right:12px;bottom:12px;font:12px sans-serif}"
                               "nav a{color:#9aa;margin-left:10px}"
                               ".none{display:flex;height:100vh;align-items:center;justify-content:center}"));
}
