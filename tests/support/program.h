#pragma once

// The program as the command tests start it: in the game folder, with its
// backups, journals and locks in the test's own data folder, and, given a
// fault for the storage test hook (support/faulthook.h), its build with the
// hook. Needs SALTMERE_EDIT, and SALTMERE_EDIT_FAULTY for a fault
// (tests/CMakeLists.txt).

#include "support/fixtures.h"

#include <QProcess>

namespace Fixtures {
#ifdef SALTMERE_EDIT
// The ini command, in `dir`.
inline Run runIni(const QString &dir, const QStringList &args)
{
    QProcess p;
    p.setWorkingDirectory(dir);
    p.start(QStringLiteral(SALTMERE_EDIT), QStringList{"ini"} + args);
    return finish(p);
}

// The number of a process that has ended (the program asked its version),
// which no process has now; 0 when it did not end.
inline qint64 goneProcess()
{
    QProcess gone;
    gone.start(QStringLiteral(SALTMERE_EDIT), {QStringLiteral("--version")});
    const qint64 pid = gone.processId();
    return finishes(gone) ? pid : 0;
}

#endif

#ifdef SALTMERE_EDIT_FAULTY
inline void startEdit(QProcess &p, const QStringList &args, const QString &fault, const QString &dataDir,
                      const QString &workingDir)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!fault.isEmpty())
        env.insert("SALTMERE_TEST_FAULT", fault);
    env.insert("SALTMERE_DATA_DIR", dataDir);
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(workingDir);
    p.start(fault.isEmpty() ? QStringLiteral(SALTMERE_EDIT) : QStringLiteral(SALTMERE_EDIT_FAULTY), args);
}

inline Run runEdit(const QStringList &args, const QString &fault, const QString &dataDir, const QString &workingDir)
{
    QProcess p;
    startEdit(p, args, fault, dataDir, workingDir);
    return finish(p);
}
#endif
// The file calls at which a fault is injected, of `calls` counted: every
// one in the plain Linux build; under Wine, where a start takes a large part
// of a second, and under the sanitizers, many times its plain time, every few
// calls and the last one (a change's final step, the journal's removal).
inline QList<int> faultCalls(int calls)
{
#if defined(_WIN32) || defined(SALTMERE_SANITIZED)
    const int stride = qMax(1, calls / 12);
#else
    const int stride = 1;
#endif
    QList<int> out;
    for (int n = 1; n <= calls; n += stride)
        out << n;
    if (!out.isEmpty() && out.last() != calls)
        out << calls;
    return out;
}
} // namespace Fixtures
