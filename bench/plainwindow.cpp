// The floor for the editor's start: a plain window built from the same form,
// with no handlers, files or web view. SALTMERE_QUIT_WHEN_SHOWN ends it once
// the window is up, as it does the editor.

#include "ui_form1.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    Ui::Form1 ui;
    ui.setupUi(&window);
    window.show();
    if (qEnvironmentVariableIsSet("SALTMERE_QUIT_WHEN_SHOWN"))
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return app.exec();
}
