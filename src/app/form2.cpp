/*
 * Sets up the start-up window, centred in the primary screen's available area.
 */
#include "form2.h"

#include "ui/designfont.h"
#include "ui_form2.h"

#include <QGuiApplication>
#include <QScreen>

Form2::Form2(QWidget *parent) : QWidget(parent), m_ui(std::make_unique<Ui::Form2>())
{
    m_ui->setupUi(this);
    m_ui->Label1->setFont(designFont(QStringLiteral("宋体"), 10.5));
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// Defined here, where Ui::Form2 is a complete type, as unique_ptr needs to delete it.
Form2::~Form2() = default;
