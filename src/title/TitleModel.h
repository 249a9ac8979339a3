#pragma once
// The state of one title page and every rule behind it: the title read (a failure keeps what
// was shown), the liked state, the credits rule, seasons and the starting season, the episodes
// read, the trailer-key rule with its delayed inline start, and the single follow-up read of a
// pending trailer and pending cast. TitleView.qml lays this out.
#include "Api.h"
#include "AppModel.h"
#include "ItemListModel.h"
#include "TitleLists.h"
#include "TrailerController.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class TitleModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Api *api READ api WRITE setApi NOTIFY apiChanged)
    Q_PROPERTY(AppModel *appModel READ appModel WRITE setAppModel NOTIFY appModelChanged)
    Q_PROPERTY(qint64 titleId READ titleId WRITE setTitleId NOTIFY titleIdChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)

    Q_PROPERTY(bool hasItem READ hasItem NOTIFY itemChanged)
    Q_PROPERTY(Item item READ item NOTIFY itemChanged)
    Q_PROPERTY(bool hasPreview READ hasPreview NOTIFY titleIdChanged)
    Q_PROPERTY(Item preview READ preview NOTIFY titleIdChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY errorChanged)

    // Texts of the hero, from the item and the last answer.
    Q_PROPERTY(QString kicker READ kicker NOTIFY itemChanged)
    Q_PROPERTY(QString metaText READ metaText NOTIFY itemChanged)
    Q_PROPERTY(QString highlights READ highlights NOTIFY itemChanged)
    Q_PROPERTY(QString descriptionText READ descriptionText NOTIFY itemChanged)
    Q_PROPERTY(QString playLabel READ playLabel NOTIFY itemChanged)
    Q_PROPERTY(qint64 playEpisode READ playEpisode NOTIFY itemChanged)
    Q_PROPERTY(bool isSeries READ isSeries NOTIFY itemChanged)

    Q_PROPERTY(QStringList credits READ credits NOTIFY creditsChanged)
    Q_PROPERTY(QVariantList creditParts READ creditParts NOTIFY creditsChanged)
    Q_PROPERTY(PersonListModel *people READ people CONSTANT)
    Q_PROPERTY(QVariantList seasons READ seasonList NOTIFY seasonsChanged)
    Q_PROPERTY(SeasonListModel *seasonChips READ seasonChips CONSTANT)
    Q_PROPERTY(int seasonCount READ seasonCount NOTIFY seasonsChanged)
    Q_PROPERTY(qint64 season READ season NOTIFY seasonChanged)
    Q_PROPERTY(EpisodeListModel *episodes READ episodes CONSTANT)
    Q_PROPERTY(bool episodesLoading READ episodesLoading NOTIFY episodesLoadingChanged)
    Q_PROPERTY(ItemListModel *similar READ similar CONSTANT)
    Q_PROPERTY(QVariantList reviews READ reviews NOTIFY itemChanged)
    Q_PROPERTY(bool hasReviews READ hasReviews NOTIFY itemChanged)

    Q_PROPERTY(QString trailerKey READ trailerKey NOTIFY trailerKeyChanged)
    Q_PROPERTY(bool trailerStarted READ trailerStarted NOTIFY trailerStartedChanged)
    Q_PROPERTY(bool showTrailer READ showTrailer NOTIFY showTrailerChanged)
    Q_PROPERTY(TrailerController *trailer READ trailer CONSTANT)
    Q_PROPERTY(QString serviceHost READ serviceHost NOTIFY apiChanged)
    Q_PROPERTY(double headerHeight READ headerHeight NOTIFY headerHeightChanged)

