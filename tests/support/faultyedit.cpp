// The editor's script commands with the storage test hook installed from
// SALTMERE_TEST_FAULT (see faulthook.h), for tests of what a crash or a
// failed file call at any point leaves behind. With "count", the number of
// file calls the run made goes to stderr as "file calls: N".
#include "host/arguments.h"
#include "cli/commandline.h"
#include "support/faulthook.h"

#include <cstdio>

int main(int argc, char **argv)
{
    // As Unicode: a rule names paths with Chinese folders, which Windows's
    // 8-bit environment (qgetenv) would turn into question marks.
    const QByteArray fault = qEnvironmentVariable("SALTMERE_TEST_FAULT").toUtf8();
    if (!FaultHook::install(fault)) {
        std::fprintf(stderr, "saltmere-edit-faulty: SALTMERE_TEST_FAULT not understood: %s\n", fault.constData());
        return 2;
    }
    const QStringList arguments = commandLineArguments(argc, argv);
    if (!CommandLine::isCommand(arguments)) {
        std::fputs("usage: saltmere-edit-faulty COMMAND ... (the editor's script commands)\n", stderr);
        return 2;
    }
    const int status = CommandLine::run(arguments).status;
    if (FaultHook::state().mode == FaultHook::Mode::Count)
        std::fprintf(stderr, "file calls: %ld\n", FaultHook::state().calls);
    return status;
}
