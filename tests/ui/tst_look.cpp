// The shared views' rules that live in C++: placeholder artwork, initials, card texts and
// sizes, row paging, the desktop's reduce-motion setting, fonts and glyph drawing.
#include "CardKind.h"
#include "CardMath.h"
#include "CrossedShade.h"
#include "Fonts.h"
#include "GlowBox.h"
#include "ShadowBox.h"
#include "Icon.h"
#include "ImageSurface.h"
#include "Painted.h"
#include "Palette.h"
#include "Placeholder.h"
#include "RowPager.h"
#include "SheenBand.h"
#include "SvgPicture.h"
#include "Ui.h"

#include <QFontInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QSignalSpy>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QtMath>
#include <QtTest>

#include <array>

// Checks the C++ side of the shared views against fixed expected results. Some tests call plain
// functions for hues, texts, sizes and scroll positions; others step a RowPager through clicks, or
// render pictures off screen and read single pixels back. Qt Test pairs a slot with the _data slot
// of the same name and runs it once per row, handing the row's values over by column name. The
// class has no fields: a test builds the objects it needs locally, so a new row or test needs no
// set-up from another one.
class TestLook : public QObject
{
    Q_OBJECT

private slots:
    void placeholderHue_data();
    void placeholderHue();
    void placeholderColours();
    void initials_data();
    void initials();
    void ratingText_data();
    void ratingText();
    void infoLine_data();
    void infoLine();
    void progressFill_data();
    void progressFill();
    void artRingSize_data();
    void artRingSize();
    void cardSizes();
    void scrollToShow_data();
    void scrollToShow();
    void visibleCount_data();
    void visibleCount();
    void paging_data();
    void paging();
    void pagingEmptyRow();
    void scrollOffsetStopsAtTheEnd();
    void reduceMotionFromFiles_data();
    void reduceMotionFromFiles();
    void fontsResolveToTheBundledFaces();
    void iconFilledCutsInnerStrokes();
    void iconRejectsOtherNames();
    void svgPictureIsItsDoubleSizeHalved();
    void svgPictureReadsOnlyResources();
    void ringArcRunsClockwiseAndFadesIn();
    void fillRect_data();
    void fillRect();
    void glowFalloff_data();
    void glowFalloff();
    void shadowProfileStretchesAndFallsOff();
    void sheenStaysInsideTheFace_data();
    void sheenStaysInsideTheFace();
    void crossedShadeBlendsAsTwoLayers_data();
    void crossedShadeBlendsAsTwoLayers();
};

// The index comes from a signed hash folded over the characters as hash * 31 + code: for "abc",
// (97 * 31 + 98) * 31 + 99 = 96354. Long titles overflow, so the hash can be negative. The
// remainder's sign is then dropped: -3 picks index 3, and doesn't count back from the end of the
// hues.
void TestLook::placeholderHue_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("hue");
    QTest::newRow("empty") << QString() << 0 << 210;
    QTest::newRow("abc = 96354") << "abc" << 2 << 330;
    QTest::newRow("negative hash, remainder -3") << "The Long Goodg" << 3 << 18;
    QTest::newRow("negative hash, remainder -5") << "A much longer title that overflows" << 5 << 190;
    QTest::newRow("positive") << "Zodiac" << 4 << 160;
    QTest::newRow("non-ASCII, wrapped") << QString::fromUtf8("Über Alles – ein Film") << 5 << 190;
    // One scalar above the BMP counts once, not as two UTF-16 halves.
    QTest::newRow("astral scalar") << QString::fromUtf8("🎬") << 4 << 160;
}

void TestLook::placeholderHue()
{
    QFETCH(QString, title);
    QFETCH(int, index);
    QFETCH(int, hue);
    QCOMPARE(placeholder::hueIndex(title), index);
    QCOMPARE(placeholder::hue(title), hue);
}

void TestLook::placeholderColours()
{
    // Three stops: the title's own hue, the same hue turned by 28 degrees and darker, then a
    // near-black. "The Long Goodg" has hue 18, so its second stop is at 18 + 28 = 46.
    const QList<QColor> g = placeholderGradient(QStringLiteral("abc"));
    QCOMPARE(g.size(), 3);
    QCOMPARE(g[0], QColor::fromHsvF(330.f / 360.f, 0.62f, 0.62f));
    // (330 + 28) mod 360 = 358.
    QCOMPARE(g[1], QColor::fromHsvF(358.f / 360.f, 0.7f, 0.32f));
    QCOMPARE(g[2], QColor(5, 6, 8));
    // The second hue wraps past 360: hue 40 + 28 stays, hue 330 + 28 = 358, 290 + 28 = 318.
    QCOMPARE(placeholderGradient(QStringLiteral("The Long Goodg"))[1].hsvHue(), 46);
}

