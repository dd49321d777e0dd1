#pragma once

// Game files the page tests share: the demo's game folder with its packs, a
// base configuration with deck guns, equipment and fatigue keys, a crew file.

#include "actions/gamefiles.h"
#include "demo/demodata.h"
#include "replace/packlayout.h"
#include "support/player.h"

// A game folder with the demo's packs and files, the base configuration
// marking fatigue as switched off.
struct PackedGame : Game {
    PackedGame() : Game(QByteArray())
    {
        if (!DemoData::writeGameFolder(dir(), careersDir()).isEmpty())
            qFatal("demo folder");
    }
    QByteArray file(const QString &relative) const { return Fixtures::readFile(dir() + "/" + relative); }
    QByteArray block(const char *pack, const PackBlock &b) const { return file(pack).mid(b.offset, b.size()); }
};

inline QStringList fatigueSection(const QStringList &leaveOut = {})
{
    QStringList lines = {"[FATIGUE_COEF]"};
    auto add = [&](const QString &key, const QString &value) {
        if (!leaveOut.contains(key))
            lines << key + u'=' + value;
    };
    for (int i = 0; i < 12; ++i)
        for (int j = 0; j < 2; ++j) {
            add(QStringLiteral("RegularFactor%1%2").arg(i).arg(j), "0.001");
            add(QStringLiteral("SpecificFactor%1%2").arg(i).arg(j), i == 6 || i == 7 ? "-0.0000003" : "0.01");
        }
    for (int i = 0; i < 12; ++i)
        add(QStringLiteral("BadWeather%1").arg(i), "0.02");
    lines << "RegularFactor02=9" << "BadWeather12=9" << "";
    return lines;
}

inline QByteArray baseCfg(const QStringList &fatigue = fatigueSection())
{
    QStringList lines = {
        "[AMMO_TYPE0]", "Year=1939", "Month=9", "AP=220", "HE=220", "SS=50", "",
        "[AMMO_TYPE1]", "Year=1942", "Month=6", "AP=250", "HE=250", "SS=40", "",
        "[AMMO_TYPE2]", "Year=1938", "Month=06", "AA=2000", "",
        "[AMMO_TYPE3]", "Month=3", "HE=100", "AA=1600", "",
        "[AMMO_TYPE4]", "Year=1942.0", "Month=5", "AA=10", "",
        "[AMMO_TYPE5]", "Year=1943.00", "Month=12", "AA=20", "",
        "[AMMO_TYPE6]", "Year=1940.5", "Month=1", "AA=30", "",
        "[EQUIP2]", "name0=W", "name10=Z", "name05=X", "name9=Y", "",
        "[EQUIP4]",
    };
    for (int i = 0; i <= 12; ++i) {
        lines << QStringLiteral("name%1=雷达%1").arg(i);
        if (i == 3)
            lines << "YEAR3=1941";
        else if (i != 5)
            lines << QStringLiteral("Year%1=194%2").arg(i).arg(i % 5);
    }
    lines << "Year13=1940" << "";
    lines << "[SPECIAL0]" << "NAME0=C" << "YEAR0=1943" << "";
    lines << "[SPECIAL1]" << "name0=A" << "year0=1943" << "name10=B" << "year10=1944" << "";
    return Fixtures::cfg(lines + fatigue);
}

// A crew file: named members 0..named-1, then the given extra lines.
inline QByteArray crew(int named, const QStringList &extra = {})
{
    QStringList lines;
    for (int i = 0; i < named; ++i)
        lines << QStringLiteral("[CREW_MEMBER_%1]").arg(i) << QStringLiteral("name=水兵%1").arg(i) << "Type=1"
              << "HitPoints=40" << "";
    return Fixtures::cfg(lines + extra);
}

