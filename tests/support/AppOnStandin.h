#pragma once
// The application as main() makes it, on the stand-in, with its root view in a window: for the
// tests and benchmarks that open pages as a person does.
#include "Api.h"
#include "TessaronApp.h"
#include "TitleModel.h"
#include "Updater.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QUrl>
#include <memory>

struct AppOnStandin
{
    explicit AppOnStandin(const QString &host) : api(host), updater(&api, 330), app(&api, &updater) {}

    // The root view, made by `engine` under the name `url`, filling `window`; null (its errors
    // logged) when it did not build.
    std::unique_ptr<QQuickItem> rootView(QQmlEngine &engine, QQuickWindow &window, const QUrl &url)
    {
        QQmlComponent c(&engine);
        c.setData("import Brinvale\nimport QtQuick\nRootView {}", url);
        std::unique_ptr<QQuickItem> root(
            qobject_cast<QQuickItem *>(c.createWithInitialProperties({{"app", QVariant::fromValue(&app)}})));
        if (!root) {
            qWarning("%s", qPrintable(c.errorString()));
            return root;
        }
        root->setParentItem(window.contentItem());
        root->setSize(window.size());
        return root;
    }

    // Opens title `id` as a card does; the model of the title page then shown below `root`
    // (null: none shows).
    TitleModel *openTitle(QQuickItem *root, qint64 id)
    {
        Item item;
        item.id = id;
        app.model()->openTitle(item);
        QQuickItem *page = shownTitlePage(root);
        return page ? page->property("model").value<TitleModel *>() : nullptr;
    }

    static QQuickItem *shownTitlePage(QQuickItem *item)
    {
        if (item->objectName() == QLatin1String("titlePage") && item->isVisible())
            return item;
        for (QQuickItem *child : item->childItems())
            if (QQuickItem *page = shownTitlePage(child))
                return page;
        return nullptr;
    }

    Api api;
    Updater updater;
    TessaronApp app;
};