// The first character of each of the first two words, in upper case. Only the space separates
// words, and runs of spaces at either end yield no empty word, so a blank name gives an empty
// string and not a crash or a stray blank.
void TestLook::initials_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("three words") << "ada lovelace byron" << "AL";
    QTest::newRow("one word in spaces") << "  cher  " << "C";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("only spaces") << "    " << "";
    QTest::newRow("tab is part of a word") << "jean\tluc picard" << "JP";
    QTest::newRow("accented") << QString::fromUtf8("émile zola") << QString::fromUtf8("ÉZ");
    // A letter with a combining accent is one character.
    QTest::newRow("combining mark") << QString::fromUtf8("e\u0301dith piaf") << QString::fromUtf8("E\u0301P");
    QTest::newRow("emoji") << QString::fromUtf8("🎬 fan") << QString::fromUtf8("🎬F");
}

void TestLook::initials()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    // The leading :: is needed: inside the class the plain name means this test slot, which hides
    // the free function.
    QCOMPARE(::initials(name), expected);
}

// One decimal, dropped when it is zero. Rounding has to come before that choice: 9.96 first
// becomes 10.0 and then "10", where testing the raw value for a whole number would leave "10.0".
void TestLook::ratingText_data()
{
    QTest::addColumn<double>("rating");
    QTest::addColumn<QString>("expected");
    QTest::newRow("8.0") << 8.0 << QString::fromUtf8("★ 8");
    QTest::newRow("7.5") << 7.5 << QString::fromUtf8("★ 7.5");
    QTest::newRow("10.0") << 10.0 << QString::fromUtf8("★ 10");
    QTest::newRow("0.0") << 0.0 << QString::fromUtf8("★ 0");
    QTest::newRow("rounds up to a whole") << 9.96 << QString::fromUtf8("★ 10");
    QTest::newRow("6.84") << 6.84 << QString::fromUtf8("★ 6.8");
}

void TestLook::ratingText()
{
    QFETCH(double, rating);
    QFETCH(QString, expected);
    QCOMPARE(cardmath::ratingText(rating), expected);
}

// The episode label decides the form of the line. With a label the time left is appended even when
// hasProgress is false; without one, hasProgress chooses between the time left and the plain
// details.
void TestLook::infoLine_data()
{
    QTest::addColumn<QString>("episodeLabel");
    QTest::addColumn<bool>("hasProgress");
    QTest::addColumn<QString>("expected");
    QTest::newRow("episode with progress") << "S1 · E2" << true << QString::fromUtf8("S1 · E2  ·  20 min left");
    QTest::newRow("episode label wins without progress") << "S1 · E2" << false << QString::fromUtf8("S1 · E2  ·  20 min left");
    QTest::newRow("progress only") << "" << true << "20 min left";
    QTest::newRow("neither") << "" << false << "2021 · Drama";
}

void TestLook::infoLine()
{
    QFETCH(QString, episodeLabel);
    QFETCH(bool, hasProgress);
    QFETCH(QString, expected);
    QCOMPARE(cardmath::infoLine(episodeLabel, hasProgress, QStringLiteral("20 min left"),
                                QString::fromUtf8("2021 · Drama")),
             expected);
}

// The fill is the bar's width times position / duration, held between 4 and the full width. Half
// of 382 is 191; 10 of 3600 seconds would be about 1.06 and is raised to 4. A duration of 0 must
// give the minimum too, not a division by zero.
void TestLook::progressFill_data()
{
    QTest::addColumn<qint64>("position");
    QTest::addColumn<qint64>("duration");
    QTest::addColumn<double>("width");
    QTest::newRow("start") << qint64(0) << qint64(3600) << 4.0;
    QTest::newRow("past the end") << qint64(5000) << qint64(3600) << 382.0;
    QTest::newRow("negative") << qint64(-30) << qint64(3600) << 4.0;
    QTest::newRow("half") << qint64(1800) << qint64(3600) << 191.0;
    QTest::newRow("tiny share keeps 4") << qint64(10) << qint64(3600) << 4.0;
    QTest::newRow("no duration") << qint64(100) << qint64(0) << 4.0;
}

