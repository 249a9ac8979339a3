#pragma once
// State and rules of the Spotlight page: pages from 0, one title shown at a time, at most
// one move per 0.45 s, the next page asked for near the end, the usage hint shown once per
// machine and the My List / Like toggles written back to the title they started on.
#include "Api.h"
#include "AppModel.h"
#include "Item.h"
#include "ScreenTimer.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

class SpotlightModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Api *api READ api WRITE setApi NOTIFY apiChanged)
    Q_PROPERTY(AppModel *appModel READ appModel WRITE setAppModel NOTIFY apiChanged)
    Q_PROPERTY(int count READ count NOTIFY itemsChanged)
    Q_PROPERTY(int index READ index NOTIFY indexChanged)
    Q_PROPERTY(bool hasCurrent READ hasCurrent NOTIFY currentChanged)
    Q_PROPERTY(Item current READ current NOTIFY currentChanged)
    Q_PROPERTY(qint64 page READ page NOTIFY itemsChanged)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY itemsChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY errorChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(bool showHint READ showHint NOTIFY showHintChanged)
    Q_PROPERTY(QString counterText READ counterText NOTIFY counterChanged)
    Q_PROPERTY(double progressHeight READ progressHeight NOTIFY counterChanged)
    Q_PROPERTY(int nameSize READ nameSize NOTIFY currentChanged)
    Q_PROPERTY(QString kindText READ kindText NOTIFY currentChanged)

public:
    explicit SpotlightModel(QObject *parent = nullptr);

    static constexpr const char *hintKey = "spotlightHintSeen";
    static constexpr int batchSize = 20;
    static constexpr qint64 moveGapMs = 450;

    Api *api() const { return m_api; }
    void setApi(Api *api);
    AppModel *appModel() const { return m_appModel; }
    void setAppModel(AppModel *m);

    int count() const { return int(m_items.size()); }
    const QList<Item> &items() const { return m_items; }
    int index() const { return m_index; }
    bool hasCurrent() const { return m_index >= 0 && m_index < m_items.size(); }
    Item current() const { return hasCurrent() ? m_items.at(m_index) : Item{}; }
    qint64 page() const { return m_page; }
    bool hasMore() const { return m_hasMore; }
    bool loading() const { return m_loading; }
    bool hasError() const { return m_error.has_value(); }
    QString error() const { return m_error.value_or(QString()); }
    bool showHint() const { return m_showHint; }
    QString counterText() const;
    double progressHeight() const;
    int nameSize() const { return nameSize(current().name); }
    QString kindText() const { return current().isSeries() ? QStringLiteral("SERIES") : QStringLiteral("MOVIE"); }

    // 80 points, or 64 for names of 29 characters or more.
    static int nameSize(const QString &name);

    // The page came on screen / left it.
    Q_INVOKABLE void show() { start(); }
    Q_INVOKABLE void hide();
    Q_INVOKABLE void move(int step);
    Q_INVOKABLE void moveNext() { move(1); }
    Q_INVOKABLE void movePrevious() { move(-1); }
    Q_INVOKABLE void onWheel(int step) { move(step); }
    Q_INVOKABLE void retry();
    Q_INVOKABLE void play();
    Q_INVOKABLE void moreInfo();
    Q_INVOKABLE void toggleSaved() { toggle(true); }
    Q_INVOKABLE void toggleLiked() { toggle(false); }

    QCoro::Task<void> start();
    QCoro::Task<void> loadMore();

    // For tests: the time source of the move rule (milliseconds, only differences count)
    // and the hint's 6 s wait.
    void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }
    ScreenTimer *hintTimer() { return &m_hintTimer; }

signals:
    void apiChanged();
    void itemsChanged();
    void indexChanged();
    void currentChanged();
    void loadingChanged();
    void errorChanged();
    void showHintChanged();
    void counterChanged();

private:
    QCoro::Task<void> toggle(bool saved);
    void setLoading(bool on);
    void setError(std::optional<QString> e);
    void setShowHint(bool on);

    QPointer<Api> m_api;
    QPointer<AppModel> m_appModel;
    QList<Item> m_items;
    int m_index = 0;
    qint64 m_page = 0;
    bool m_hasMore = true;
    std::optional<QString> m_error;
    bool m_loading = true;
    bool m_showHint = false;
    std::optional<qint64> m_lastMove;  // none: the distant past
    std::function<qint64()> m_clock;
    ScreenTimer m_hintTimer{6000};
    quint64 m_run = 0;
};
