// What one click costs against the floor of reading a file once and
// replacing it once. Each measured click is the editor's own action and
// changes the file, as a real click does: the file is put back, untimed,
// before each one, so no save is skipped.

#include "actions/told.h"
#include "actions/basecfg.h"
#include "actions/career.h"
#include "actions/gameedit.h"
#include "actions/changefile.h"
#include "actions/changelist.h"
#include "actions/gamefiles.h"
#include "actions/gamesession.h"
#include "actions/history.h"
#include "demo/demodata.h"
#include "history/backupstore.h"
#include "profile/codepage.h"
#include "profile/profiledocument.h"
#include "replace/blockcopy.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// A game folder and a careers folder with one file each where the actions
// look for it.
struct Fixture {
    QTemporaryDir dir;
    QString path;
    QByteArray bytes;
    Fixture(const QString &file, const QByteArray &content) : path(dir.filePath(file)), bytes(content)
    {
        QDir().mkpath(QFileInfo(path).path());
        reset();
    }
    // Puts the file back as the game would save it: a new file renamed over
    // the old one (a rewrite in place would make the file system flush it at
    // close, inside the measured click).
    void reset() const
    {
        const QString fresh = path + QStringLiteral(".fresh");
        QFile f(fresh);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            std::abort();
        f.close();
        QFile::remove(path);
        if (!QFile::rename(fresh, path))
            std::abort();
    }
};

const CodePage &gbk()
{
    static const CodePage cp = *CodePage::byName(QStringLiteral("GBK"));
    return cp;
}

// The processor time of the timed part of each iteration, in user space and
// in the kernel (the untimed reset left out): what a click costs beyond the
// floor shows in one or the other.
class CpuTime {
public:
    void start() { m_user -= now(&rusage::ru_utime), m_system -= now(&rusage::ru_stime); }
    void stop() { m_user += now(&rusage::ru_utime), m_system += now(&rusage::ru_stime); }
    void report(benchmark::State &state) const
    {
        state.counters["user_us"] = benchmark::Counter(m_user, benchmark::Counter::kAvgIterations);
        state.counters["sys_us"] = benchmark::Counter(m_system, benchmark::Counter::kAvgIterations);
    }

private:
    static double now(timeval rusage::*field)
    {
        struct rusage usage;
        getrusage(RUSAGE_SELF, &usage);
        return double((usage.*field).tv_sec) * 1e6 + double((usage.*field).tv_usec);
    }
    double m_user = 0, m_system = 0;
};

// The floor: the file read once and replaced once, after the same untimed
// reset as a click's, so that both leave the file system the same work.
void floor(benchmark::State &state, const QByteArray &bytes)
{
    Fixture fx(QStringLiteral("file.cfg"), bytes);
    CpuTime cpu;
    for (auto _ : state) {
        state.PauseTiming();
        fx.reset();
        cpu.start();
        state.ResumeTiming();
        QFile in(fx.path);
        if (!in.open(QIODevice::ReadOnly))
            state.SkipWithError("read failed");
        const QByteArray content = in.readAll();
        in.close();
        if (saveFileAtomically(fx.path, content).failed())
            state.SkipWithError("save failed");
        cpu.stop();
    }
    cpu.report(state);
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}