void TestLook::progressFill()
{
    QFETCH(qint64, position);
    QFETCH(qint64, duration);
    QFETCH(double, width);
    // A wide card's bar: 410 less the 14-point insets.
    QCOMPARE(cardmath::progressFill(382, position, duration), width);
}

// The ring is a fifth of the shorter side, held between 26 and 56: 186 / 5 = 37.2 and 231 / 5 =
// 46.2, while 100 / 5 = 20 is raised and 900 / 5 = 180 is lowered.
void TestLook::artRingSize_data()
{
    QTest::addColumn<double>("w");
    QTest::addColumn<double>("h");
    QTest::addColumn<double>("ring");
    QTest::newRow("poster") << 186.0 << 279.0 << 37.2;
    QTest::newRow("wide card") << 410.0 << 231.0 << 46.2;
    QTest::newRow("small, raised to 26") << 100.0 << 100.0 << 26.0;
    QTest::newRow("hero, lowered to 56") << 1400.0 << 900.0 << 56.0;
}

void TestLook::artRingSize()
{
    QFETCH(double, w);
    QFETCH(double, h);
    QFETCH(double, ring);
    // A product such as 186 * 0.2 needn't equal the literal 37.2 bit for bit, hence the relative
    // comparison. It suits these rows because no expected value is 0.
    QVERIFY(qFuzzyCompare(cardmath::artRingSize(w, h), ring));
}

void TestLook::scrollToShow_data()
{
    // A view 100 high over content from 0 to 1000, 10 of margin.
    QTest::addColumn<double>("contentY");
    QTest::addColumn<double>("first");
    QTest::addColumn<double>("top");
    QTest::addColumn<double>("bottom");
    QTest::addColumn<double>("expected");
    QTest::newRow("shows already") << 200.0 << 0.0 << 230.0 << 260.0 << 200.0;
    // The least movement that shows the item: 360 + 10 - 100 = 270 puts its bottom edge and the
    // margin on the view's lower edge.
    QTest::newRow("below: its bottom and margin at the view's bottom") << 200.0 << 0.0 << 330.0 << 360.0 << 270.0;
    QTest::newRow("above: its top and margin at the view's top") << 200.0 << 0.0 << 150.0 << 180.0 << 140.0;
    QTest::newRow("partly above") << 200.0 << 0.0 << 195.0 << 225.0 << 185.0;
    // An item 200 high can't fit in 100, so its top wins: 400 - 10 = 390. Aligning the bottom, as
    // for a shorter item, would give 510 and hide the start.
    QTest::newRow("taller than the view: its top") << 200.0 << 0.0 << 400.0 << 600.0 << 390.0;
    QTest::newRow("near the start: not past it") << 200.0 << 0.0 << 5.0 << 30.0 << 0.0;
    // 995 + 10 - 100 = 905 would leave a gap below the content, so the result is held at 1000 -
    // 100 = 900.
    QTest::newRow("near the end: not past it") << 200.0 << 0.0 << 960.0 << 995.0 << 900.0;
    // The lower limit is the content's first position, not 0: -35 - 10 = -45 is raised to -40.
    QTest::newRow("content starting above 0") << 0.0 << -40.0 << -35.0 << -10.0 << -40.0;
}

void TestLook::scrollToShow()
{
    QFETCH(double, contentY);
    QFETCH(double, first);
    QFETCH(double, top);
    QFETCH(double, bottom);
    QFETCH(double, expected);
    QCOMPARE(Ui::scrollToShow(contentY, 100, first, 1000, top, bottom, 10), expected);
}

void TestLook::cardSizes()
{
    // A step is the card's width plus a gap of 16, so 254 + 16 = 270 for a rank card. That card is
    // wider than its 186 point artwork, which is why width and art size are checked apart.
    QCOMPARE(CardKind::cardWidth(CardKind::Rank), 254.0);
    QCOMPARE(CardKind::artSize(CardKind::Rank), QSizeF(186, 279));
    QCOMPARE(CardKind::step(CardKind::Poster), 202.0);
    QCOMPARE(CardKind::step(CardKind::Rank), 270.0);
    QCOMPARE(CardKind::step(CardKind::Wide), 426.0);
}

