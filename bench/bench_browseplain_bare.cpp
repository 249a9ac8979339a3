// The yardstick of the grid benchmark: a plain Qt Quick GridView of the catalogue grid's size
// (window, columns, cell size, cache buffer and reuse as the grid's), with poster delegates
// drawn the plain way: an Image with asynchronous loading and sourceSize at the shown size in a
// rounded frame, and two caption Texts. It appends pages as the grid does (jump to the end, an
// answer some milliseconds later, the page appended) and measures the same stretch.
// Qt Quick alone, none of the application's libraries.
// Usage: bench_browseplain_bare <titles> <page size> <cell width> <cell height> <poster file>...
// Writes "V append.longest", "V jump.longest" (ms), "V cards.alive", "V titles", "V frames" and
// "V seconds" (frames drawn while paging, and its time), then "E".
#include "BareProbe.h"

#include <QAbstractListModel>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <cstdio>

namespace {
const char *page = R"(import QtQuick
Window {
    width: 1128; height: 860; visible: true; color: "#050608"; title: "plain grid"
    property alias grid: grid
    GridView {
        id: grid
        x: 44
        width: parent.width - 88 + 18
        height: parent.height
        topMargin: 40
        bottomMargin: 40
        cellWidth: cellW
        cellHeight: cellH
        cacheBuffer: 320
        reuseItems: true
        model: titles
        header: Item {
            width: grid.width; height: 250
            Text { textFormat: Text.PlainText; y: 30; text: "SEARCH"; color: "#f4efe4"; font.pixelSize: 56; font.bold: true }
        }
        delegate: Column {
            required property string poster
            required property string name
            required property string subtitle
            width: 186
            Rectangle {
                width: 186; height: 279; radius: 14; color: "#1a1c21"
                border.color: Qt.rgba(1, 1, 1, 0.08)
                Image {
                    anchors.fill: parent
                    asynchronous: true
                    fillMode: Image.PreserveAspectCrop
                    verticalAlignment: Image.AlignTop
                    sourceSize: Qt.size(186, 279)
                    // Each card decodes its own, as no two titles share a picture.
                    cache: false
                    source: poster
                }
            }
            Text {
                textFormat: Text.PlainText; topPadding: 10; width: 186; elide: Text.ElideRight
                text: name; color: "#f4efe4"; font.pixelSize: 14; font.weight: Font.DemiBold
            }
            Text {
                textFormat: Text.PlainText; topPadding: 2; width: 186; wrapMode: Text.Wrap
                text: subtitle; color: "#a8a196"; font.pixelSize: 12
            }
        }
    }
})";

// The titles, their pictures taken in turn from the files given.
class Titles : public QAbstractListModel
{
public:
    explicit Titles(QStringList files) : m_files(std::move(files)) {}
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : m_count; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        const int i = index.row();
        switch (role) {
        case Qt::UserRole: return m_files.at(i % m_files.size());
        case Qt::UserRole + 1: return QStringLiteral("Title number %1").arg(i + 1);
        case Qt::UserRole + 2: return QStringLiteral("%1 · Drama").arg(1960 + i % 64);
        }
        return {};
    }
    QHash<int, QByteArray> roleNames() const override
    {
        return {{Qt::UserRole, "poster"}, {Qt::UserRole + 1, "name"}, {Qt::UserRole + 2, "subtitle"}};
    }
    void append(int n)
    {
        beginInsertRows({}, m_count, m_count + n - 1);
        m_count += n;
        endInsertRows();
    }

private:
    QStringList m_files;
    int m_count = 0;
};

// The longest time between two turns of the event loop while it runs, as the grid's figure.
class Lag : public QObject
{
public:
    Lag()
    {
        m_timer.setInterval(0);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const long long now = nowNs();
            if (m_last)
                m_longest = std::max(m_longest, now - m_last);
            m_last = now;
        });
    }
    void start() { m_longest = 0; m_last = 0; m_timer.start(); }
    double stopMs() { m_timer.stop(); return m_longest / 1e6; }

private:
    QTimer m_timer;
    long long m_last = 0;
    long long m_longest = 0;
};

void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}
} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 6)
        return 2;
    const int wanted = std::atoi(argv[1]);
    const int pageSize = std::max(1, std::atoi(argv[2]));
    QStringList files;
    for (int i = 5; i < argc; ++i)
        files << QUrl::fromLocalFile(QString::fromLocal8Bit(argv[i])).toString();
    Titles titles(files);
    titles.append(pageSize);
    QQmlApplicationEngine engine;
    engine.rootContext()->setContextProperty(QStringLiteral("titles"), &titles);
    engine.rootContext()->setContextProperty(QStringLiteral("cellW"), std::atof(argv[3]));
    engine.rootContext()->setContextProperty(QStringLiteral("cellH"), std::atof(argv[4]));
    engine.loadData(page);
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
    if (!window)
        return 1;
    auto *grid = window->property("grid").value<QQuickItem *>();
    wait(500);

    // As the grid benchmark: the jump to the end, its frame, then the answer's wait, the append
    // and the frame after it. The answer comes after a stand-in's few milliseconds.
    Lag lag;
    std::atomic<int> frames{0};
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [&frames] { ++frames; }, Qt::DirectConnection);
    QElapsedTimer paging;
    paging.start();
    double longest = 0, longestJump = 0;
    while (titles.rowCount() < wanted) {
        QElapsedTimer jump;
        jump.start();
        QMetaObject::invokeMethod(grid, "positionViewAtEnd");
        longestJump = std::max(longestJump, jump.nsecsElapsed() / 1e6);
        wait(50);
        lag.start();
        wait(10);
        titles.append(std::min(pageSize, wanted - titles.rowCount()));
        wait(50);
        longest = std::max(longest, lag.stopMs());
    }
    const double seconds = paging.elapsed() / 1000.0;
    const int framesWhilePaging = frames;
    int alive = 0;
    const auto children = grid->property("contentItem").value<QQuickItem *>()->childItems();
    for (QQuickItem *c : children)
        alive += c->metaObject()->indexOfProperty("poster") >= 0 ? 1 : 0;
    std::printf("V append.longest %.3f\nV jump.longest %.3f\nV cards.alive %d\nV titles %d\nV frames %d\nV seconds %.3f\nE\n",
                longest, longestJump, alive, titles.rowCount(), framesWhilePaging, seconds);
    std::fflush(stdout);
    return 0;
}