// Minor page faults of this process so far: fresh memory on every click
// shows here.
long pageFaults()
{
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

template <typename Action>
void click(benchmark::State &state, const Fixture &fx, Action action)
{
    // Opened once, as the window opens its game: each click holds the
    // game's and the careers' locks. Without the history, which has
    // benchmarks of its own (BM_ClickWithHistory).
    GameSession session(GamePlace{fx.dir.path(), fx.dir.filePath("careers"), {},
                                  StorageFolders(QDir::tempPath() + "/saltmere-bench-data")},
                        gbk(), QStringLiteral("saltmere-bench"));
    GameEdit &edit = session.edit();
    edit.setBackups(nullptr);
    const long faults = pageFaults();
    CpuTime cpu;
    for (auto _ : state) {
        state.PauseTiming();
        fx.reset();
        cpu.start();
        state.ResumeTiming();
        if (action(edit).failed() || edit.end().failed())
            state.SkipWithError("the action failed");
        cpu.stop();
    }
    cpu.report(state);
    state.counters["faults"] = benchmark::Counter(double(pageFaults() - faults), benchmark::Counter::kAvgIterations);
}

void BM_Floor(benchmark::State &state) { floor(state, DemoData::basicCfg()); }

void BM_FatigueSwitchOff(benchmark::State &state)
{
    Fixture fx(QString(GameFiles::basicCfg).mid(2), DemoData::basicCfg());
    click(state, fx, [](GameEdit &edit) { return FatigueSwitch::switchOff(edit); });
}

void BM_CrewFloor(benchmark::State &state) { floor(state, DemoData::crewCfg(1000)); }

void BM_CrewInvincible(benchmark::State &state)
{
    const QString career = QStringLiteral("careers/Career");
    Fixture fx(GameFiles::Career::crewFile(career, 0, GameFiles::Career::Mode::AfterPatrol, GameFiles::Career::crewExtension), DemoData::crewCfg(1000));
    // The crew as it was is kept at the first press; this is a later one.
    QFile::copy(fx.path, fx.dir.filePath(GameFiles::Career::crewFile(career, 0, GameFiles::Career::Mode::AfterPatrol, GameFiles::Career::crewBackupExtension)));
    const QString folder = fx.dir.filePath(career);
    click(state, fx, [&](GameEdit &edit) { return Crew::makeInvincible(edit, folder, 0, Crew::Mode::AfterPatrol); });
}

// A pack of the size of the largest armour pack, and its largest block.
constexpr qint32 packSize = 82979, blockOffset = 69192, blockLastByte = 13786;

// Copying that many bytes into a new file and renaming it over the target.
void BM_BlockFloor(benchmark::State &state)
{
    Fixture fx(QStringLiteral("UboatD.dat"), DemoData::placeholder(QStringLiteral("pack"), packSize));
    const QString target = fx.dir.filePath(QStringLiteral("target.zon"));
    for (auto _ : state) {
        QFile in(fx.path);
        if (!in.open(QIODevice::ReadOnly) || !in.seek(blockOffset))
            state.SkipWithError("read failed");
        const QByteArray block = in.read(blockLastByte + 1);
        QSaveFile out(target);
        if (!out.open(QIODevice::WriteOnly) || out.write(block) != block.size() || !out.commit())
            state.SkipWithError("write failed");
    }
}

void BM_BlockReplace(benchmark::State &state)
{
    Fixture fx(QStringLiteral("UboatD.dat"), DemoData::placeholder(QStringLiteral("pack"), packSize));
    const QString target = fx.dir.filePath(QStringLiteral("target.zon"));
    for (auto _ : state)
        if (CopyFileBlock(PackBlock{blockOffset, blockLastByte, "target.zon"}, fx.path, target).failed())
            state.SkipWithError("copy failed");
}

// A run that kept a 100 KB basic.cfg and 20 career files, each changed
// since in some of its keys, as the backup tab shows it.
struct ChangedRun {
    QTemporaryDir dir;
    QString game = dir.filePath(QStringLiteral("game")), careers = dir.filePath(QStringLiteral("careers"));
    QList<std::pair<QString, QByteArray>> files; // path, bytes kept by the run
    std::optional<BackupStore> store;
    QString name;

    // A profile file of about `size` bytes; `changed`: every tenth value is another.
    static QByteArray profile(const QByteArray &head, qsizetype size, bool changed)
    {
        QByteArray out = head;
        for (int n = 0; out.size() < size; ++n) {
            out += "[BENCH_" + QByteArray::number(n / 20) + "]\r\n";
            for (int k = 0; k < 20; ++k, ++n)
                out += "Key" + QByteArray::number(k) + '=' +
                       QByteArray::number(changed && n % 10 == 0 ? n + 1 : n) + "\r\n";
        }
        return out;
    }

    ChangedRun()
    {
        files << std::make_pair(game + QStringLiteral("/data/Cfg/basic.cfg"),
                                profile(DemoData::basicCfg(), 100 * 1024, false));
        for (int i = 0; i < 20; ++i)
            files << std::make_pair(careers + QStringLiteral("/Career%1/Patrols_0.cfg").arg(i),
                                    profile(DemoData::crewCfg(20), 8 * 1024, false));
        store.emplace(game, careers + u'/', dir.filePath(QStringLiteral("backups")),
                      QDateTime::currentDateTime().addSecs(-60));
        for (const auto &[path, bytes] : files) {
            QDir().mkpath(QFileInfo(path).path());
            if (store->keep(path, bytes).failed())
                std::abort();
            QByteArray head = bytes.left(bytes.indexOf("[BENCH_"));
            QFile out(path);
            if (!out.open(QIODevice::WriteOnly) || out.write(profile(head, bytes.size(), true)) < 0)
                std::abort();
        }
        store->changeSucceeded();
        const QList<BackupStore::Run> runs = store->runs();
        if (runs.size() != 1)
            std::abort();
        name = runs[0].name;
    }
};

// The floor: every file and its kept version read and parsed once.
void BM_ChangeListFloor(benchmark::State &state)
{
    ChangedRun fx;
    const BackupStore::Run run = *fx.store->run(fx.name);
    size_t entries = 0;
    for (auto _ : state) {
        for (const BackupStore::Entry &e : run.files) {
            const auto kept = fx.store->keptBytes(e, BackupStore::Side::Before);
            const auto now = readWholeFile(e.original, qint64(1) << 31);
            if (!kept || !*kept || !now) {
                state.SkipWithError("read failed");
                continue;
            }
            entries += ProfileDocument::parse(**kept, gbk()).entries().size();
            entries += ProfileDocument::parse(*now, gbk()).entries().size();
        }
    }
    benchmark::DoNotOptimize(entries);
}

// Choosing the run in the tab: its list read, every file compared.
void BM_ChangeList(benchmark::State &state)
{
    ChangedRun fx;
    qsizetype changes = 0;
    for (auto _ : state) {
        const auto run = fx.store->run(fx.name);
        if (!run)
            state.SkipWithError("no run");
        else
            for (const ChangeList::FileChanges &f : ChangeList::forRun(*fx.store, *run, fx.game, gbk()))
                changes += f.changes.size() + (f.error ? 1000000 : 0);
    }
    state.counters["changes"] = benchmark::Counter(double(changes), benchmark::Counter::kAvgIterations);
}

// A friend's change file of 1,500 keys applied to a 100 KB basic.cfg that
// holds every recorded old value: read, checked, planned, written as one
// change. Its floor is BM_ApplyFloor: the same file read and saved once.
QByteArray basicCfg100k() { return ChangedRun::profile(DemoData::basicCfg(), 100 * 1024, false); }

void BM_ApplyFloor(benchmark::State &state) { floor(state, basicCfg100k()); }

void BM_ApplyChanges(benchmark::State &state)
{
    const QByteArray bytes = basicCfg100k();
    Fixture fx(QString(GameFiles::basicCfg).mid(2), bytes);
    ChangeFile::Changes changes;
    for (const ProfileDocument::Entry &e : ProfileDocument::parse(bytes, gbk()).entries()) {
        if (!e.section.startsWith(QLatin1String("BENCH_")))
            continue;
        changes.keys.append({BackupArea::Game, QStringLiteral("data/Cfg/basic.cfg"), e.section, e.key, e.value,
                             e.value + QStringLiteral("1"), 0});
        if (changes.keys.size() == 1500)
            break;
    }
    if (changes.keys.size() != 1500)
        std::abort();
    const QByteArray text = ChangeFile::write(changes);
    qsizetype written = 0;
    click(state, fx, [&](GameEdit &edit) -> Result<void> {
        const ChangeFile::Read read = ChangeFile::read(text, gbk());
        if (!read.changes)
            return Error{Error::Kind::Other, QString(), refusalText(read.refusal)};
        const ChangeFile::Plan plan = ChangeFile::plan(edit, *read.changes, QString());
        written += plan.count(ChangeFile::Item::State::Write);
        return ChangeFile::apply(edit, plan, {}, QString(), QStringLiteral("bench.txt"));
    });
    state.counters["keys"] = benchmark::Counter(double(written), benchmark::Counter::kAvgIterations);
}

} // namespace