void TestLook::visibleCount_data()
{
    QTest::addColumn<qreal>("width");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("visible");
    QTest::newRow("poster 1300") << 1300.0 << int(CardKind::Poster) << 6;
    QTest::newRow("rank 1300") << 1300.0 << int(CardKind::Rank) << 4;
    QTest::newRow("wide 1300") << 1300.0 << int(CardKind::Wide) << 3;
    QTest::newRow("narrower than a step") << 150.0 << int(CardKind::Wide) << 1;
    QTest::newRow("zero width") << 0.0 << int(CardKind::Poster) << 1;
    QTest::newRow("exactly two steps") << 404.0 << int(CardKind::Poster) << 2;
}

void TestLook::visibleCount()
{
    QFETCH(qreal, width);
    QFETCH(int, kind);
    QFETCH(int, visible);
    RowPager p;
    QCOMPARE(p.rowWidth(), 1200.0); // before the first measure
    // 1200 / 202 = 5.9, so 5 with the poster step. The last card's gap counts as well; leaving it
    // out would give 1216 / 202 = 6.02 and one card more.
    QCOMPARE(p.visibleCount(), 5);
    p.setKind(CardKind::Kind(kind));
    p.setRowWidth(width);
    QCOMPARE(p.visibleCount(), visible);
}

// At width 1300 six posters fit, yet a click moves by 4, so two cards stay in view as a link
// between pages. Forward is possible while first + 6 is below the count: with 20 entries 12 + 6 =
// 18 still allows a click, 16 + 6 = 22 doesn't. `first` isn't pulled back to fill the last page; 7
// entries still go to 4, and scrollOffset() sees to the end of the strip.
void TestLook::paging_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<qint64>>("forward"); // `first` after each forward click
    QTest::addColumn<QList<bool>>("canForward");
    QTest::newRow("10 entries") << 10 << QList<qint64>{4} << QList<bool>{false};
    QTest::newRow("20 entries") << 20 << QList<qint64>{4, 8, 12, 16} << QList<bool>{true, true, true, false};
    // Near the end `first` stops at the last entry.
    QTest::newRow("7 entries") << 7 << QList<qint64>{4} << QList<bool>{false};
}

void TestLook::paging()
{
    QFETCH(int, count);
    QFETCH(QList<qint64>, forward);
    QFETCH(QList<bool>, canForward);
    RowPager p;
    p.setRowWidth(1300);
    p.setCount(count);
    // The spy has to be attached before the first click, since it records only signals sent after
    // it was made.
    QSignalSpy paged(&p, &RowPager::paged);
    QVERIFY(!p.canPageBack());
    QCOMPARE(p.canPageForward(), count > 6);
    for (int i = 0; i < forward.size(); ++i) {
        p.pageForward();
        QCOMPARE(p.first(), forward[i]);
        QCOMPARE(p.canPageForward(), canForward[i]);
        QVERIFY(p.canPageBack());
    }
    // Exactly one signal per forward click. The count is read before the loop below, whose
    // backward clicks could add to it.
    QCOMPARE(paged.count(), forward.size());
    while (p.canPageBack())
        p.pageBack();
    QCOMPARE(p.first(), 0);
    QVERIFY(p.canPageForward());
}

void TestLook::pagingEmptyRow()
{
    // With no entries the last index would be -1, so `first` must be held at 0 as well as at the
    // last entry. One entry has last index 0 and leaves nowhere to go either.
    RowPager p;
    p.pageForward();
    QCOMPARE(p.first(), 0);
    p.setCount(1);
    p.pageForward();
    QCOMPARE(p.first(), 0);
    QVERIFY(!p.canPageBack());
    QVERIFY(!p.canPageForward());
}

void TestLook::scrollOffsetStopsAtTheEnd()
{
    RowPager p;
    p.setRowWidth(1300);
    p.setCount(10);
    // Viewport: the strip plus 16 on each side; content inset 16 on each side.
    QCOMPARE(p.scrollOffset(1332, 16), 0.0);
    p.pageForward();
    // Card 4 would be at 808, but the content (10 * 202 - 16 + 32 = 2036) ends first.
    QCOMPARE(p.scrollOffset(1332, 16), 2036.0 - 1332.0);
    // Narrowing the row keeps `first` at 4. The furthest offset is now 2036 - 632 = 1404, so card
    // 4 can reach its own place at 4 * 202 = 808.
    p.setRowWidth(600);
    QCOMPARE(p.scrollOffset(632, 16), 808.0);
}

