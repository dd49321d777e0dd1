#pragma once

#include <QtPlugin>

class QUrl;
class QWidget;

// What the browser engine module gives the update page: a view that shows
// an address. The program loads the module only when the page is first shown,
// so a player who never opens it starts no browser.
class WebPageFactory {
public:
    virtual ~WebPageFactory() = default;
    virtual QWidget *createView(const QUrl &url, QWidget *parent) = 0;
};

#define WebPageFactory_iid "org.saltmere.WebPageFactory/1"
Q_DECLARE_INTERFACE(WebPageFactory, WebPageFactory_iid)