// The history: a click with its entry, an undo of a basic.cfg entry, the
// store after 500 clicks on a 100 KB basic.cfg, the list of 1,000 entries.
struct History100K {
    QByteArray cfg = ChangedRun::profile(DemoData::basicCfg(), 100 * 1024, false);
    Fixture fx{QString(GameFiles::basicCfg).mid(2), cfg};
    GameSession session{GamePlace{fx.dir.path(), QString(), {}, StorageFolders(fx.dir.filePath(QStringLiteral("data")))},
                        gbk(), QStringLiteral("saltmere-bench")};
    GameEdit &edit = session.edit();
    BackupStore &store = session.backups();

    // One click that changes one value of basic.cfg, another each time, as
    // the window makes it.
    bool click(int n)
    {
        const Result<void> done = edit.set(QStringLiteral("BENCH_%1").arg(n % 200), QStringLiteral("Key%1").arg(n % 20),
                                           QString::number(n + 1000000), GameFiles::basicCfg);
        return edit.end().ok() && done.ok();
    }
    bool step(bool undo)
    {
        edit.onFailure = [](const Error &e) { std::fprintf(stderr, "%s\n", qPrintable(failureMessage(e))); };
        if (edit.hold().failed())
            return false;
        auto plan = undo ? History::planUndo(store, gbk()) : History::planRedo(store, gbk());
        if (!plan)
            std::fprintf(stderr, "%s\n", qPrintable(reasonText(plan.error())));
        const bool done = plan && History::carryOut(edit, store, *plan).ok();
        return edit.end().ok() && done;
    }
};

