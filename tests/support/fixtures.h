#pragma once

#include "profile/codepage.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QMap>
#include <QProcess>
#include <QFile>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Tests never touch the user's real configuration or data, also when run
// outside ctest (which gives each its own home).
inline const bool testPaths = [] {
    QStandardPaths::setTestModeEnabled(true);
    return true;
}();

// Small files for tests, written the way the game writes them.
namespace Fixtures {

inline QByteArray gbk(const QString &text) { return *CodePage::byName(QStringLiteral("GBK"))->encode(text); }

// Lines joined with CRLF and a final CRLF, encoded as GBK.
inline QByteArray cfg(const QStringList &lines)
{
    return gbk(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every file below a folder, hidden ones too, by its path relative to it.
inline QMap<QString, QByteArray> snapshot(const QString &dir)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(dir).relativeFilePath(path), readFile(path));
    }
    return files;
}

// Renames a file to a name that may differ only in case: through another
// name, since Wine takes a change of case alone for no change.
inline bool rename(const QString &from, const QString &to)
{
    return QFile::rename(from, to + QStringLiteral(".renaming")) &&
           QFile::rename(to + QStringLiteral(".renaming"), to);
}

// Whether a started command ends within a minute; after that it counts as
// hung. Generous, since under Wine on a busy machine a start alone can take
// seconds; and asked again until then, since under Wine waitForFinished()
// was seen to give up early with the command still running.
inline bool finishes(QProcess &p)
{
    const QDeadlineTimer deadline(60000);
    while (p.state() != QProcess::NotRunning && !deadline.hasExpired())
        p.waitForFinished(int(qBound(qint64(1), deadline.remainingTime(), qint64(1000))));
    return p.state() == QProcess::NotRunning;
}

#ifdef SALTMERE_EDIT
// The number of a process that has ended: a dead writer's, for the
// temporary files it left.
inline bool endedProcess(qint64 *pid)
{
    QProcess gone;
    gone.start(QStringLiteral(SALTMERE_EDIT), {"--version"});
    *pid = gone.processId();
    return finishes(gone);
}
#endif

// A small base configuration: fatigue keys (SpecificFactor60 only when
// given) and one boat's torpedo section.
inline QByteArray smallCfg(const QString &specificFactor60)
{
    QStringList lines = {"[FATIGUE_COEF]", "RegularFactor00=0.001", "BadWeather0=0.02"};
    if (!specificFactor60.isNull())
        lines << "SpecificFactor60=" + specificFactor60;
    lines << "[SUBMARINE_AMMO3]" << "Year0=1939" << "ForeTubes=3" << "ForeResIntern=5" << "ForeResExtern=2";
    return cfg(lines);
}

// What a command did: its exit status (-1 when it hung or crashed) and what
// it printed.
struct Run {
    int code = -1;
    QByteArray out, err;
};

// Waits for a started command (see finishes()); one that hangs is killed.
inline Run finish(QProcess &p)
{
    Run r;
    if (!finishes(p)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

} // namespace Fixtures
