#pragma once

#include "ui/page.h"

#include <memory>

namespace Ui {
class UpdatePage;
}

// The "更新与问题提交" tab: the update and feedback page (WebBrowser1).
class UpdatePage : public Page {
    Q_OBJECT
public:
    explicit UpdatePage(const PageContext &context, QWidget *parent = nullptr);
    ~UpdatePage() override;

    Ui::UpdatePage *ui() const { return m_ui.get(); }

    // Opens the update address (loaded once the tab is first shown).
    void load() override;
    // Nothing on it comes from the game's files.
    void reload() override {}

private:
    std::unique_ptr<Ui::UpdatePage> m_ui;
    QString m_url;
};