qint64 folderSize(const QString &folder)
{
    qint64 total = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

void BM_ClickWithHistory(benchmark::State &state)
{
    History100K h;
    int n = 0;
    CpuTime cpu;
    for (auto _ : state) {
        cpu.start();
        if (!h.click(n++))
            state.SkipWithError("the click failed");
        cpu.stop();
    }
    cpu.report(state);
}

void BM_ClickWithoutHistory(benchmark::State &state)
{
    History100K h;
    GameEdit &edit = h.edit;
    edit.setBackups(nullptr);
    int n = 0;
    CpuTime cpu;
    for (auto _ : state) {
        cpu.start();
        if (edit.set(QStringLiteral("BENCH_%1").arg(n % 200), QStringLiteral("Key%1").arg(n % 20),
                     QString::number(n + 1000000), GameFiles::basicCfg)
                .failed() ||
            edit.end().failed())
            state.SkipWithError("the click failed");
        ++n;
        cpu.stop();
    }
    cpu.report(state);
}

void BM_UndoBasicCfg(benchmark::State &state)
{
    History100K h;
    if (!h.click(0))
        state.SkipWithError("the click failed");
    for (auto _ : state) {
        const bool undone = h.step(true);
        state.PauseTiming();
        const bool redone = h.step(false);
        state.ResumeTiming();
        if (!undone || !redone) {
            state.SkipWithError("the undo or the redo failed");
            break;
        }
    }
}

void BM_HistoryOf500Clicks(benchmark::State &state)
{
    for (auto _ : state) {
        History100K h;
        for (int n = 0; n < 500; ++n)
            if (!h.click(n))
                state.SkipWithError("the click failed");
        state.counters["store_bytes"] = double(folderSize(h.session.place().folders.backups()));
        state.counters["entries"] = double(h.store.runs().size());
    }
}

void BM_HistoryList1000(benchmark::State &state)
{
    History100K h;
    for (int n = 0; n < 1000; ++n)
        if (!h.click(n))
            state.SkipWithError("the click failed");
    for (auto _ : state) {
        QByteArray out;
        for (const BackupStore::Run &run : h.store.runs()) {
            QStringList files;
            for (const BackupStore::Entry &e : run.files)
                files << e.label();
            out += run.name.toUtf8() + '\t' + run.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8() + '\t' +
                   entryWords(run).toUtf8() + '\t' + files.join(QStringLiteral(", ")).toUtf8() + '\n';
        }
        benchmark::DoNotOptimize(out);
    }
}

BENCHMARK(BM_ClickWithoutHistory)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ClickWithHistory)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UndoBasicCfg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HistoryOf500Clicks)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_HistoryList1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApplyFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApplyChanges)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChangeListFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChangeList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlockFloor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BlockReplace)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Floor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FatigueSwitchOff)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CrewFloor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CrewInvincible)->Unit(benchmark::kMicrosecond);
// The program's own allocator settings (see src/app/main.cpp), so that a
// click is measured as the program runs it.
int main(int argc, char **argv)
{
#ifdef __GLIBC__
    mallopt(M_TRIM_THRESHOLD, 8 << 20);
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
#endif
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
