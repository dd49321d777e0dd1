#include "documents.h"

#include "host/settings.h"
#include "storage/gamepaths.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace Documents {

namespace {
const QString careersBelowDocuments = QStringLiteral("Saltmere/data/cfg/Careers");

#ifndef Q_OS_WIN
// The documents of a Wine prefix's user: the login name, Proton's
// "steamuser", then any other but Public; "Documents" before the older
// "My Documents". Empty when the prefix has none.
QString prefixDocuments(const QString &driveC)
{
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

// The path of the first i + 1 components.
QString upTo(const QStringList &parts, qsizetype i) { return parts.mid(0, i + 1).join(QLatin1Char('/')); }
#endif
} // namespace

QString steamPrefixes(const QString &gameDir)
{
#ifndef Q_OS_WIN
    const QStringList parts = QDir(gameDir).absolutePath().split(QLatin1Char('/'));
    for (qsizetype i = parts.size() - 2; i > 0; --i) {
        if (parts[i].compare(QLatin1String("steamapps"), Qt::CaseInsensitive) == 0 &&
            parts[i + 1].compare(QLatin1String("common"), Qt::CaseInsensitive) == 0)
            return upTo(parts, i) + QStringLiteral("/compatdata");
    }
#else
    Q_UNUSED(gameDir);
#endif
    return QString();
}

QString documentsFolder(const QString &gameDir)
{
#ifndef Q_OS_WIN
    const QStringList parts = QDir(gameDir).absolutePath().split(QLatin1Char('/'));
    for (qsizetype i = parts.size() - 1; i > 0; --i) {
        if (parts[i].compare(QLatin1String("drive_c"), Qt::CaseInsensitive) == 0)
            return prefixDocuments(upTo(parts, i));
    }
    // Proton keeps the game in the library's steamapps/common and its
    // documents in a prefix of the same library's compatdata, one per game
    // id; the game's id is not in its folder, so the prefix is the one that
    // holds the game's careers, the most recently changed when several do.
    const QString compatdata = steamPrefixes(gameDir);
    if (!compatdata.isEmpty()) {
        QString best;
        QDateTime newest;
        const QDir libraries(GamePaths::resolve(QString(), compatdata));
        for (const QString &id : libraries.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            const QString docs =
                prefixDocuments(GamePaths::resolve(libraries.filePath(id), QStringLiteral("pfx/drive_c")));
            if (docs.isEmpty())
                continue;
            const QFileInfo careers(GamePaths::resolve(docs, careersBelowDocuments));
            if (careers.isDir() && (best.isEmpty() || careers.lastModified() > newest)) {
                best = docs;
                newest = careers.lastModified();
            }
        }
        if (!best.isEmpty())
            return best;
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
    // The folder the player chose in the window, while it is there.
    if (folder.isEmpty()) {
        const QString chosen = Settings::rememberedCareersFolder(gameDir);
        if (!chosen.isEmpty() && QFileInfo(chosen).isDir())
            folder = chosen;
    }
    if (folder.isEmpty()) {
        const QString docs = documentsFolder(gameDir);
        if (docs.isEmpty())
            return QString();
        folder = careersInDocuments(docs);
    }
    return QDir::cleanPath(QDir(folder).absolutePath());
}

QString careersInDocuments(const QString &documents) { return GamePaths::resolve(documents, careersBelowDocuments); }

QStringList listCareers(const QString &careersFolder)
{
    if (careersFolder.isEmpty())
        return {};
    QStringList out;
    const QDir dir(GamePaths::resolve(QString(), careersFolder));
    for (const QFileInfo &entry :
         dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name | QDir::IgnoreCase)) {
        // A name in bytes that are no text here (a GBK name on Linux) is
        // read with replacement characters, which name no folder: such a
        // career cannot be taken as it is, and is not offered.
        if (entry.fileName().contains(QChar::ReplacementCharacter) && !QFileInfo::exists(entry.filePath()))
            continue;
        if (!entry.isHidden())
            out << entry.fileName();
    }
    return out;
}

} // namespace Documents
