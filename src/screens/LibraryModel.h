/*
 * Holds the page's three lists together with the loading and error state that decide what is
 * drawn. QML sets the api, the app model and the shown flag, and the remaining properties follow
 * from those and from load. The list objects live as long as the model, so bindings keep their
 * pointers while the contents are replaced. Values derived from the lists share one signal,
 * listsChanged, which has to be emitted after either the contents or the loading flag change.
 */
#pragma once
// State and rules of the My List page: the "library" read of a signed-in user, split into
// Continue watching and Watched, and the watchlist. LibraryView.qml only draws it.
#include "Item.h"
#include "ItemListModel.h"
#include "J.h"
#include "ScreenRead.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <QCoro/QCoroTask>
#include <optional>

class Api;
class AppModel;

class LibraryModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Api *api READ api WRITE setApi NOTIFY apiChanged)
    Q_PROPERTY(AppModel *appModel READ appModel WRITE setAppModel NOTIFY appModelChanged)
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY signedInChanged)
    Q_PROPERTY(ItemListModel *cont READ cont CONSTANT)
    Q_PROPERTY(ItemListModel *list READ list CONSTANT)
    Q_PROPERTY(ItemListModel *watched READ watched CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY errorChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(QString watchlistHeading READ watchlistHeading NOTIFY listsChanged)
    Q_PROPERTY(bool showGrid READ showGrid NOTIFY listsChanged)
    Q_PROPERTY(bool showRing READ showRing NOTIFY listsChanged)

public:
    // Counted after duplicates are dropped, so repeats of one title do not use up places.
    static constexpr int continueCap = 20;
    static constexpr int watchedCap = 30;
    // Seconds before the end from which an entry counts as watched.
    static constexpr qint64 endMargin = 30;

    // The same id may appear in both lists, but at most once in each.
    struct Split
    {
        QList<Item> cont;
        QList<Item> watched;
    };
    // History, in the answer's order → the two rows, de-duplicated by title then capped.
    static Split split(const QList<Item> &history);
    // The count is left out at zero: 0 gives "My watchlist", 3 gives "My watchlist · 3".
    static QString headingFor(int count);

    explicit LibraryModel(QObject *parent = nullptr);

    Api *api() const { return m_api; }
    void setApi(Api *api);
    AppModel *appModel() const { return m_appModel; }
    void setAppModel(AppModel *model) { if (model != m_appModel) { m_appModel = model; emit appModelChanged(); } }
    bool shown() const { return m_shown; }
    void setShown(bool shown);
    // False as well when no api is set, which lets load use it as its only guard before
    // dereferencing the pointer.
    bool signedIn() const;

    ItemListModel *cont() { return &m_cont; }
    ItemListModel *list() { return &m_list; }
    ItemListModel *watched() { return &m_watched; }
    bool loading() const { return m_loading; }
    bool hasError() const { return m_error.has_value(); }
    QString error() const { return m_error.value_or(QString()); }
    QString watchlistHeading() const { return headingFor(m_list.count()); }
    // Stays true during a read even with an empty watchlist, so the empty state waits for the
    // answer.
    bool showGrid() const { return m_list.count() > 0 || m_loading; }
    // Once the watchlist or the continue row has items, a new read runs without the ring; watched
    // items alone do not suppress it.
    bool showRing() const { return m_loading && m_list.count() == 0 && m_cont.count() == 0; }

    // Does nothing when signed out, and then loaded is not emitted either.
    QCoro::Task<void> load();
    Q_INVOKABLE void retry();
    // The signed-out prompt's button: the Account tab.
    Q_INVOKABLE void signIn();

signals:
    void apiChanged();
    void appModelChanged();
    void shownChanged();
    void signedInChanged();
    void loadingChanged();
    void errorChanged();
    void listsChanged();
    void loaded(bool ok);

private:
    void setLoading(bool loading);
    void setError(std::optional<QString> error);

    // Guarded pointers: they turn null when the object they point to is destroyed, and the model
    // does not own it.
    QPointer<Api> m_api;
    QPointer<AppModel> m_appModel;
    SignInWatch m_signIn;
    bool m_shown = false;
    ItemListModel m_cont;
    ItemListModel m_list;
    ItemListModel m_watched;
    bool m_loading = false;
    // Unset means no error, so a failure with an empty text still counts as one.
    std::optional<QString> m_error;
};
