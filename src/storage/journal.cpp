#include "journal.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <atomic>

namespace Journal {

namespace {
std::atomic<int> counter{0};

const QByteArray header = "saltmere-journal 2\n";
const QByteArray trailer = "end\n";
constexpr qint64 maxJournalSize = 1 << 20;

const QString temporaryMark = QStringLiteral(".saltmere-");

// "<pid>-<n>": the part of a temporary file's name after its target's.
const QRegularExpression &tagPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^\\d{1,10}-\\d{1,10}$"));
    return pattern;
}

QString temporaryName(const QString &target, const QString &tag)
{
    const QFileInfo info(target);
    return info.path() + QStringLiteral("/.") + info.fileName() + temporaryMark + tag;
}

// The tag of a temporary file beside `target` named as temporaryFor() names
// it; empty for any other name.
QString tagOf(const QString &temporary, const QString &target)
{
    const QString prefix = temporaryName(target, QString());
    if (!temporary.startsWith(prefix))
        return QString();
    const QString tag = temporary.mid(prefix.size());
    return tagPattern().match(tag).hasMatch() ? tag : QString();
}

std::optional<QByteArray> encode(const std::vector<Step> &steps)
{
    QByteArray bytes = header;
    for (const Step &s : steps) {
        QString tag = QStringLiteral("-");
        if (!s.temporary.isEmpty()) {
            tag = tagOf(s.temporary, s.target);
            if (tag.isEmpty())
                return std::nullopt;
        }
        bytes += tag.toLatin1() + '\t' + s.target.toUtf8().toPercentEncoding("/") + '\n';
    }
    return bytes + trailer;
}

// A path as this program writes it: absolute, clean, "/" only.
bool plainAbsolute(const QString &path)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path) || QDir::cleanPath(path) != path ||
        path.contains(u'\\') || path.endsWith(u'/'))
        return false;
    for (const QChar c : path)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    for (const QString &part : path.split(u'/'))
        if (part == QLatin1String("..") || part == QLatin1String("."))
            return false;
#ifdef _WIN32
    // Only a drive at the start ("C:/..."): a colon elsewhere names a stream.
    if (path.indexOf(u':', 2) >= 0)
        return false;
#endif
    return true;
}

// The steps of a journal, or why it is not one of this program's.
std::optional<std::vector<Step>> parse(const QByteArray &bytes, QString *why)
{
    if (!bytes.startsWith(header) || !bytes.endsWith(trailer)) {
        *why = QStringLiteral("不完整或不是本程序的日志");
        return std::nullopt;
    }
    const QByteArray body = bytes.mid(header.size(), bytes.size() - header.size() - trailer.size());
    std::vector<Step> steps;
    if (!body.isEmpty() && !body.endsWith('\n')) {
        *why = QStringLiteral("不完整或不是本程序的日志");
        return std::nullopt;
    }
    for (const QByteArray &line : body.isEmpty() ? QList<QByteArray>() : body.chopped(1).split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() != 2) {
            *why = QStringLiteral("有一行不是本程序的格式");
            return std::nullopt;
        }
        const QString tag = QString::fromLatin1(fields[0]);
        const QByteArray decoded = QByteArray::fromPercentEncoding(fields[1]);
        const QString target = QString::fromUtf8(decoded);
        if (target.toUtf8() != decoded || !plainAbsolute(target)) {
            *why = QStringLiteral("路径不是本程序写的形式：%1").arg(QString::fromUtf8(fields[1]));
            return std::nullopt;
        }
        if (tag != QLatin1String("-") && !tagPattern().match(tag).hasMatch()) {
            *why = QStringLiteral("临时文件的名字不是本程序的：%1").arg(tag);
            return std::nullopt;
        }
        steps.push_back({tag == QLatin1String("-") ? QString() : temporaryName(target, tag), target});
    }
    if (steps.empty()) {
        *why = QStringLiteral("日志是空的");
        return std::nullopt;
    }
    return steps;
}

// The root among `roots` that `path` lies below; empty when none.
QString rootOf(const QString &path, const QStringList &roots)
{
    const Qt::CaseSensitivity cs =
#ifdef _WIN32
        Qt::CaseInsensitive;
#else
        Qt::CaseSensitive;
#endif
    for (const QString &root : roots) {
        if (root.isEmpty())
            continue;
        QString clean = QDir::cleanPath(QDir(root).absolutePath());
        if (!clean.endsWith(u'/'))
            clean += u'/';
        if (path.startsWith(clean, cs) && path.size() > clean.size())
            return clean;
    }
    return QString();
}