// The result has three states: 1 for reduced motion, 0 for motion explicitly left on, -1 when no
// file says anything. Keeping -1 apart from 0 lets a caller tell a missing setting from a chosen
// one. In KDE's file only a factor of 0 counts as off, so slowed animations at 0.5 give 0.
void TestLook::reduceMotionFromFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("expected");
    QTest::newRow("nothing") << QString() << QByteArray() << -1;
    QTest::newRow("KDE off") << "kdeglobals" << QByteArray("[KDE]\nAnimationDurationFactor=0\n") << 1;
    QTest::newRow("KDE slow") << "kdeglobals" << QByteArray("[KDE]\nAnimationDurationFactor=0.5\n") << 0;
    QTest::newRow("KDE silent") << "kdeglobals" << QByteArray("[General]\nfoo=1\n") << -1;
    QTest::newRow("GTK 3 off") << "gtk-3.0/settings.ini" << QByteArray("[Settings]\ngtk-enable-animations=false\n") << 1;
    QTest::newRow("GTK 4 off as 0") << "gtk-4.0/settings.ini" << QByteArray("[Settings]\ngtk-enable-animations=0\n") << 1;
    QTest::newRow("GTK on") << "gtk-3.0/settings.ini" << QByteArray("[Settings]\ngtk-enable-animations=true\n") << 0;
}

void TestLook::reduceMotionFromFiles()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(int, expected);
    QTemporaryDir dir;
    if (!file.isEmpty()) {
        // Opening a file for writing doesn't create its folder, and the GTK names contain one,
        // such as gtk-3.0.
        QDir(dir.path()).mkpath(QFileInfo(dir.filePath(file)).path());
        // The file lives only in this block: its destructor flushes and closes it, so the content
        // is on disk before the function under test reads the folder.
        QFile f(dir.filePath(file));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    QCOMPARE(Ui::reduceMotionFromFiles(dir.path()), expected);
}

void TestLook::fontsResolveToTheBundledFaces()
{
    QCOMPARE(Fonts::registerAll(), 2);
    // QFontInfo reports the font the system settled on, not the one asked for. If a bundled face
    // failed to register, its substitute would show up here in the family, slant or weight.
    // Registration therefore comes first.
    const QFontInfo display(Fonts::displayFont(34));
    QVERIFY2(display.family().startsWith(QLatin1String("Barlow Condensed")), qPrintable(display.family()));
    QVERIFY(display.italic());
    QCOMPARE(display.weight(), int(QFont::ExtraBold));
    QCOMPARE(display.pixelSize(), 34);
    const QFontInfo bold(Fonts::boldFont(26));
    QCOMPARE(bold.family(), QStringLiteral("Barlow Condensed"));
    QVERIFY(!bold.italic());
    QCOMPARE(bold.weight(), int(QFont::Bold));
}

void TestLook::iconFilledCutsInnerStrokes()
{
    // Sample points are in pixels of the 240 x 240 rendering. The same inner point (80, 170) is
    // read before and after setFilled(), so it shows the switch itself: empty as a line glyph,
    // accent coloured when filled.
    Icon icon;
    icon.setName(QStringLiteral("triangle-alert"));
    QVERIFY(icon.valid());
    icon.setColor(Palette::accent());
    const QSize px(240, 240);
    // Line glyph: the triangle's inside is empty.
    QImage line = icon.render(px);
    QCOMPARE(qAlpha(line.pixel(80, 170)), 0);
    QCOMPARE(line.pixelColor(120, 30).rgb(), Palette::accent().rgb()); // the apex stroke
    // Filled: the inside is solid, the exclamation mark is cut out of it.
    icon.setFilled(true);
    QImage solid = icon.render(px);
    QCOMPARE(solid.pixelColor(80, 170).rgb(), Palette::accent().rgb());
    QCOMPARE(qAlpha(solid.pixel(120, 110)), 0); // the mark's bar
    QCOMPARE(qAlpha(solid.pixel(30, 30)), 0);   // outside the glyph
}

void TestLook::iconRejectsOtherNames()
{
    Icon icon;
    // A path, a capital letter, a file extension, an empty name and an unknown one must each leave
    // the icon invalid. The correct name afterwards shows that a rejected one doesn't stick.
    for (const char *name : {"../logo", "Play", "play.svg", "", "no-such-glyph"}) {
        icon.setName(QLatin1String(name));
        QVERIFY2(!icon.valid(), name);
    }
    icon.setName(QStringLiteral("play"));
    QVERIFY(icon.valid());
}

