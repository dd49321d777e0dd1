// What one click costs against the floor of reading a file once and
// replacing it once. Each measured action changes the file, as a real click
// does (the values alternate between iterations), so no save is skipped.

#include "demo/demodata.h"
#include "profile/codepage.h"
#include "profile/profilesession.h"
#include "replace/blockcopy.h"

#include <QSaveFile>

#include <QFile>
#include <QTemporaryDir>

#include <charconv>

#include <benchmark/benchmark.h>

namespace {

struct Fixture {
    QTemporaryDir dir;
    QString path;
    Fixture(const QString &name, const QByteArray &bytes) : path(dir.filePath(name))
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            std::abort();
    }
};

const CodePage &gbk()
{
    static const CodePage cp = *CodePage::byName(QStringLiteral("GBK"));
    return cp;
}

void floor(benchmark::State &state, const QByteArray &bytes)
{
    Fixture fx(QStringLiteral("file.cfg"), bytes);
    for (auto _ : state) {
        QFile in(fx.path);
        if (!in.open(QIODevice::ReadOnly))
            state.SkipWithError("read failed");
        const QByteArray content = in.readAll();
        in.close();
        if (saveFileAtomically(fx.path, content))
            state.SkipWithError("save failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}

void BM_Floor(benchmark::State &state) { floor(state, DemoData::basicCfg()); }

void BM_FatigueSwitchOff(benchmark::State &state)
{
    Fixture fx(QStringLiteral("basic.cfg"), DemoData::basicCfg());
    const QString file = QStringLiteral("basic.cfg"), section = QStringLiteral("FATIGUE_COEF");
    QStringList keys;
    for (const char *family : {"RegularFactor", "SpecificFactor"})
        for (int i = 0; i < 12; ++i)
            for (int j = 0; j < 2; ++j)
                keys << QLatin1String(family) + QString::number(i) + QString::number(j);
    for (int i = 0; i < 12; ++i)
        keys << QStringLiteral("BadWeather") + QString::number(i);
    const QStringList minusFive = {"SpecificFactor60", "SpecificFactor61", "SpecificFactor70", "SpecificFactor71"};
    bool odd = false;
    for (auto _ : state) {
        const QString zero = odd ? QStringLiteral("0.00") : QStringLiteral("0.0");
        const QString five = odd ? QStringLiteral("-5") : QStringLiteral("-5.0");
        odd = !odd;
        ProfileSession session(fx.dir.path(), gbk());
        for (const QString &key : keys)
            if (!session.get(section, key, file).isEmpty())
                session.set(section, key, zero, file);
        for (const QString &key : minusFive)
            if (!session.get(section, key, file).isEmpty())
                session.set(section, key, five, file);
        if (session.commit())
            state.SkipWithError("save failed");
    }
}

void BM_CrewFloor(benchmark::State &state) { floor(state, DemoData::crewCfg(1000)); }

void BM_CrewInvincible(benchmark::State &state)
{
    Fixture fx(QStringLiteral("Crew_Career_0.cfg"), DemoData::crewCfg(1000));
    const QString file = QStringLiteral("Crew_Career_0.cfg");
    bool odd = false;
    for (auto _ : state) {
        const QString hitPoints = odd ? QStringLiteral("999999") : QStringLiteral("999998");
        odd = !odd;
        ProfileSession session(fx.dir.path(), gbk());
        QString section = QStringLiteral("CREW_MEMBER_");
        const qsizetype prefix = section.size();
        for (int i = 0; i < 1000; ++i) {
            section.truncate(prefix);
            char digits[12];
            const char *end = std::to_chars(digits, digits + sizeof digits, i).ptr;
            section.append(QLatin1String(digits, end - digits));
            if (!session.get(section, QStringLiteral("name"), file).isEmpty())
                session.set(section, QStringLiteral("HitPoints"), hitPoints, file);
        }
        if (session.commit())
            state.SkipWithError("save failed");
    }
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
        if (CopyFileBlock(blockLastByte, blockOffset, fx.path, target))
            state.SkipWithError("copy failed");
}

} // namespace

BENCHMARK(BM_BlockFloor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BlockReplace)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Floor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FatigueSwitchOff)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CrewFloor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CrewInvincible)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