// Why a step may not be carried out on what is on disk now.
std::optional<QString> unsafe(const Step &s, const QString &root)
{
    // No folder below the root may lead elsewhere either.
    for (int at = s.target.indexOf(u'/', root.size()); at > 0; at = s.target.indexOf(u'/', at + 1))
        if (SysFile::isLink(s.target.left(at)))
            return QStringLiteral("%1 是一个链接").arg(QDir::toNativeSeparators(s.target.left(at)));
    for (const QString &path : {s.target, s.temporary}) {
        if (path.isEmpty())
            continue;
        if (SysFile::isLink(path))
            return QStringLiteral("%1 是一个链接").arg(QDir::toNativeSeparators(path));
        const SysFile::Kind kind = SysFile::probe(path);
        if (kind != SysFile::Kind::Regular && kind != SysFile::Kind::Missing)
            return QStringLiteral("%1 不是普通文件").arg(QDir::toNativeSeparators(path));
    }
    return std::nullopt;
}

Error writeFailure(const QString &journal, int code)
{
    return Error{Error::Kind::Write, journal,
                 QStringLiteral("无法写入日志 %1：%2").arg(QDir::toNativeSeparators(journal), SysFile::reason(code)),
                 code};
}

QString pendingName(const StorageFolders &folders)
{
    return QStringLiteral("%1/%2-%3.journal.tmp").arg(folders.journal()).arg(SysFile::currentProcess()).arg(counter++);
}

// Moves a journal that is not to be carried out where no start looks again.
QString setAside(const StorageFolders &folders, const QString &path, const QString &why)
{
    const QString rejected = folders.journal() + QStringLiteral("/rejected");
    const QString to = rejected + u'/' + QFileInfo(path).fileName();
    int code = 0;
    if (SysFile::makeFolders(rejected, &code) && SysFile::replace(path, to, &code))
        return QStringLiteral("日志 %1 没有执行（%2），已移到 %3")
            .arg(QDir::toNativeSeparators(path), why, QDir::toNativeSeparators(to));
    if (SysFile::remove(path, &code))
        return QStringLiteral("日志 %1 没有执行（%2），已删除").arg(QDir::toNativeSeparators(path), why);
    return QStringLiteral("日志 %1 没有执行（%2），也无法移开：%3")
        .arg(QDir::toNativeSeparators(path), why, SysFile::reason(code));
}
} // namespace

Result<Begun> begin(const StorageFolders &folders, const std::vector<Step> &steps)
{
    const QString dir = folders.journal();
    int code = 0;
    if (folders.data().isEmpty() || !SysFile::makeFolders(dir, &code)) {
        return Error{Error::Kind::Write, dir,
                     QStringLiteral("无法建立日志文件夹 %1：%2")
                         .arg(QDir::toNativeSeparators(dir),
                              folders.data().isEmpty() ? QStringLiteral("没有数据文件夹") : SysFile::reason(code)),
                     code};
    }
    const auto bytes = encode(steps);
    if (!bytes)
        return Error{Error::Kind::Other, dir, QStringLiteral("临时文件的名字不是本程序的")};
    const QString pending = pendingName(folders);
    const QString name = pending.chopped(4);
    // Locked before its first byte and under its final name only when whole:
    // a start that finds it either cannot take its lock or finds it complete.
    const SysFile::Handle handle = SysFile::createLocked(pending, *bytes, &code);
    if (handle == SysFile::noHandle)
        return writeFailure(pending, code);
    Begun begun{Held(name, handle), std::nullopt};
    if (!SysFile::replace(pending, name, &code)) {
        int ignored = 0;
        SysFile::remove(pending, &ignored);
        return writeFailure(name, code);
    }
    if (!SysFile::syncFolder(dir, &code)) {
        // Not known to be on the disk, so nothing may be undone while it is
        // there: a later start would carry it out over the undone files.
        const int syncCode = code;
        Error notSynced{Error::Kind::Unconfirmed, name,
                        QStringLiteral("无法确认日志 %1 已写入磁盘：%2")
                            .arg(QDir::toNativeSeparators(name), SysFile::reason(syncCode)),
                        syncCode};
        if (SysFile::remove(name, &code)) {
            notSynced.kind = Error::Kind::Write;
            return notSynced;
        }
        begun.unconfirmed = std::move(notSynced);
    }
    return begun;
}