void TestLook::svgPictureIsItsDoubleSizeHalved()
{
    // The same resource is addressed in two ways: QSvgRenderer takes the ":/" path, the picture
    // gets it as a "qrc:/" URL.
    const QString file = QStringLiteral(":/qt/qml/Brinvale/resources/logo.svg");
    SvgPicture picture;
    picture.setSource(QLatin1String("qrc") + file);
    picture.setSize(QSizeF(40, 40));
    const QImage img = picture.renderImage();
    QCOMPARE(img.size(), QSize(40, 40));
    // The look it replaces: drawn at 80 pixels, sampled smoothly at half size (each pixel the
    // mean of a 2x2 block).
    QImage big(80, 80, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, and the drawing needn't cover them all, so it is cleared
    // first.
    big.fill(Qt::transparent);
    {
        // The painter must be finished before the pixels are read, which the end of this block
        // ensures.
        QPainter p(&big);
        QSvgRenderer(file).render(&p);
    }
    int worst = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            const QRgb a = big.pixel(2 * x, 2 * y), b = big.pixel(2 * x + 1, 2 * y),
                       c = big.pixel(2 * x, 2 * y + 1), d = big.pixel(2 * x + 1, 2 * y + 1);
            const QRgb got = img.pixel(x, y);
            using Channel = int (*)(QRgb);
            for (Channel channel : std::array<Channel, 4>{qRed, qGreen, qBlue, qAlpha}) {
                // Adding 2 before dividing by 4 rounds to the nearest value: a sum of 7 gives 2,
                // where plain integer division would give 1.
                const int mean = (channel(a) + channel(b) + channel(c) + channel(d) + 2) / 4;
                worst = std::max(worst, std::abs(channel(got) - mean));
            }
        }
    QVERIFY2(worst <= 1, qPrintable(QString::number(worst)));
    // Without this an empty picture could pass: if the resource were missing, both images would be
    // blank and equal.
    QVERIFY(qAlpha(img.pixel(20, 20)) == 255);
}

void TestLook::svgPictureReadsOnlyResources()
{
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("square.svg")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The square fills its whole view box, so any successful load would make pixel (4, 4) opaque.
    // An alpha of 0 therefore means that nothing was drawn, both for the plain path and for the
    // file URL.
    f.write("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 4 4\"><rect width=\"4\" height=\"4\"/></svg>");
    // Closing writes out the buffer; otherwise the picture might be blank merely because the file
    // was still empty.
    f.close();
    SvgPicture picture;
    picture.setSize(QSizeF(8, 8));
    for (const QString &source : {f.fileName(), QUrl::fromLocalFile(f.fileName()).toString()}) {
        picture.setSource(source);
        QCOMPARE(qAlpha(picture.renderImage().pixel(4, 4)), 0);
    }
}

void TestLook::ringArcRunsClockwiseAndFadesIn()
{
    RingArc arc;
    arc.setSize(QSizeF(200, 200));
    arc.setLineWidth(10);
    arc.setColor(Palette::accent());
    const QImage img = arc.renderImage();
    QCOMPARE(img.size(), QSize(200, 200));
    // The middle of the stroke: half the size less half the line width, 100 - 5. On the stroke's
    // edge antialiasing would blur the readings.
    const qreal r = 95;
    auto alphaAt = [&](qreal clockwiseDegrees) {
        const qreal a = qDegreesToRadians(clockwiseDegrees);
        // Image rows grow downwards, so adding the sine makes the angle run clockwise: 90 degrees
        // is the bottom of the ring.
        return qAlpha(img.pixel(int(100 + r * std::cos(a)), int(100 + r * std::sin(a))));
    };
    // Clockwise from three o'clock: faint near the tail, about 0.72 near the head (259°).
    QVERIFY(alphaAt(10) < 30);
    QVERIFY(alphaAt(250) > alphaAt(130));
    QVERIFY(qAbs(alphaAt(255) - 0.71 * 255) < 16);
    // The rest of the circle is empty.
    QCOMPARE(alphaAt(300), 0);
    QCOMPARE(alphaAt(340), 0);
}

