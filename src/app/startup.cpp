#include "startup.h"

#include "actions/gamefiles.h"
#include "app/form1.h"
#include "app/form2.h"
#include "host/gamefolder.h"
#include "storage/gamepaths.h"
#include "ui_form2.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>

QString chooseGameFolder()
{
    for (;;) {
        const QString dir = QFileDialog::getExistingDirectory(nullptr, QStringLiteral("选择游戏目录"));
        if (dir.isEmpty() || GameFolder::holdsGame(dir))
            return dir;
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("错误"),
                        QStringLiteral("这个文件夹里没有 data/cfg/basic.cfg，请选择游戏目录：\n%1")
                            .arg(QDir::toNativeSeparators(dir)),
                        QMessageBox::Ok);
        box.exec();
    }
}

QWidget *Form2_Load(const Settings &settings, MessageBoxes &boxes)
{
    const auto codePage = CodePage::byName(settings.codePage);
    if (codePage && GamePaths::fileExists(settings.gameDir, GameFiles::basicCfgLower)) {
        auto *main = new Form1(settings, *codePage, boxes);
        main->setAttribute(Qt::WA_DeleteOnClose);
        main->Form_Load();
        main->show();
        GameFolder::remember(settings.gameDir);
        return main;
    }
    auto *error = new Form2;
    error->setAttribute(Qt::WA_DeleteOnClose);
    error->ui()->Label1->setText(codePage ? QStringLiteral("没有找到Basic.cfg文件,请把程序放到游戏目录")
                                          : QStringLiteral("不认识或不能用于配置文件的代码页：%1").arg(settings.codePage));
    error->show();
    return error;
}
