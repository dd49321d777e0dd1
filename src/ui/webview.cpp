#include "webview.h"

#include <QLabel>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#ifdef SALTMERE_WEBENGINE
#include <QWebEngineView>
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

void WebView::navigate(const QString &url)
{
    m_url = url;
    const QUrl parsed = QUrl::fromUserInput(url);
    if (url.isEmpty() || !parsed.isValid()) {
        m_note->setText(QStringLiteral("没有设置更新与问题提交页面的地址（--update-url）"));
        return;
    }
#ifdef SALTMERE_WEBENGINE
    m_note->setText(QStringLiteral("正在打开 %1 …").arg(url.toHtmlEscaped()));
    QTimer::singleShot(1500, this, &WebView::materialize);
#else
    m_note->setText(QStringLiteral("<a href=\"%1\">%2</a>")
                        .arg(QString::fromUtf8(parsed.toEncoded()).toHtmlEscaped(), url.toHtmlEscaped()));
#endif
}

void WebView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    QTimer::singleShot(0, this, &WebView::materialize);
}

void WebView::materialize()
{
#ifdef SALTMERE_WEBENGINE
    if (m_view || m_url.isEmpty() || !QUrl::fromUserInput(m_url).isValid())
        return;
    auto *view = new QWebEngineView(this);
    m_view = view;
    layout()->addWidget(view);
    m_note->hide();
    view->load(QUrl::fromUserInput(m_url));
#endif
}
