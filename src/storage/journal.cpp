#include "journal.h"

#include "sysfile.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>

#include <atomic>

namespace Journal {

namespace {
QString &configuredFolder()
{
    static QString folder;
    return folder;
}

std::atomic<int> counter{0};

const QByteArray header = "saltmere-journal 1\n";
const QByteArray trailer = "end\n";

// A process number in a name this program gave: "<pid>-<n>".
qint64 ownerOf(const QString &name, const QRegularExpression &pattern)
{
    const auto m = pattern.match(name);
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}

bool abandoned(qint64 pid) { return pid > 0 && (pid == SysFile::currentProcess() || !SysFile::processRunning(pid)); }

// The steps of a journal; nothing when it is not complete.
std::optional<std::vector<Step>> parse(const QByteArray &bytes, std::vector<Step> *partial)
{
    std::vector<Step> steps;
    if (!bytes.startsWith(header))
        return std::nullopt;
    const QList<QByteArray> lines = bytes.mid(header.size()).split('\n');
    for (const QByteArray &line : lines) {
        if (line + '\n' == trailer)
            return steps;
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() != 2)
            break;
        steps.push_back({QString::fromUtf8(QByteArray::fromPercentEncoding(fields[0])),
                         QString::fromUtf8(QByteArray::fromPercentEncoding(fields[1]))});
        if (partial)
            partial->push_back(steps.back());
    }
    return std::nullopt;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.read(1 << 20) : QByteArray();
}
} // namespace

QString dataFolder()
{
    const QString given = qEnvironmentVariable("SALTMERE_DATA_DIR");
    if (!given.isEmpty())
        return QDir(given).absolutePath();
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Saltmere/saltmere-edit");
}

QString folder()
{
    if (!configuredFolder().isEmpty())
        return configuredFolder();
    return dataFolder() + QStringLiteral("/journal");
}

void setFolder(const QString &f) { configuredFolder() = f; }

std::optional<QString> begin(const std::vector<Step> &steps, QString *why)
{
    const QString dir = folder();
    if (!QDir().mkpath(dir)) {
        *why = QStringLiteral("无法建立日志文件夹 %1").arg(QDir::toNativeSeparators(dir));
        return std::nullopt;
    }
    QByteArray bytes = header;
    for (const Step &s : steps)
        bytes += s.from.toUtf8().toPercentEncoding() + '\t' + s.target.toUtf8().toPercentEncoding() + '\n';
    bytes += trailer;
    const QString name = QStringLiteral("%1/%2-%3.journal").arg(dir).arg(SysFile::currentProcess()).arg(counter++);
    const QString pending = name + QStringLiteral(".tmp");
    int code = 0;
    SysFile::remove(pending, &code);
    if (!SysFile::writeNew(pending, bytes, QString(), &code) || !SysFile::replace(pending, name, &code) ||
        !SysFile::syncFolder(dir, &code)) {
        SysFile::remove(pending, &code);
        *why = QStringLiteral("无法写入日志 %1：%2").arg(QDir::toNativeSeparators(name), SysFile::reason(code));
        return std::nullopt;
    }
    return name;
}

void finish(const QString &journal)
{
    int code = 0;
    SysFile::remove(journal, &code);
}

QStringList recover()
{
    QStringList done;
    const QDir dir(folder());
    static const QRegularExpression pattern(QStringLiteral("^(\\d+)-\\d+\\.journal(\\.tmp)?$"));
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
        if (!abandoned(ownerOf(name, pattern)))
            continue;
        const QString path = dir.filePath(name);
        std::vector<Step> partial;
        const auto steps = name.endsWith(QLatin1String(".tmp")) ? std::nullopt : parse(readAll(path), &partial);
        int code = 0;
        if (!steps) {
            // Before the point of no return: the targets are as they were.
            for (const Step &s : partial)
                if (!s.from.isEmpty())
                    SysFile::remove(s.from, &code);
            SysFile::remove(path, &code);
            continue;
        }
        bool complete = true;
        QSet<QString> folders;
        for (const Step &s : *steps) {
            if (s.from.isEmpty()) {
                complete = SysFile::remove(s.target, &code) && complete;
            } else if (SysFile::probe(s.from) == SysFile::Kind::Regular) {
                complete = SysFile::replace(s.from, s.target, &code) && complete;
            }
            folders.insert(QFileInfo(s.target).path());
            done << s.target;
        }
        for (const QString &f : folders)
            complete = SysFile::syncFolder(f, &code) && complete;
        // Kept for the next start when a step could not be done now.
        if (complete)
            SysFile::remove(path, &code);
    }
    return done;
}

QString temporaryFor(const QString &target)
{
    const QFileInfo info(target);
    return QStringLiteral("%1/.%2.saltmere-%3-%4")
        .arg(info.path(), info.fileName())
        .arg(SysFile::currentProcess())
        .arg(counter++);
}

void removeStaleTemporaries(const QStringList &folders)
{
    static const QRegularExpression pattern(QStringLiteral("^\\..+\\.saltmere-(\\d+)-\\d+$"));
    for (const QString &f : folders) {
        const QDir dir(f);
        for (const QString &name : dir.entryList({QStringLiteral(".*.saltmere-*")}, QDir::Files | QDir::Hidden)) {
            int code = 0;
            const qint64 pid = ownerOf(name, pattern);
            // This process's own are in use: it has not started a save yet
            // when it looks, but another thread of it could have.
            if (pid > 0 && pid != SysFile::currentProcess() && !SysFile::processRunning(pid))
                SysFile::remove(dir.filePath(name), &code);
        }
    }
}

} // namespace Journal