Result<void> rewrite(const StorageFolders &folders, Held &journal, const std::vector<Step> &steps)
{
    const auto bytes = encode(steps);
    if (!bytes)
        return Error{Error::Kind::Other, journal.path(), QStringLiteral("临时文件的名字不是本程序的")};
    const QString pending = pendingName(folders);
    int code = 0;
    const SysFile::Handle handle = SysFile::createLocked(pending, *bytes, &code);
    if (handle == SysFile::noHandle)
        return writeFailure(pending, code);
    bool replaced = SysFile::replace(pending, journal.path(), &code);
#ifdef _WIN32
    if (!replaced) {
        // Where Windows will not rename over a file that is open, even one
        // shared for deleting: the old journal is let go a moment early.
        journal.swapHandle(SysFile::noHandle);
        replaced = SysFile::replace(pending, journal.path(), &code);
    }
#endif
    if (!replaced) {
        int ignored = 0;
        SysFile::remove(pending, &ignored);
        SysFile::close(handle);
        return writeFailure(journal.path(), code);
    }
    journal.swapHandle(handle);
    // Not flushed here: until the folder is, a crash finds either journal,
    // and either leaves the files whole.
    return {};
}

bool finish(Held journal)
{
    int code = 0;
    return SysFile::remove(journal.path(), &code);
}

QStringList recover(const StorageFolders &folders, const QStringList &roots, QStringList *problems)
{
    QStringList done;
    if (folders.data().isEmpty())
        return done;
    const QDir dir(folders.journal());
    static const QRegularExpression pattern(QStringLiteral("^\\d{1,10}-\\d{1,10}\\.journal(\\.tmp)?$"));
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        const QString path = dir.filePath(name);
        if (!pattern.match(name).hasMatch() || SysFile::isLink(path)) {
            if (problems)
                *problems << setAside(folders, path, QStringLiteral("不是本程序的日志"));
            continue;
        }
        bool busy = false;
        int code = 0;
        const SysFile::Handle handle = SysFile::openLocked(path, &busy, &code);
        if (handle == SysFile::noHandle)
            continue; // its writer is still at work, or it is gone already
        Held journal(path, handle);
        if (!SysFile::sameFile(handle, path))
            continue; // finished and removed while this looked
        if (name.endsWith(QLatin1String(".tmp"))) {
            // Its writer ended before the point of no return: every target is
            // as it was, and the new files are stale temporaries.
            finish(std::move(journal));
            continue;
        }
        QString why;
        std::optional<std::vector<Step>> steps;
        if (const auto bytes = SysFile::readHandle(handle, maxJournalSize, &code))
            steps = parse(*bytes, &why);
        else
            why = SysFile::readReason(code);
        if (!steps) {
            if (problems)
                *problems << setAside(folders, path, why);
            continue;
        }
        bool ours = true;
        for (const Step &s : *steps)
            ours = ours && !rootOf(s.target, roots).isEmpty();
        if (!ours)
            continue; // another game's or careers folder's: its own next start finishes it
        for (const Step &s : *steps) {
            if (const auto problem = unsafe(s, rootOf(s.target, roots))) {
                why = *problem;
                break;
            }
        }
        if (!why.isEmpty()) {
            if (problems)
                *problems << setAside(folders, path, why);
            continue;
        }
        bool complete = true;
        QSet<QString> touched;
        for (const Step &s : *steps) {
            if (s.temporary.isEmpty()) {
                complete = SysFile::remove(s.target, &code) && complete;
            } else if (SysFile::probe(s.temporary) == SysFile::Kind::Regular) {
                complete = SysFile::replace(s.temporary, s.target, &code) && complete;
            }
            touched.insert(QFileInfo(s.target).path());
            done << s.target;
        }
        for (const QString &f : touched)
            complete = SysFile::syncFolder(f, &code) && complete;
        // Kept for the next start when a step could not be done now.
        if (complete)
            finish(std::move(journal));
    }
    return done;
}

QString temporaryFor(const QString &target)
{
    return temporaryName(target, QStringLiteral("%1-%2").arg(SysFile::currentProcess()).arg(counter++));
}

void removeStaleTemporaries(const QStringList &folders)
{
    static const QRegularExpression pattern(QStringLiteral("^\\..+\\.saltmere-(\\d+)-\\d+$"));
    for (const QString &f : folders) {
        const QDir dir(f);
        // Filtered here, not by a name filter: QDir compiles one into a
        // regular expression at every listing, which made this scan of a
        // dozen folders cost more at start than all the files it read.
        for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden, QDir::Unsorted)) {
            if (!name.startsWith(u'.') || !name.contains(QLatin1String(".saltmere-")))
                continue;
            int code = 0;
            const auto m = pattern.match(name);
            const qint64 pid = m.hasMatch() ? m.captured(1).toLongLong() : -1;
            // This process's own are in use: it has not started a save yet
            // when it looks, but another thread of it could have.
            if (pid > 0 && pid != SysFile::currentProcess() && !SysFile::processRunning(pid))
                SysFile::remove(dir.filePath(name), &code);
        }
    }
}

} // namespace Journal
