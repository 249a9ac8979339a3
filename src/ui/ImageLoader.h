#pragma once
// The loading state of one artwork view: the image of an address from the image cache,
// a second address tried when the first gives nothing, and "done" when both have answered.
// An address already in memory is there at once, before the first frame; a change of address
// drops whatever the earlier load brings back.
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

class ImageStore;

class ImageLoader : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY urlChanged)
    Q_PROPERTY(QString fallback READ fallback WRITE setFallback NOTIFY fallbackChanged)
    Q_PROPERTY(QImage image READ image NOTIFY stateChanged)
    Q_PROPERTY(bool hasImage READ hasImage NOTIFY stateChanged)
    // Loading has finished, with or without an image.
    Q_PROPERTY(bool done READ done NOTIFY stateChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)

public:
    explicit ImageLoader(QObject *parent = nullptr);
    ~ImageLoader() override;

    QString url() const { return m_url; }
    void setUrl(const QString &url);
    QString fallback() const { return m_fallback; }
    void setFallback(const QString &fallback);
    QImage image() const { return m_image; }
    bool hasImage() const { return !m_image.isNull(); }
    bool done() const { return m_done; }
    bool loading() const { return !m_done; }

    // The store to load from; the shared one unless set (tests use their own).
    void setStore(ImageStore *store) { m_store = store; }

    void classBegin() override {}
    void componentComplete() override;

signals:
    void urlChanged();
    void fallbackChanged();
    void stateChanged();
    // Loading finished; `animated` is false when the image came from memory at once.
    void arrived(bool animated);

private:
    ImageStore *store() const;
    void start();
    QCoro::Task<> run(quint64 generation, QString url, QString fallback);
    void settle(const QImage &image, bool animated);

    QPointer<ImageStore> m_store;
    QString m_url;
    QString m_fallback;
    QImage m_image;
    bool m_done = false;
    bool m_complete = false;
    // Bumped on every start; a load whose generation is no longer current writes nothing.
    quint64 m_generation = 0;
};
