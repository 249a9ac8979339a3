#pragma once
// The loading state of one artwork view: the image of an address from the image cache,
// a second address tried when the first gives nothing, and "done" when both have answered.
// The picture is asked for as it is shown (`pixelSize`, `radius`, `alignment`): the store
// resamples and cuts it off the GUI thread and keeps that form. An address already in memory in
// that shape is there at once, before the first frame; a change of address drops whatever the
// earlier load brings back. A change of shape loads the new form quietly over the old one.
// Until its size is known the loader waits (not done); so does a loader whose picture is not
// needed, which holds none and has the store let go of its shown form.
#include <QImage>
#include <QObject>
#include <QSize>
#include <QTimer>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include "ImageStore.h"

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
    // The shown size in device pixels, the corner radius in device pixels, the part kept.
    Q_PROPERTY(QSize pixelSize READ pixelSize WRITE setPixelSize NOTIFY shapeChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY shapeChanged)
    Q_PROPERTY(int alignment READ alignment WRITE setAlignment NOTIFY shapeChanged)
    // Read ahead of other pictures waiting to be decoded (the one the user looks at first).
    Q_PROPERTY(bool urgent READ urgent WRITE setUrgent NOTIFY urgentChanged)
    // False for a view that will not show for a while (a carousel's far slides): its picture
    // leaves memory, to be read back from the disk cache once it is needed again.
    Q_PROPERTY(bool needed READ needed WRITE setNeeded NOTIFY neededChanged)

public:
    explicit ImageLoader(QObject *parent = nullptr);
    ~ImageLoader() override;

    QString url() const { return m_url; }
    void setUrl(const QString &url);
    QString fallback() const { return m_fallback; }
    void setFallback(const QString &fallback);
    // The shown form until the view has made its texture from it (then null, see takeImage).
    QImage image() const { return m_image; }
    bool hasImage() const { return m_hasImage; }
    // Names the shown form: the store's memory key of the address and shape.
    QString imageKey() const { return m_imageKey; }
    // For the view's render step (the GUI thread waits meanwhile): the shown form, given up by
    // the loader, or read back from the store's memory. Null when neither holds it.
    QImage takeImage();
    void dropImage() { m_image = QImage(); }
    // The shown form as takeImage() gives it, the loader keeping what it holds.
    QImage peekImage() const;
    // For the view's render step, when its texture is let go while hidden: holds the shown form
    // again (the store's memory shares it), so that it shows at once when the view does.
    // False when the store no longer has it.
    bool holdImage();
    QSize pixelSize() const { return m_shape.pixels; }
    void setPixelSize(const QSize &size);
    qreal radius() const { return m_shape.radius; }
    void setRadius(qreal radius);
    int alignment() const { return m_shape.alignment; }
    void setAlignment(int alignment);
    bool urgent() const { return m_urgent; }
    void setUrgent(bool urgent);
    bool needed() const { return m_needed; }
    void setNeeded(bool needed);
    // Loads the shown form again, quietly (its texture and memory entry were both dropped).
    Q_INVOKABLE void reload();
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
    void shapeChanged();
    void urgentChanged();
    void neededChanged();
    // Loading finished; `animated` is false when the image came from memory at once.
    void arrived(bool animated);

private:
    ImageStore *store() const;
    void start(bool quiet = false);
    void shapeChange();
    QCoro::Task<> run(quint64 generation, QString url, QString fallback, ImageShape shape, bool quiet);
    void settle(const QImage &image, const QString &key, bool animated);
    // Back to waiting, holding nothing.
    void clearState();
    // Moves this view's use in the store's memory to `key` (none when empty).
    void useKey(const QString &key, const QImage &image);
    void dropSuperseded(const QImage &result, const QString &url, const ImageShape &shape, const QString &key);

    QPointer<ImageStore> m_store;
    // The store that counts this view among the users of m_imageKey.
    QPointer<ImageStore> m_usedIn;
    QString m_url;
    QString m_fallback;
    QImage m_image;
    QString m_imageKey;
    ImageShape m_shape;
    bool m_hasImage = false;
    bool m_done = false;
    bool m_waitingForSize = false;
    bool m_urgent = false;
    bool m_needed = true;
    // A shown picture follows size changes once they settle (a window being resized).
    QTimer m_reshape;
    bool m_complete = false;
    // Bumped on every start; a load whose generation is no longer current writes nothing.
    quint64 m_generation = 0;
};