public:
    explicit TitleModel(QObject *parent = nullptr);
    TitleModel(Api *api, AppModel *appModel, qint64 id, QObject *parent = nullptr);

    Api *api() const { return m_api; }
    void setApi(Api *api);
    AppModel *appModel() const { return m_appModel; }
    void setAppModel(AppModel *m);
    qint64 titleId() const { return m_id; }
    void setTitleId(qint64 id);
    bool reduceMotion() const { return m_reduceMotion; }
    void setReduceMotion(bool on);

    bool hasItem() const { return m_item.has_value(); }
    Item item() const { return m_item.value_or(Item()); }
    bool hasPreview() const;
    Item preview() const;
    QString error() const { return m_error.value_or(QString()); }
    bool hasError() const { return m_error.has_value(); }
    const J &data() const { return m_data; }

    QString kicker() const;
    QString metaText() const;
    QString highlights() const;
    QString descriptionText() const;
    QString playLabel() const;
    qint64 playEpisode() const;
    bool isSeries() const;

    QStringList credits() const { return m_credits; }
    QVariantList creditParts() const;
    PersonListModel *people() { return &m_people; }
    QList<qint64> seasons() const { return m_seasons; }
    QVariantList seasonList() const;
    SeasonListModel *seasonChips() { return &m_seasonChips; }
    int seasonCount() const { return int(m_seasons.size()); }
    qint64 season() const { return m_season; }
    EpisodeListModel *episodes() { return &m_episodes; }
    bool episodesLoading() const { return m_episodesLoading; }
    ItemListModel *similar() { return &m_similar; }
    QVariantList reviews() const;
    bool hasReviews() const;

    QString trailerKey() const { return m_trailerKey; }
    bool trailerStarted() const { return m_trailerStarted; }
    bool showTrailer() const { return m_showTrailer; }
    TrailerController *trailer() { return &m_trailer; }
    QString serviceHost() const;
    double headerHeight() const { return m_headerHeight; }

    // The page's reads. load() never throws.
    QCoro::Task<void> load();
    QCoro::Task<void> loadEpisodes();
    void applyCredits(const J &json);
    void setTrailer(const QString &key);

    // The inline trailer's delayed start: by default a 1.4 s single-shot timer; tests put
    // their own scheduler here and fire the callback when they like.
    using Scheduler = std::function<void(int ms, std::function<void()> fire)>;
    void setScheduler(Scheduler s) { m_schedule = std::move(s); }
    static constexpr int trailerDelayMs = 1400;

    // The liked-percentage wording after the number in the highlights line.
    static QString likedWording() { return QStringLiteral("% liked this"); }
    // "Label: rest" split at the first colon, empty pieces dropped.
    static QVariantMap creditSplit(const QString &line);
    // min(max(h × 0.86, 620), 1100).
    static double headerHeightFor(double pageHeight);
    // What the page lays out of a service text at most (UTF-16 units): a runaway text costs
    // no more than one its box can show.
    static constexpr int nameChars = 200;
    static constexpr int descriptionChars = 1000;
    static constexpr int reviewChars = 5000;
    // User-perceived characters.
    static int graphemeCount(const QString &text);

    // View actions.
    Q_INVOKABLE void setOnScreen(bool onScreen);
    Q_INVOKABLE void retry();
    Q_INVOKABLE void selectSeason(qint64 season);
    Q_INVOKABLE void play();
    Q_INVOKABLE void playEpisodeId(qint64 episodeId);
    Q_INVOKABLE void toggleSaved();
    Q_INVOKABLE void toggleLiked();
    Q_INVOKABLE void openTrailer();
    Q_INVOKABLE void closeTrailer();
    Q_INVOKABLE void toggleTrailerSound() { m_trailer.toggleMute(); }
    Q_INVOKABLE void goBack();
    Q_INVOKABLE void copyLink();
    Q_INVOKABLE void updateHeaderHeight(double pageHeight);

signals:
    void apiChanged();
    void appModelChanged();
    void titleIdChanged();
    void reduceMotionChanged();
    void itemChanged();
    void errorChanged();
    void creditsChanged();
    void seasonsChanged();
    void seasonChanged();
    void episodesLoadingChanged();
    void trailerKeyChanged();
    void trailerStartedChanged();
    void showTrailerChanged();
    void headerHeightChanged();
    // Every title read that ended (either way); tests and the benchmark wait on it.
    void loadFinished();

private:
    void setError(std::optional<QString> e);
    void setItemFlag(bool saved, bool value);
    QCoro::Task<void> runLoad();
    QCoro::Task<void> toggle(bool saved);

    QPointer<Api> m_api;
    QPointer<AppModel> m_appModel;
    qint64 m_id = 0;
    bool m_reduceMotion = false;

    std::optional<Item> m_item;
    J m_data;
    PersonListModel m_people;
    QStringList m_credits;
    QList<qint64> m_seasons;
    SeasonListModel m_seasonChips;
    qint64 m_season = 0;
    EpisodeListModel m_episodes;
    bool m_episodesLoading = false;
    std::optional<QString> m_error;
    QString m_trailerKey;
    bool m_trailerStarted = false;
    bool m_showTrailer = false;
    TrailerController m_trailer;
    double m_headerHeight = 680;
    ItemListModel m_similar;

    bool m_onScreen = false;
    int m_pageRun = 0;  // a page task that left the screen writes nothing more
    Scheduler m_schedule;
};
