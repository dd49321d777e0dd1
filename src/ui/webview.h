#pragma once

#include <QWidget>

class QLabel;

// The update and feedback page. It shows the address as a link for the
// system browser until the page is first shown; then, where the browser
// engine module is there and the program does not run as root (the engine's
// sandbox refuses root, and a page from the network is not rendered without
// it), the module's view takes the link's place.
class WebView : public QWidget {
    Q_OBJECT
public:
    explicit WebView(QWidget *parent = nullptr);

    void navigate(const QString &url);
    QString url() const { return m_url; }
    // Whether the browser engine shows the page (not the link).
    bool embedded() const { return m_view != nullptr; }

    // Where the module is looked for: beside the program, then the install's
    // library folder; tests name another file.
    static QStringList &moduleCandidates();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showLink(const QString &why);
    void materialize();

    QString m_url;
    QWidget *m_view = nullptr;
    QLabel *m_note = nullptr;
    bool m_tried = false;
    bool m_linkWaits = false; // the address is shown as plain text until the page is
};
