/*
 * Builds small HTML pages by filling text templates and returns them as UTF-8 bytes. Each public
 * function makes a body, and page() wraps it in the common head and base style. The title and
 * embed pages look up the title first and return empty bytes for an unknown id. The two player
 * pages share the kPost script, through which they tell the host that playback has begun.
 */
#include "Pages.h"

#include "Catalogue.h"

#include <QFile>
#include <QRegularExpression>

namespace {
// Escapes the title but inserts body and style as they are, so callers must escape any text they
// put there. The three-argument arg() fills all places in one pass, so a %1 inside the body is not
// replaced again. The extra style comes after the base rules and so can override them.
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
    // The name goes to page() unescaped because page() escapes it for the head; the copy in the
    // heading is escaped here.
    return page(t->name,
                QStringLiteral("<main style=\"padding:40px;max-width:720px\"><h1>%1</h1><p>%2</p>"
                               "<img src=\"/img/poster/%3.png\" width=\"300\" height=\"450\" alt=\"\"></main>")
                    .arg(t->name.toHtmlEscaped(), t->description.toHtmlEscaped())
                    .arg(id));
}

// The background flag adds muted and a valid key adds autoplay, so with both the video tag ends in
// " muted autoplay". In the script, cmd() notes a command before acting on it, so the list shows
// what was received, not whether it took effect; unknown commands are dropped without a note.
QByteArray Pages::trailer(const QString &key, bool background)
{
    static const QRegularExpression valid(QStringLiteral("^[A-Za-z0-9_-]{11}$"));
    // The key ends up inside a quoted string in the script, so just 11 letters, digits,
    // underscores or hyphens are let through. Anything else becomes an empty key: the page is
    // still served, but the clip does not start by itself.
    const QString k = valid.match(key).hasMatch() ? key : QString();
    // A short clip in a video element (muted behind a title's hero, with sound in the sheet).
    // cmd() takes the four commands; each one received is shown in the page's title and
    // reported to /web/trailer_log.php, so tests can read what the page was told.
    const QString script = QStringLiteral(
        "<video id=\"v\" src=\"/web/trailer.webm\" playsinline loop%4></video><script>%1\n"
        "var key='%2',bg=%3,received=[],v=document.getElementById('v');\n"
        "function note(n){received.push(n);document.title='cmds:'+received.join(',');\n"
        " try{fetch('/web/trailer_log.php?key='+key+'&cmd='+encodeURIComponent(n),{cache:'no-store'})}catch(e){}}\n"
        "function cmd(n){if(n!=='playVideo'&&n!=='pauseVideo'&&n!=='mute'&&n!=='unMute')return;note(n);\n"
        " if(n==='playVideo'){var p=v.play();if(p&&p.catch)p.catch(function(){})}\n"
        " else if(n==='pauseVideo')v.pause();else if(n==='mute')v.muted=true;else v.muted=false}\n"
        "v.addEventListener('playing',function(){post('playing')});\n"
        "document.title='cmds:';\n"
        "</script>")
                               .arg(QLatin1String(kPost), k, background ? QStringLiteral("true") : QStringLiteral("false"),
                                    QString(background ? QStringLiteral(" muted") : QString()) + (k.isEmpty() ? QString() : QStringLiteral(" autoplay")));
    // These rules come after the base ones with the same selector, so they replace the dark
    // background and let whatever lies behind the page show through.
    return page(QStringLiteral("Trailer"), script,
                QStringLiteral("html,body{background:transparent;overflow:hidden}"
                               "video{display:block;width:100vw;height:100vh;object-fit:cover;background:transparent}"));
}

QByteArray Pages::embed(const Catalogue &catalogue, qint64 id, qint64 episode, const QString &mediaDir)
{
    const TitleInfo *t = catalogue.title(id);
    if (!t)
        return {};
    // The kind of title picks the clip; the episode number does not, and is just handed to the
    // script as a variable.
    const QString file = t->isSeries() ? QStringLiteral("episode.mp4") : QStringLiteral("feature.mp4");
    // Without the clip on disk a plain block takes the video's place under the same id, so the
    // script still finds its element. That block has no play function, which is why the script
    // tests v.play before it listens for playback.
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
