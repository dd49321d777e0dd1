#include "ui/webpagefactory.h"

#include <QObject>
#include <QUrl>
#include <QWebEngineView>

// The browser engine, in a module of its own: the program loads it only when
// the update page is first shown.
class WebEnginePlugin : public QObject, public WebPageFactory {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID WebPageFactory_iid)
    Q_INTERFACES(WebPageFactory)
public:
    QWidget *createView(const QUrl &url, QWidget *parent) override
    {
        auto *view = new QWebEngineView(parent);
        view->load(url);
        return view;
    }
};

#include "webengineplugin.moc"
