/*
 * Shows an address as a link and, once the widget is visible, tries to put an embedded browser
 * view from a plugin in its place. Navigating stores the address and writes the link; whichever
 * comes later, a valid address or the first showing, starts the single attempt. When no view
 * results, the link remains.
 */
#include "webview.h"

#include "ui/webpagefactory.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QPluginLoader>
#include <QUrl>
#include <QVBoxLayout>

#ifndef _WIN32
#include <unistd.h>
#endif

WebView::WebView(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_note = new QLabel(this);
    m_note->setAlignment(Qt::AlignCenter);
    m_note->setWordWrap(true);
    m_note->setOpenExternalLinks(true);
    m_note->setTextInteractionFlags(Qt::TextBrowserInteraction);
    layout->addWidget(m_note);
}

QStringList &WebView::moduleCandidates()
{
    // Built on first use, since the program's folder is known only once the application object
    // exists. It is returned by reference, so changes by a caller last.
    static QStringList candidates = [] {
        const QString dir = QCoreApplication::applicationDirPath();
        // filePath puts a relative module folder under the program's folder and leaves an absolute
        // one as it is.
        return QStringList{dir + QStringLiteral("/saltmere_webengine"),
                           QDir(dir).filePath(QStringLiteral(SALTMERE_MODULE_DIR "/saltmere_webengine"))};
    }();
    return candidates;
}

void WebView::navigate(const QString &url)
{
    m_url = url;
    if (url.isEmpty() || !QUrl::fromUserInput(url).isValid()) {
        m_note->setText(QStringLiteral("没有设置更新与问题提交页面的地址（--update-url）"));
        return;
    }
    showLink(QString());
    // A widget already on screen may get no further show event, so the attempt starts here.
    if (isVisible())
        materialize();
}

void WebView::showLink(const QString &why)
{
    const QUrl parsed = QUrl::fromUserInput(m_url);
    // The link target is the encoded address and the label is the text as given; both are escaped
    // because the note is rich text.
    QString text = QStringLiteral("<a href=\"%1\">%2</a>")
                       .arg(QString::fromUtf8(parsed.toEncoded()).toHtmlEscaped(), m_url.toHtmlEscaped());
    if (!why.isEmpty())
        text += QStringLiteral("<br>") + why.toHtmlEscaped();
    m_note->setText(text);
}

void WebView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    materialize();
}

void WebView::materialize()
{
    if (m_tried || m_url.isEmpty() || !QUrl::fromUserInput(m_url).isValid())
        return;
    // Set only after the address checks, so showing the page without a valid address does not use
    // up the attempt.
    m_tried = true;
#ifndef _WIN32
    if (geteuid() == 0) {
        showLink(QStringLiteral("以 root 身份运行时不在程序内显示网页，请点击链接用浏览器打开。"));
        return;
    }
#endif
    for (const QString &candidate : moduleCandidates()) {
        QPluginLoader loader(candidate);
        // A module that is missing or fails to load gives null, and the next candidate is tried. A
        // loaded one stays in memory after the loader is gone, which the view needs.
        auto *factory = qobject_cast<WebPageFactory *>(loader.instance());
        if (!factory)
            continue;
        m_view = factory->createView(QUrl::fromUserInput(m_url), this);
        if (m_view) {
            layout()->addWidget(m_view);
            m_note->hide();
        }
        // The first module that loads decides, even when it makes no view.
        return;
    }
    // No browser engine here: the link stays, for the system browser.
}
