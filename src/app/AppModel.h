#pragma once
// Navigation and user feedback for the whole window: the selected section, the pages pushed
// over it, the toast, the scroll-to-top token, the playing flag and the last opened items.
#include "Item.h"
#include "RouteListModel.h"
#include "Tab.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <QCoro/QCoroTask>

class Api;

class AppModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made once by the application")
    Q_PROPERTY(Tab tab READ tab NOTIFY tabChanged)
    Q_PROPERTY(RouteListModel *path READ path CONSTANT)
    Q_PROPERTY(QString toast READ toast NOTIFY toastChanged)
    Q_PROPERTY(bool hasToast READ hasToast NOTIFY toastChanged)
    Q_PROPERTY(qint64 scrollTopToken READ scrollTopToken NOTIFY scrollTopTokenChanged)
    Q_PROPERTY(bool playing READ playing WRITE setPlaying NOTIFY playingChanged)

public:
    explicit AppModel(Api *api = nullptr, QObject *parent = nullptr);

    Tab tab() const { return m_tab; }
    RouteListModel *path() { return &m_path; }
    QString toast() const { return m_toast.value_or(QString()); }
    bool hasToast() const { return m_toast.has_value(); }
    qint64 scrollTopToken() const { return m_scrollTopToken; }
    bool playing() const { return m_playing; }
    void setPlaying(bool playing);

    Q_INVOKABLE void select(Tab tab);
    Q_INVOKABLE void showToast(const QString &message);
    // Stores the item as the title's preview, then opens its title page.
    Q_INVOKABLE void openTitle(const Item &item);
    Q_INVOKABLE void play(qint64 id, qint64 episode);
    Q_INVOKABLE void goBack();
    Q_INVOKABLE void copyLink(const Item &item);
    Q_INVOKABLE bool hasPreview(qint64 id) const { return m_previews.contains(id); }
    Q_INVOKABLE Item preview(qint64 id) const { return m_previews.value(id); }
    Q_INVOKABLE QString tabTitle(Tab tab) const { return TabNS::title(tab); }
    Q_INVOKABLE QString tabIcon(Tab tab) const { return TabNS::icon(tab); }

    void push(const Route &route) { m_path.push(route); }
    void setPreview(const Item &item) { m_previews.insert(item.id, item); }

    // Flip the title's watchlist membership or like at the service; they never throw and
    // return the state to display.
    QCoro::Task<bool> toggleSaved(Item item);
    QCoro::Task<bool> toggleLiked(Item item);
    // For views: run a toggle and report its result through savedToggled / likedToggled.
    Q_INVOKABLE void requestToggleSaved(const Item &item);
    Q_INVOKABLE void requestToggleLiked(const Item &item);

    QString titleLink(qint64 id) const;
    // How long a toast stays (2.6 s; shorter in tests).
    void setToastDuration(int ms) { m_toastTimer.setInterval(ms); }

signals:
    void tabChanged();
    void toastChanged();
    void scrollTopTokenChanged();
    void playingChanged();
    void savedToggled(qint64 id, bool saved);
    void likedToggled(qint64 id, bool liked);

private:
    Api *api() const;

    QPointer<Api> m_api;
    Tab m_tab = Tab::Home;
    RouteListModel m_path;
    std::optional<QString> m_toast;
    QTimer m_toastTimer;
    qint64 m_scrollTopToken = 0;
    bool m_playing = false;
    QHash<qint64, Item> m_previews;
};
