/*
 * Takes the update address from the settings when built and sends the browser widget there when
 * load() runs.
 */
#include "updatepage.h"

#include "host/settings.h"
#include "ui_updatepage.h"

UpdatePage::UpdatePage(const PageContext &context, QWidget *parent)
    : Page(parent), m_ui(std::make_unique<Ui::UpdatePage>()), m_url(context.settings.updateUrl)
{
    m_ui->setupUi(this);
}

UpdatePage::~UpdatePage() = default;

void UpdatePage::load() { m_ui->WebBrowser1->navigate(m_url); }
