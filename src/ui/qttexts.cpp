#include "qttexts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

void installQtTexts()
{
    static bool installed = false;
    if (installed || !QCoreApplication::instance())
        return;
    installed = true;
    auto *texts = new QTranslator(QCoreApplication::instance());
    for (const QString &dir : {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                               QCoreApplication::applicationDirPath() + QStringLiteral("/translations")}) {
        // By its file's name: the interface is in one language, and a load by
        // locale would first try a dozen names this file is not under.
        if (texts->load(QStringLiteral("qtbase_zh_CN"), dir)) {
            QCoreApplication::installTranslator(texts);
            return;
        }
    }
    delete texts;
}