// The image is scaled by the larger of the two ratios so that it covers the space, and the
// alignment places the overflow. For 100 x 300 that is max(4, 0.67) = 4, giving 400 x 1200;
// centred, it starts at (200 - 1200) / 2 = -500. For 800 x 100 the factor is 2: right-aligned, x
// is 400 - 1600 = -1200.
void TestLook::fillRect_data()
{
    QTest::addColumn<QSizeF>("image");
    QTest::addColumn<int>("alignment");
    QTest::addColumn<QRectF>("expected");
    const int top = Qt::AlignTop | Qt::AlignHCenter;
    // A 400 x 200 space.
    QTest::newRow("tall image, top kept") << QSizeF(100, 300) << top << QRectF(0, 0, 400, 1200);
    QTest::newRow("tall image, centred") << QSizeF(100, 300) << int(Qt::AlignCenter) << QRectF(0, -500, 400, 1200);
    QTest::newRow("wide image, top: sides cut evenly") << QSizeF(800, 100) << top << QRectF(-600, 0, 1600, 200);
    QTest::newRow("bottom-trailing") << QSizeF(800, 100) << int(Qt::AlignBottom | Qt::AlignRight) << QRectF(-1200, 0, 1600, 200);
    QTest::newRow("same shape") << QSizeF(40, 20) << top << QRectF(0, 0, 400, 200);
}

void TestLook::fillRect()
{
    QFETCH(QSizeF, image);
    QFETCH(int, alignment);
    QFETCH(QRectF, expected);
    QCOMPARE(ImageSurface::fillRect(image, QRectF(0, 0, 400, 200), Qt::Alignment(alignment)), expected);
}

void TestLook::glowFalloff_data()
{
    // RectangularGlow's falloff: smoothstep over the ramp, squared (spread 0).
    QTest::addColumn<qreal>("d");
    QTest::addColumn<qreal>("ramp");
    QTest::addColumn<qreal>("expected");
    QTest::newRow("outer edge") << 0.0 << 40.0 << 0.0;
    QTest::newRow("half way") << 20.0 << 40.0 << 0.25;
    // A quarter of the ramp: 3 * 0.25² - 2 * 0.25³ = 0.15625, and then the square of that. Past
    // the ramp the share is held at 1.
    QTest::newRow("a quarter") << 10.0 << 40.0 << std::pow(0.15625, 2);
    QTest::newRow("ramp done") << 40.0 << 40.0 << 1.0;
    QTest::newRow("inside") << 90.0 << 40.0 << 1.0;
}

void TestLook::glowFalloff()
{
    QFETCH(qreal, d);
    QFETCH(qreal, ramp);
    QFETCH(qreal, expected);
    QVERIFY(qAbs(GlowBox::falloff(d, ramp) - expected) < 1e-9);
}

// The update card's shadow (DropShadow radius 22 of a radius-16 shape): what the nine-patch
// stretches is the same all along, and the blur falls off as a Gaussian across a straight side.
void TestLook::shadowProfileStretchesAndFallsOff()
{
    // The shape begins 22 pixels in, its corner ends at 22 + 16 = 38, and the blur carries the
    // corner's influence another 22, to 60. So `patch` is the first column free of the corner, and
    // the image is 2 * 60 + 1 = 121 wide with that single middle column left to stretch.
    const int blur = 22, corner = 16, patch = 2 * blur + corner;
    const QImage img = ShadowBox::profile(blur, corner, Qt::black);
    QCOMPARE(img.size(), QSize(2 * patch + 1, 2 * patch + 1));
    auto alpha = [&](int x, int y) { return qAlpha(img.pixel(x, y)); };
    // Along a side, past the corner and its blur, the value no longer changes.
    for (int y = 0; y < img.height(); ++y)
        QVERIFY2(qAbs(alpha(patch - 1, y) - alpha(patch, y)) <= 1, qPrintable(QString::number(y)));
    // Inside the shape, clear of its sides: full; outside the kernel's reach: nothing.
    QCOMPARE(alpha(patch, patch), 255);
    QCOMPARE(alpha(0, patch), 0);
    QCOMPARE(alpha(0, 0), 0);
    // On a straight side half of the kernel lies inside: half the alpha; and symmetric.
    QVERIFY(qAbs(alpha(blur, patch) - 128) <= 8);
    QCOMPARE(alpha(blur, patch), alpha(img.width() - 1 - blur, patch));
    QCOMPARE(alpha(patch, blur), alpha(blur, patch));
    // A corner is rounder, so weaker, than a side at the same depth.
    QVERIFY(alpha(blur + 4, blur + 4) < alpha(blur + 4, patch));
}

void TestLook::sheenStaysInsideTheFace_data()
{
    QTest::addColumn<qreal>("travel");
    QTest::addColumn<bool>("shown");
    QTest::newRow("waiting left of the face") << -0.6 << false;
    QTest::newRow("over the leading corners") << -0.2 << true;
    QTest::newRow("in the middle") << 0.3 << true;
    QTest::newRow("gone past") << 1.3 << false;
}

