#pragma once

// A stand-in for the running game: a program copied into the game folder
// and started from there, which waits until it is ended.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QThread>

#ifdef _WIN32
#include <windows.h>
#endif

namespace FakeGame {

#ifndef _WIN32
// Once a started process runs `program` (a name, or a path ending in it): a
// process is a copy of the one that started it until its exec is done, and
// its new command line shows a moment after its new program.
inline bool runs(const QProcess &process, const QString &program)
{
    const QString proc = QStringLiteral("/proc/%1/").arg(process.processId());
    const QString ending = program.startsWith(u'/') ? program : u'/' + program;
    for (int i = 0; i < 500; ++i) {
        QFile commandLine(proc + QStringLiteral("cmdline"));
        if (QFileInfo(proc + QStringLiteral("exe")).symLinkTarget().endsWith(ending) &&
            commandLine.open(QIODevice::ReadOnly) && !commandLine.readAll().isEmpty())
            return true;
        QThread::msleep(10);
    }
    return false;
}
#endif

// A program that waits about a minute, its copy named `name` in `folder`,
// started; false when it could not be.
inline bool start(QProcess &process, const QString &folder, const QString &name, const QString &workingDir = QString())
{
#ifdef _WIN32
    // A system program that waits: ping, a minute of echoes to this machine.
    const QString waiter = QStandardPaths::findExecutable(QStringLiteral("ping"));
    const QStringList arguments{QStringLiteral("-n"), QStringLiteral("60"), QStringLiteral("127.0.0.1")};
#else
    const QString waiter = QStandardPaths::findExecutable(QStringLiteral("sleep"));
    const QStringList arguments{QStringLiteral("60")};
#endif
    const QString copy = QDir(folder).filePath(name);
    if (waiter.isEmpty() || !QDir().mkpath(folder) || (!QFile::exists(copy) && !QFile::copy(waiter, copy)))
        return false;
    QFile::setPermissions(copy, QFile::permissions(copy) | QFile::ExeOwner);
    process.setProgram(copy);
    process.setArguments(arguments);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
#ifdef _WIN32
    // No console of its own: Wine's console host for one can outlive the
    // program, holding the test's output open, and ctest then waits on the
    // test until its time runs out.
    process.setCreateProcessArgumentsModifier(
        [](QProcess::CreateProcessArguments *a) { a->flags |= DETACHED_PROCESS; });
#endif
    if (!workingDir.isEmpty())
        process.setWorkingDirectory(workingDir);
    process.start();
#ifdef _WIN32
    return process.waitForStarted();
#else
    return process.waitForStarted() && runs(process, QFileInfo(copy).canonicalFilePath());
#endif
}

inline void stop(QProcess &process)
{
    process.kill();
    process.waitForFinished();
}

} // namespace FakeGame
