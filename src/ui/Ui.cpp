/*
 * Gives QML a set of stateless helpers and one piece of state, the reduce-motion flag. The
 * constructor settles the flag from settings files if they state it; otherwise it may start a
 * gsettings process whose answer arrives later through a signal. A call to setReduceMotion()
 * outranks that late answer. The card helpers forward to shared C++ functions, while
 * scrollToShow() does its own arithmetic.
 */
#include "Ui.h"

#include "CardKind.h"
#include "CardMath.h"
#include "Item.h"
#include "Placeholder.h"

#include <QFileInfo>
#include <QKeySequence>
#include <QPointer>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>

Ui::Ui(QObject *parent) : QObject(parent)
{
    readDesktopPreference();
}

Ui::~Ui()
{
    // Disconnected before the kill, because waitForFinished() can emit finished and would run the
    // handler on an object being destroyed. The wait is bounded to half a second.
    if (m_query && m_query->state() != QProcess::NotRunning) {
        m_query->disconnect(this);
        m_query->kill();
        m_query->waitForFinished(500);
    }
}

void Ui::setReduceMotion(bool on)
{
    // Recorded even when the value does not change, so that a pending gsettings answer cannot undo
    // a choice equal to the current state.
    m_setByCaller = true;
    if (m_reduceMotion == on)
        return;
    m_reduceMotion = on;
    emit reduceMotionChanged();
}

int Ui::reduceMotionFromFiles(const QString &configDir)
{
    // KDE: a zero animation speed factor turns animations off.
    const QString kde = configDir + QStringLiteral("/kdeglobals");
    if (QFileInfo::exists(kde)) {
        QSettings s(kde, QSettings::IniFormat);
        // A factor of 0.5 only shortens animations and returns 0. A file without the key decides
        // nothing, and the search goes on to the GTK files.
        const QVariant factor = s.value(QStringLiteral("KDE/AnimationDurationFactor"));
        if (factor.isValid())
            return factor.toDouble() <= 0.0 ? 1 : 0;
    }
    // GTK desktops that keep their settings in a file.
    for (const char *v : {"gtk-4.0", "gtk-3.0"}) {
        // GTK 4 is read before GTK 3, and the first file that holds the key decides.
        const QString gtk = configDir + QLatin1Char('/') + QLatin1String(v) + QStringLiteral("/settings.ini");
        if (!QFileInfo::exists(gtk))
            continue;
        QSettings s(gtk, QSettings::IniFormat);
        const QVariant anim = s.value(QStringLiteral("Settings/gtk-enable-animations"));
        if (anim.isValid()) {
            const QString t = anim.toString().trimmed().toLower();
            return (t == QLatin1String("false") || t == QLatin1String("0")) ? 1 : 0;
        }
    }
    return -1;
}

void Ui::readDesktopPreference()
{
    const int fromFiles =
        reduceMotionFromFiles(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    if (fromFiles >= 0) {
        // No signal is needed: this runs only from the constructor, before anything can be
        // connected.
        m_reduceMotion = fromFiles == 1;
        return;
    }
    // GNOME and its relatives keep it in dconf; ask gsettings without blocking the first
    // frame. Only inside a desktop session: elsewhere there is nobody to ask.
    const QString desktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP");
    // The variable may list several names, such as "ubuntu:GNOME", hence a search inside it. KDE's
    // own setting was already looked for in kdeglobals.
    if (desktop.isEmpty() || desktop.contains(QLatin1String("KDE"), Qt::CaseInsensitive))
        return;
    const QString gsettings = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
    if (gsettings.isEmpty())
        return;
    auto *p = new QProcess(this);
    // The QPointer becomes null once the process object is deleted, so the destructor does not
    // touch a finished query.
    m_query = p;
    QPointer<Ui> self(this);
    connect(p, &QProcess::finished, this, [self, p](int code, QProcess::ExitStatus status) {
        p->deleteLater();
        if (!self || self->m_setByCaller || status != QProcess::NormalExit || code != 0)
            return;
        // gsettings ends its output with a newline, which would spoil the comparison. "false"
        // means animations are off, so motion is reduced.
        const bool off = p->readAllStandardOutput().trimmed() == "false";
        if (off != self->m_reduceMotion) {
            self->m_reduceMotion = off;
            emit self->reduceMotionChanged();
        }
    });
    // A process that fails to start emits no finished signal, so it needs this second way to be
    // deleted. After a crash both run, and a repeated deleteLater() does no harm.
    connect(p, &QProcess::errorOccurred, p, &QObject::deleteLater);
    p->start(gsettings, {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.interface"),
                         QStringLiteral("enable-animations")});
}

QVariantList Ui::placeholderColors(const QString &title)
{
    QVariantList out;
    for (const QColor &c : placeholder::gradient(title))
        out.append(c);
    return out;
}

// The leading :: selects the free function; without it the method would call itself.
QString Ui::initials(const QString &name) { return ::initials(name); }
QString Ui::ratingText(double rating) { return cardmath::ratingText(rating); }
QString Ui::infoLine(const QString &episodeLabel, bool hasProgress, const QString &progressLabel,
                     const QString &metaLine)
{
    return cardmath::infoLine(episodeLabel, hasProgress, progressLabel, metaLine);
}
double Ui::progressFill(double barWidth, qint64 position, qint64 duration)
{
    return cardmath::progressFill(barWidth, position, duration);
}
double Ui::artRingSize(double width, double height) { return cardmath::artRingSize(width, height); }

double Ui::scrollToShow(double contentY, double viewHeight, double first, double last, double top,
                        double bottom, double margin)
{
    // The margin is added but kept within the content. With a view of 500 at 0, content from 0 to
    // 2000 and a margin of 20, a band from 600 to 700 grows to 580 to 720, and the view moves to
    // 220.
    top = std::max(top - margin, first);
    bottom = std::min(bottom + margin, last);
    double y = contentY;
    if (bottom > y + viewHeight)
        y = bottom - viewHeight;
    // Tested after the bottom so that the top wins for a tall band: with no margin, 100 to 800 in
    // a view of 500 first gives 300, then 100.
    if (top < y)
        y = top;
    // When the content is shorter than the view, last - viewHeight lies before first, and the
    // outer max holds the view at the start.
    return std::max(first, std::min(y, last - viewHeight));
}

// QML hands the enum over as a plain int, and the cast does not check it, so callers must pass a
// CardKind value.
double Ui::cardWidth(int kind) { return CardKind::cardWidth(CardKind::Kind(kind)); }
QSizeF Ui::artSize(int kind) { return CardKind::artSize(CardKind::Kind(kind)); }

QString Ui::keySequenceText(const QString &sequence)
{
    return QKeySequence(sequence).toString(QKeySequence::NativeText);
}

QString Ui::artUrl(const Item &item, int kind) { return cardmath::art(item, CardKind::Kind(kind)).url; }
QString Ui::artFallback(const Item &item, int kind)
{
    return cardmath::art(item, CardKind::Kind(kind)).fallback;
}
