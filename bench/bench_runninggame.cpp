// The look for a running game that the window makes at start and before each
// career change, and each career command makes: every process on the machine
// is looked at when no game runs, the case measured here.
#include "demo/demodata.h"
#include "host/runninggame.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {
void BM_RunningGameLookup(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString game = dir.filePath(QStringLiteral("game"));
    if (!DemoData::writeGameFolder(game, dir.filePath(QStringLiteral("careers"))).isEmpty())
        std::abort();
    for (auto _ : state) {
        const auto found = RunningGame::find(game);
        benchmark::DoNotOptimize(found);
    }
#ifdef __linux__
    state.counters["processes"] = double(QDir(QStringLiteral("/proc")).entryList({QStringLiteral("[1-9]*")}, QDir::Dirs).size());
#endif
}
} // namespace

BENCHMARK(BM_RunningGameLookup)->Unit(benchmark::kMicrosecond);
