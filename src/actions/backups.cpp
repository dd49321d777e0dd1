#include "backups.h"

#include "actions/gameedit.h"
#include "storage/journal.h"
#include "storage/sysfile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {
const QString manifestName = QStringLiteral("files.txt");
const QString timeFormat = QStringLiteral("yyyy-MM-dd HH-mm-ss");

QByteArray line(const BackupStore::Entry &e)
{
    return e.area.toUtf8() + '\t' + e.relative.toUtf8().toPercentEncoding() + '\t' + (e.existed ? "1" : "0") + '\t' +
           QByteArray::number(e.modified.isValid() ? e.modified.toMSecsSinceEpoch() : 0) + '\t' +
           QByteArray::number(e.size) + '\n';
}

// A path below `base`, with "/" separators; nothing when it is not below it.
std::optional<QString> below(const QString &base, const QString &path)
{
    if (base.isEmpty())
        return std::nullopt;
    const QString b = QDir::cleanPath(QDir::fromNativeSeparators(base));
    const QString p = QDir::cleanPath(QDir::fromNativeSeparators(path));
    if (!p.startsWith(b + u'/', Qt::CaseInsensitive))
        return std::nullopt;
    return p.mid(b.size() + 1);
}
} // namespace

BackupStore::BackupStore(const QString &gameDir, const QString &careersFolder, const QString &root,
                         const QDateTime &start)
    : m_gameDir(QDir(gameDir).absolutePath()), m_careersFolder(careersFolder), m_start(start)
{
    // Apart for each game folder: its name, and a digest of its whole path.
    const QByteArray digest =
        QCryptographicHash::hash(QDir::cleanPath(m_gameDir).toUtf8(), QCryptographicHash::Sha1).toHex().left(8);
    QString name = QFileInfo(m_gameDir).fileName();
    name.replace(QRegularExpression(QStringLiteral("[^\\w.-]")), QStringLiteral("_"));
    m_folder = root + u'/' + name + u'-' + QString::fromLatin1(digest);
}

std::optional<std::pair<QString, QString>> BackupStore::place(const QString &path) const
{
    if (auto r = below(m_gameDir, path))
        return std::make_pair(QStringLiteral("game"), *r);
    if (auto r = below(m_careersFolder, path))
        return std::make_pair(QStringLiteral("careers"), *r);
    return std::nullopt;
}

void BackupStore::startNewRun(const QDateTime &start)
{
    m_start = start;
    m_runFolder.clear();
    m_entries.clear();
    m_kept.clear();
}

std::optional<FileError> BackupStore::prepareRun()
{
    if (!m_runFolder.isEmpty())
        return std::nullopt;
    QString folder = m_folder + u'/' + m_start.toString(timeFormat);
    // Two runs in one second do not share a folder.
    for (int n = 2; QFileInfo::exists(folder); ++n)
        folder = m_folder + u'/' + m_start.toString(timeFormat) + QStringLiteral(" (%1)").arg(n);
    if (!QDir().mkpath(folder))
        return FileError{folder, QStringLiteral("无法建立备份文件夹")};
    m_runFolder = folder;
    prune();
    return std::nullopt;
}

void BackupStore::prune()
{
    // This run is the newest; it makes its first backup now.
    qsizetype others = 0;
    for (const Run &run : runs())
        if (run.folder != m_runFolder && ++others >= keepRuns)
            QDir(run.folder).removeRecursively();
}

std::optional<FileError> BackupStore::keepCurrent(const QString &path)
{
    if (m_kept.contains(path) || !place(path))
        return std::nullopt;
    if (SysFile::probe(path) == SysFile::Kind::Missing)
        return keep(path, std::nullopt);
    QString why;
    const auto bytes = readWholeFile(path, qint64(1) << 31, &why);
    if (!bytes)
        return FileError{path, why};
    return keep(path, bytes);
}

