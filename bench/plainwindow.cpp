// The floor for the editor's start: a plain window built from the same forms,
// the window's and each page's, with no handlers, files or web view, drawn in
// the same fonts: the forms name 宋体, which few machines outside Windows
// have, and without the editor's stand-ins fontconfig picks another face
// (AR PL UKai here), lighter to load, and the floor would be another look.
// SALTMERE_QUIT_WHEN_SHOWN ends it once the window is up, as it does the
// editor.

#include "ui_boatpage.h"
#include "ui_careerpage.h"
#include "ui_form1.h"
#include "ui_updatepage.h"
#include "ui_weaponspage.h"

#include "app/quitonceshown.h"
#include "ui/designfont.h"

#include <QApplication>

namespace {
template <class Form>
void addPage(QTabWidget *tabs)
{
    auto *page = new QWidget(tabs); // the window's font from the start, as the editor's pages
    Form form;
    form.setupUi(page);
    tabs->addTab(page, page->windowTitle());
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    registerDesignFontSubstitutes(); // before the forms, as the editor does
    QWidget window;
    Ui::Form1 ui;
    ui.setupUi(&window);
    addPage<Ui::BoatPage>(ui.SSTab1);
    addPage<Ui::CareerPage>(ui.SSTab1);
    addPage<Ui::WeaponsPage>(ui.SSTab1);
    addPage<Ui::UpdatePage>(ui.SSTab1);
    window.show();
    quitOnceShown();
    return app.exec();
}
