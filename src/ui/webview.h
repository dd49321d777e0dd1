#pragma once

#include <QWidget>

class QLabel;

// The update and feedback page. The browser engine is heavy to start, so it is
// created only once the window is up (when the page is first shown, or a
// moment after the window opens); a build without it shows the address as a
// link for the system browser.
class WebView : public QWidget {
    Q_OBJECT
public:
    explicit WebView(QWidget *parent = nullptr);

    void navigate(const QString &url);
    QString url() const { return m_url; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void materialize();

    QString m_url;
    QWidget *m_view = nullptr;
    QLabel *m_note = nullptr;
};