std::optional<FileError> BackupStore::keep(const QString &path, const std::optional<QByteArray> &before)
{
    if (m_kept.contains(path))
        return std::nullopt;
    const auto where = place(path);
    if (!where)
        return std::nullopt;
    if (auto error = prepareRun())
        return error;
    Entry e;
    e.area = where->first;
    e.relative = where->second;
    e.existed = before.has_value();
    e.original = path;
    if (before) {
        e.size = before->size();
        e.modified = QFileInfo(path).lastModified();
        e.copy = m_runFolder + u'/' + e.area + u'/' + e.relative;
        if (!QDir().mkpath(QFileInfo(e.copy).path()))
            return FileError{e.copy, QStringLiteral("无法建立备份文件夹")};
        if (auto why = saveFileAtomically(e.copy, *before))
            return FileError{e.copy, *why};
    }
    QByteArray manifest;
    for (const Entry &k : m_entries)
        manifest += line(k);
    manifest += line(e);
    if (auto why = saveFileAtomically(m_runFolder + u'/' + manifestName, manifest))
        return FileError{m_runFolder + u'/' + manifestName, *why};
    m_entries << e;
    m_kept.insert(path);
    return std::nullopt;
}

QList<BackupStore::Run> BackupStore::runs() const
{
    QList<Run> out;
    const QDir dir(m_folder);
    const QStringList names = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::Reversed);
    for (const QString &name : names)
        if (auto r = run(name); r && !r->files.isEmpty())
            out << *r;
    return out;
}

std::optional<BackupStore::Run> BackupStore::run(const QString &name) const
{
    Run r;
    r.name = name;
    r.folder = m_folder + u'/' + name;
    r.time = QDateTime::fromString(name.left(timeFormat.size()), timeFormat);
    QFile manifest(r.folder + u'/' + manifestName);
    if (name.contains(u'/') || name.startsWith(u'.') || !r.time.isValid() || !manifest.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QList<QByteArray> lines = manifest.readAll().split('\n');
    for (const QByteArray &l : lines) {
        const QList<QByteArray> f = l.split('\t');
        if (f.size() != 5)
            continue;
        Entry e;
        e.area = QString::fromUtf8(f[0]);
        e.relative = QString::fromUtf8(QByteArray::fromPercentEncoding(f[1]));
        // Only below the two folders, never elsewhere: a manifest is a file
        // on disk like any other.
        if ((e.area != QLatin1String("game") && e.area != QLatin1String("careers")) || e.relative.isEmpty() ||
            QDir::cleanPath(e.relative) != e.relative || e.relative.startsWith(QLatin1String("..")) ||
            QDir::isAbsolutePath(e.relative))
            continue;
        const QString &base = e.area == QLatin1String("game") ? m_gameDir : m_careersFolder;
        if (base.isEmpty())
            continue;
        e.original = QDir::cleanPath(QDir::fromNativeSeparators(base)) + u'/' + e.relative;
        e.existed = f[2] == "1";
        const qint64 ms = f[3].toLongLong();
        if (ms)
            e.modified = QDateTime::fromMSecsSinceEpoch(ms);
        e.size = f[4].toLongLong();
        if (e.existed)
            e.copy = r.folder + u'/' + e.area + u'/' + e.relative;
        r.files << e;
    }
    return r;
}

namespace Backups {
bool restore(GameEdit &edit, BackupStore &store, const QList<BackupStore::Entry> &files)
{
    std::vector<std::pair<QString, std::optional<QByteArray>>> changes;
    for (const BackupStore::Entry &e : files) {
        if (!e.existed) {
            changes.emplace_back(e.original, std::nullopt);
            continue;
        }
        QString why;
        const auto bytes = readWholeFile(e.copy, qint64(1) << 31, &why);
        if (bytes && bytes->size() != e.size)
            why = QStringLiteral("备份文件不完整：应有 %1 字节，只有 %2 字节").arg(e.size).arg(bytes->size());
        if (!bytes || bytes->size() != e.size) {
            edit.fail({Failure::Kind::Read, FileError{e.copy, why}});
            return false;
        }
        // A folder that is gone is not made up, as for any other write.
        changes.emplace_back(e.original, *bytes);
    }
    store.startNewRun();
    return edit.replaceFiles(changes);
}
} // namespace Backups
