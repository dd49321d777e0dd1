#include "documents.h"

#include "storage/gamepaths.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace Documents {

QString documentsFolder(const QString &gameDir)
{
#ifndef Q_OS_WIN
    const QString game = QDir(gameDir).absolutePath();
    const QStringList parts = game.split(QLatin1Char('/'));
    for (qsizetype i = parts.size() - 1; i > 0; --i) {
        if (parts[i].compare(QLatin1String("drive_c"), Qt::CaseInsensitive) != 0)
            continue;
        const QString driveC = parts.mid(0, i + 1).join(QLatin1Char('/'));
        const QString users = GamePaths::resolve(driveC, QStringLiteral("users"));
        QStringList candidates = {qEnvironmentVariable("USER"), QStringLiteral("steamuser")};
        candidates += QDir(users).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString &user : candidates) {
            if (user.isEmpty() || user.compare(QLatin1String("Public"), Qt::CaseInsensitive) == 0)
                continue;
            for (const char *name : {"Documents", "My Documents"}) {
                const QString dir = GamePaths::resolve(users, user + u'/' + QLatin1String(name));
                if (QFileInfo(dir).isDir())
                    return dir;
            }
        }
        return QString();
    }
#else
    Q_UNUSED(gameDir);
#endif
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileInfo(docs).isDir() ? docs : QString();
}

QString careersFolder(const QString &gameDir, const QString &careersDir)
{
    QString folder = careersDir;
    if (folder.isEmpty()) {
        const QString docs = documentsFolder(gameDir);
        if (docs.isEmpty())
            return QString();
        folder = GamePaths::resolve(docs, QStringLiteral("Saltmere/data/cfg/Careers"));
    }
    folder = QDir::toNativeSeparators(QDir(folder).absolutePath());
    if (!folder.endsWith(QDir::separator()))
        folder += QDir::separator();
    return folder;
}

QStringList listCareers(const QString &careersFolder)
{
    if (careersFolder.isEmpty())
        return {};
    QStringList out;
    const QDir dir(GamePaths::resolve(QString(), careersFolder));
    for (const QFileInfo &entry :
         dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name | QDir::IgnoreCase)) {
        if (!entry.isHidden())
            out << entry.fileName();
    }
    return out;
}

} // namespace Documents