// The band is clipped to a 200 x 44 face and comes back as a flat list of vertices, three to a
// triangle. An empty list means that nothing overlaps the face, and the loop below then has
// nothing to check.
void TestLook::sheenStaysInsideTheFace()
{
    QFETCH(qreal, travel);
    QFETCH(bool, shown);
    SheenBand band;
    band.setSize(QSizeF(200, 44));
    band.setTravel(travel);
    const auto tris = band.triangles();
    QCOMPARE(!tris.empty(), shown);
    QCOMPARE(tris.size() % 3, size_t(0));
    float strongest = 0;
    for (const SheenBand::Vertex &v : tris) {
        strongest = std::max(strongest, v.alpha);
        QVERIFY(v.alpha >= 0 && v.alpha <= 0.5f + 1e-6f);
        QVERIFY(v.x >= -1e-3 && v.x <= 200.001 && v.y >= -1e-3 && v.y <= 44.001);
        // Within the rounded corners (radius 12).
        const qreal cx = std::clamp<qreal>(v.x, 12, 188), cy = std::clamp<qreal>(v.y, 12, 32);
        // Clamping to the inner rectangle finds the nearest corner centre, or the nearest point of
        // the straight part. A vertex at (0, 22) is 12 away and passes; one at (0, 0) is measured
        // from (12, 12), about 17 away, and fails. The extra 0.01 allows for float rounding.
        QVERIFY2(std::hypot(v.x - cx, v.y - cy) <= 12.01, qPrintable(QStringLiteral("%1,%2").arg(v.x).arg(v.y)));
    }
    // Only in this row must the band's brightest line lie on the face, so only here is the peak of
    // 0.5 demanded. The exact comparison works because the row holds the same literal.
    if (travel == 0.3)
        QVERIFY(qAbs(strongest - 0.5f) < 1e-3);
}

void TestLook::crossedShadeBlendsAsTwoLayers_data()
{
    QTest::addColumn<qreal>("x");
    QTest::addColumn<qreal>("y");
    // The layers' opacities there: leading to trailing underneath, top to bottom over it.
    QTest::addColumn<qreal>("across");
    QTest::addColumn<qreal>("down");
    QTest::newRow("top-leading corner") << 0.0 << 0.0 << 0.88 << 0.35;
    QTest::newRow("on stops") << 0.32 << 0.45 << 0.6 << 0.25;
    // Both values are linear between stops. Across, 0.46 lies half way from 0.6 to 0.15, giving
    // 0.375; down, (0.6 - 0.45) / 0.33 = 0.4545 of the way from 0.25 to 0.75 gives 0.4772727.
    QTest::newRow("between stops") << 0.46 << 0.6 << 0.375 << 0.4772727;
    QTest::newRow("past the last horizontal stop") << 0.9 << 0.3 << 0.0 << 0.0;
    QTest::newRow("bottom edge") << 0.7 << 1.0 << 0.075 << 1.0;
}

void TestLook::crossedShadeBlendsAsTwoLayers()
{
    QFETCH(qreal, x);
    QFETCH(qreal, y);
    QFETCH(qreal, across);
    QFETCH(qreal, down);
    CrossedShade shade;
    shade.setAcross({{0, 0.88}, {0.32, 0.6}, {0.6, 0.15}, {0.8, 0}});
    shade.setDown({{0, 0.35}, {0.3, 0}, {0.45, 0.25}, {0.78, 0.75}, {1, 1}});
    QVERIFY(qAbs(CrossedShade::ramp(shade.across(), x) - across) < 1e-6);
    QVERIFY(qAbs(CrossedShade::ramp(shade.down(), y) - down) < 1e-6);
    // One colour over a backdrop: the lower layer, then the upper one over what it left.
    const qreal backdrop = 0.8, colour = 0.05;
    const qreal twoLayers = (backdrop * (1 - across) + colour * across) * (1 - down) + colour * down;
    // One pass must equal two when the single opacity is 1 - (1 - across) * (1 - down). In the "on
    // stops" row that is 1 - 0.4 * 0.75 = 0.7, and 0.8 * 0.3 + 0.05 * 0.7 = 0.275 matches the two
    // layers. Adding the opacities would give 0.85 and come out too strong.
    const qreal a = shade.opacityAt(x, y);
    QVERIFY(qAbs(backdrop * (1 - a) + colour * a - twoLayers) < 1e-6);
}

// Unlike a GUI-less main, this one creates the application object that font lookup relies on.
QTEST_MAIN(TestLook)
#include "tst_look.moc"
