#include "gamepaths.h"

#include <QDir>
#include <QFileInfo>

namespace GamePaths {

namespace {
#ifdef _WIN32
constexpr bool caseInsensitive = true;
#else
constexpr bool caseInsensitive = false;
#endif
} // namespace

QString resolve(const QString &baseDir, const QString &path)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QString current;
    QString rest = p;
    if (QDir::isAbsolutePath(p)) {
        // "/" on Unix, "C:/" on Windows.
        const qsizetype slash = p.indexOf(QLatin1Char('/'));
        current = p.left(slash + 1);
        rest = p.mid(slash + 1);
    } else {
        current = QDir(baseDir.isEmpty() ? QDir::currentPath() : baseDir).absolutePath();
    }

    bool onDisk = true;
    const QStringList parts = rest.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    auto join = [](const QString &folder, const QString &name) {
        return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + u'/' + name;
    };
    // A path that is there as written is its own answer where names are
    // matched as written: one look instead of one for each folder on the way.
    if (!caseInsensitive && !parts.isEmpty() && !parts.contains(QLatin1String(".")) &&
        !parts.contains(QLatin1String(".."))) {
        const QString whole = join(current, parts.join(u'/'));
        if (QFileInfo::exists(whole))
            return whole;
    }
    for (const QString &part : parts) {
        if (part == QLatin1String("."))
            continue;
        QString next;
        if (part == QLatin1String("..")) {
            next = QFileInfo(current).path();
        } else {
            const QString joined = join(current, part);
            next = joined;
            // Where names match without regard to case anyway (Windows), the
            // name as it is on disk is still looked up: one file, one name.
            if (onDisk && (caseInsensitive || !QFileInfo::exists(joined))) {
                const QStringList entries = QDir(current).entryList(
                    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
                onDisk = false;
                if (entries.contains(part)) {
                    onDisk = true;
                    current = next;
                    continue;
                }
                for (const QString &entry : entries) {
                    if (entry.compare(part, Qt::CaseInsensitive) == 0) {
                        next = joined.left(joined.size() - part.size()) + entry;
                        onDisk = true;
                        break;
                    }
                }
            }
        }
        current = next;
    }
    return current;
}

bool fileExists(const QString &baseDir, const QString &path) { return isPlainFile(resolve(baseDir, path)); }

bool isPlainFile(const QString &onDisk)
{
    const QFileInfo info(onDisk);
    return info.isFile() && !info.isHidden();
}

} // namespace GamePaths
