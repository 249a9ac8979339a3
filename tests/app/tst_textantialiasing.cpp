// needs-display
// Text drawn for real (Xvfb, Mesa) in a program set up as main() sets it up: its edges are
// smoothed in grey, not per colour channel: the per-channel kind cost the software renderer
// about a tenth of Home's frame.
#include "WebModule.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>
#include <memory>

class TestTextAntialiasing : public QObject
{
    Q_OBJECT

private slots:
    void edgesAreGrey_data();
    void edgesAreGrey();
};

void TestTextAntialiasing::edgesAreGrey_data()
{
    QTest::addColumn<int>("pixelSize");
    QTest::newRow("caption") << 12;
    QTest::newRow("body") << 16;
    QTest::newRow("title") << 78;
}

void TestTextAntialiasing::edgesAreGrey()
{
    QFETCH(int, pixelSize);
    QQuickWindow window;
    window.setColor(Qt::black);
    window.resize(640, 140);
    QQmlEngine engine;
    QQmlComponent c(&engine);
    c.setData(QStringLiteral("import QtQuick\nText { x: 7.3; y: 5; color: \"white\"; font.pixelSize: %1; "
                             "textFormat: Text.PlainText; text: \"Wavy edges, slanted lines\" }")
                  .arg(pixelSize).toUtf8(),
              QUrl(QStringLiteral("qrc:/test/Text.qml")));
    std::unique_ptr<QQuickItem> text(qobject_cast<QQuickItem *>(c.create()));
    QVERIFY2(text, qPrintable(c.errorString()));
    text->setParentItem(window.contentItem());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QImage drawn = window.grabWindow().convertToFormat(QImage::Format_RGB32);
    int edges = 0, coloured = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
            const QRgb p = drawn.pixel(x, y);
            const int lo = std::min({qRed(p), qGreen(p), qBlue(p)}), hi = std::max({qRed(p), qGreen(p), qBlue(p)});
            if (hi > 0 && lo < 255)
                ++edges;
            // White on black: a grey edge has its three channels equal, a step of rounding aside.
            if (hi - lo > 2)
                ++coloured;
        }
    QVERIFY2(edges > 50, "the text was drawn");
    QCOMPARE(coloured, 0);
}

int main(int argc, char **argv)
{
    // As main() does.
    WebModule::prepare();
    QGuiApplication app(argc, argv);
    TestTextAntialiasing test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_textantialiasing.moc"
