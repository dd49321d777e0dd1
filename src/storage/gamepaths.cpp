/*
 * Checks path strings before they become a GamePath, and turns game paths into paths on this
 * computer. Both ways of making a GamePath from text, and child() too, pass through checked(), so
 * its rules stand in one place. resolve() starts from a root or a base folder and adds one
 * component at a time, replacing each by its spelling on disk where one is found. The GamePath
 * overloads and fileExists() hand their text to the string versions.
 */
#include "gamepaths.h"

#include <QDir>
#include <QFileInfo>

Result<GamePath> GamePath::checked(QStringView text)
{
    using Cause = Error::Cause;
    auto refuse = [text](Cause cause) { return Error::of(Error::Kind::Other, text.toString(), cause); };
    // The order decides which cause is reported: split() gives one empty part for "", and an empty
    // first part for "/a", so without the earlier tests both would be refused as PathEmptyPart.
    // That cause is left for "a//b" and "a/".
    if (text.isEmpty())
        return refuse(Cause::PathEmpty);
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return refuse(Cause::PathControl);
    if (text.contains(u'\\'))
        return refuse(Cause::PathBackslash);
    if (text.contains(u':'))
        return refuse(Cause::PathColon);
    if (text.startsWith(u'/'))
        return refuse(Cause::PathAbsolute);
    for (const QStringView segment : text.split(u'/')) {
        if (segment.isEmpty())
            return refuse(Cause::PathEmptyPart);
        if (segment == u"." || segment == u"..")
            return refuse(Cause::PathDots);
    }
    return GamePath(text.toString());
}

GamePath GamePath::known(QStringView text)
{
    QString path = text.toString();
    // Separators change first, so that ".\Data\x" becomes "./Data/x" and then loses its "./". Just
    // one "./" is taken off; a second one is refused by checked() as a dot part.
    path.replace(u'\\', u'/');
    if (path.startsWith(QLatin1String("./")))
        path.remove(0, 2);
    auto checkedPath = checked(path);
    if (!checkedPath)
        qFatal("GamePath::known: %s: not a path inside the folder (%d)", qUtf8Printable(text.toString()),
               int(checkedPath.error().cause));
    return *std::move(checkedPath);
}

std::optional<GamePath> GamePath::child(QStringView name) const
{
    // Tested here because checked() would accept "a/b" as two components. An empty name or ".." is
    // left to checked(), which sees it as a part of the joined text.
    if (name.contains(u'/'))
        return std::nullopt;
    return checked(m_text + u'/' + name.toString()).value();
}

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
        // "C:/Games/x" has its first slash at 2, giving "C:/" and "Games/x"; "/home/x" gives "/"
        // and "home/x".
        current = p.left(slash + 1);
        rest = p.mid(slash + 1);
    } else {
        current = QDir(baseDir.isEmpty() ? QDir::currentPath() : baseDir).absolutePath();
    }

    // Turns false at the first component with no match on disk, so the names below it are added
    // without listing a folder that is not there.
    bool onDisk = true;
    const QStringList parts = rest.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // A path that is there as written is its own answer where names are
    // matched as written: one look instead of one for each folder on the way.
    // A "." names no folder (the game's own paths start with "./").
    if (!caseInsensitive && !parts.contains(QLatin1String(".."))) {
        QStringList named = parts;
        named.removeAll(QLatin1String("."));
        const QString whole = named.isEmpty() ? QString() : inFolder(current, named.join(u'/'));
        if (!whole.isEmpty() && QFileInfo::exists(whole))
            return whole;
    }
    for (const QString &part : parts) {
        if (part == QLatin1String("."))
            continue;
        QString next;
        if (part == QLatin1String("..")) {
            // The parent is cut from the text built so far: "/g/a" becomes "/g", even when "a" is
            // a link to elsewhere.
            next = QFileInfo(current).path();
        } else {
            const QString joined = inFolder(current, part);
            next = joined;
            // Where names match without regard to case anyway (Windows), the
            // name as it is on disk is still looked up: one file, one name.
            if (onDisk && (caseInsensitive || !QFileInfo::exists(joined))) {
                const QStringList entries = QDir(current).entryList(
                    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
                onDisk = false;
                // An exact name wins over one that differs in case. On Linux this can still match
                // after exists() said no: a broken link is listed but does not exist.
                if (entries.contains(part)) {
                    onDisk = true;
                    current = next;
                    continue;
                }
                for (const QString &entry : entries) {
                    if (entry.compare(part, Qt::CaseInsensitive) == 0) {
                        // Keeps the folder and separator and swaps the name: "/g/DATA" less 4
                        // characters is "/g/", then "Data". Of several such entries, the first in
                        // name order is taken.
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

QString inFolder(const QString &folder, const QString &name)
{
    // Only a root ("/", "C:/") keeps its separator after cleaning.
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + u'/' + name;
}

QString resolve(const QString &folder, const GamePath &path) { return resolve(folder, path.text()); }

QString inFolder(const QString &folder, const GamePath &path) { return inFolder(folder, path.text()); }

bool fileExists(const QString &baseDir, const QString &path) { return isPlainFile(resolve(baseDir, path)); }

bool isPlainFile(const QString &onDisk)
{
    const QFileInfo info(onDisk);
    // A link to a file counts as a file; on Unix a name that starts with a dot is hidden and so
    // counts as absent.
    return info.isFile() && !info.isHidden();
}

} // namespace GamePaths
