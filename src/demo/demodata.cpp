/*
 * Builds a made-up game folder and two careers on disk. Text is collected as lines by small
 * helpers, joined with CRLF and encoded as GBK; many section and key names come from GameFiles,
 * which ties the demo to the editor's own naming. writeGameFolder drives it: it makes the packs
 * block by block, writes the default packs' blocks out as the game's files too, then adds a page
 * and the careers. The writers return an empty string on success, and the first failure stops the
 * rest.
 */
#include "demodata.h"

#include "actions/told.h"
#include "actions/gamefiles.h"
#include "profile/codepage.h"
#include "storage/gamepaths.h"
#include "profile/profilesession.h"
#include "replace/packlayout.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace DemoData {
namespace {

// The text must be encodable in GBK, because both results are dereferenced directly.
QByteArray gbk(const QString &text) { return *CodePage::byName(QStringLiteral("GBK"))->encode(text); }

// A boat's loadout: one entry in `years` for each period, and the slot count of each torpedo
// group. The trailing underscore is needed because extern is a keyword.
struct BoatDemo {
    const char *name;
    QStringList years;
    int tubes, reserve, extra, extern_;
};

void addSection(QStringList &lines, const QString &name) { lines << QString() << u'[' + name + u']'; }

void addKey(QStringList &lines, const QString &key, const QString &value) { lines << key + u'=' + value; }

void addLoadouts(QStringList &lines)
{
    namespace T = GameFiles::Torpedo;
    // The position in this table is cast to GameFiles::Boat, so the rows have to keep that type's
    // order; the name only goes into a comment line.
    const std::vector<BoatDemo> boats = {
        {"IIA", {"1939年9月", "1940年6月"}, 3, 2, 0, 0},
        {"IID", {"1939年9月", "1940年6月", "1941年1月"}, 3, 2, 0, 0},
        {"VIIB", {"1939年9月", "1941年1月", "1942年6月"}, 5, 6, 1, 2},
        {"VIIC", {"1939年9月", "1941年1月", "1942年6月", "1943年5月", "1944年6月"}, 5, 9, 0, 2},
        {"VIIC/41", {"1943年5月", "1944年6月"}, 5, 9, 0, 2},
        {"VIIC/42", {"1944年1月", "1944年6月", "1945年1月"}, 5, 9, 0, 2},
        {"IXB", {"1939年9月", "1941年1月", "1943年5月"}, 6, 10, 2, 5},
        {"IXC", {"1940年6月", "1942年6月", "1944年6月"}, 6, 10, 2, 5},
        {"IXC/40", {"1942年6月", "1944年6月"}, 6, 10, 2, 5},
        {"IXD2", {"1942年6月", "1943年5月", "1944年6月", "1945年1月"}, 6, 12, 2, 8},
        {"XXI", {"1944年6月", "1945年1月"}, 6, 17, 0, 0},
    };
    for (int b = 0; b < int(boats.size()); ++b) {
        const BoatDemo &boat = boats[size_t(b)];
        addSection(lines, T::section(GameFiles::Boat(b)));
        lines << QStringLiteral("; %1 型潜艇的鱼雷配置").arg(QLatin1String(boat.name));
        for (int i = 0; i < boat.years.size(); ++i)
            addKey(lines, T::yearKey(i), boat.years[i]);
        // These stand in the order of T::Group, since the loop below casts the index to it.
        const int counts[T::groupCount] = {boat.tubes, boat.reserve, boat.extra, boat.extern_};
        for (int g = 0; g < T::groupCount; ++g)
            addKey(lines, T::countKey(T::Group(g)), QString::number(counts[g]));
        for (int p = 0; p < boat.years.size(); ++p) {
            // From the third period on the numbers shift by two. With five tubes, slots 1 to 4
            // hold 1, 2, 3, 0 in periods 0 and 1, and 3, 0, 1, 2 after that.
            const int late = p >= 2 ? 2 : 0;
            for (int s = 0; s < boat.tubes; ++s)
                addKey(lines, T::slotKey(T::Forward, p, s),
                       s == 0 ? QStringLiteral("0 ;T1") : QString::number((s + late) % 4));
            // maxReserveSlot is itself a valid slot, so it is included. The count written above
            // stays whole, even for a boat with more reserves than slot keys.
            for (int s = 0; s < boat.reserve && s <= T::maxReserveSlot; ++s)
                addKey(lines, T::slotKey(T::Reserve, p, s), QString::number((s + late) % 3));
            for (int s = 0; s < boat.extra; ++s)
                addKey(lines, T::slotKey(T::Extra, p, s), QStringLiteral("2"));
            for (int s = 0; s < boat.extern_; ++s)
                addKey(lines, T::slotKey(T::External, p, s), QString::number(late));
        }
    }
}

void addGuns(QStringList &lines)
{
    struct Gun {
        int year, month;
        const char *kinds;
        int stock;
    };
    const std::vector<Gun> guns = {
        {1939, 9, "AP HE SS", 220}, {1939, 9, "AP HE SS", 250}, {1944, 3, "AA", 2000},
        {1943, 8, "AA", 1600},      {1939, 9, "HE AA", 2000},   {1943, 4, "AA", 4000},
        {1942, 6, "AA", 3000},      {1939, 9, "HE AA", 2000},   {1939, 9, "HE AA", 2000},
        {1944, 6, "AA", 3000},      {1942, 11, "AA", 3000},
    };
    for (int g = 0; g < int(guns.size()); ++g) {
        addSection(lines, GameFiles::DeckGun::section(g));
        addKey(lines, GameFiles::DeckGun::yearKey, QString::number(guns[size_t(g)].year));
        addKey(lines, GameFiles::DeckGun::monthKey, QString::number(guns[size_t(g)].month));
        // Each kind becomes a key of its own with the same stock: "HE AA" and 2000 give HE=2000
        // and AA=2000.
        for (const QString &kind : QString::fromLatin1(guns[size_t(g)].kinds).split(u' '))
            addKey(lines, kind, QString::number(guns[size_t(g)].stock));
        // Guns 0 and 1 get 105 and 88, the others 20.
        addKey(lines, QStringLiteral("Caliber"), QStringLiteral("%1").arg(g < 2 ? 105 - g * 17 : 20));
    }
}

void addEquipment(QStringList &lines)
{
    // Row c fills section c, and a name's place in its row is its number in the keys.
    const std::vector<QStringList> equip = {
        {"柴油机增压", "电动机改进", "通气管"},
        {"大容量电池", "改进型电池"},
        {"GHG 听音器", "KDB 听音器", "Balkon 听音器"},
        {"S-Gerat 声纳", "主动声纳"},
        {"FuMO 29", "FuMO 30", "FuMO 61", "FuMO 64", "FuMO 65", "FuMO 84", "FuMO 391", "Hohentwiel",
         "Hohentwiel U", "FuMO 391 改", "实验雷达 A", "实验雷达 B", "实验雷达 C"},
        {"Metox", "Wanze", "Naxos", "Fliege", "Muecke", "Tunis"},
        {"Pillenwerfer", "Bold 诱饵"},
    };
    namespace E = GameFiles::Equipment;
    for (int c = 0; c < int(equip.size()); ++c) {
        addSection(lines, E::section(c));
        const QStringList &names = equip[size_t(c)];
        for (int i = 0; i < names.size(); ++i) {
            addKey(lines, E::nameKey(QString::number(i)), names[i]);
            // The remainder keeps the years within 1939 to 1945 however long the row: row 4, entry
            // 12 gives 28 % 7 = 0, so 1939.
            addKey(lines, E::yearKey(c, QString::number(i)), QString::number(1939 + (i * 2 + c) % 7));
        }
    }
    // The categories after the seven above, the specials.
    const QStringList coatings[2] = {{"Alberich 涂层"}, {"Tarnmatte 涂层", "改进型涂层"}};
    for (int c = 0; c < 2; ++c) {
        // The offset 7 is the number of rows in `equip`; a row added there needs this moved on as
        // well, or both would write the same section.
        addSection(lines, E::section(7 + c));
        for (int i = 0; i < coatings[c].size(); ++i) {
            addKey(lines, E::nameKey(QString::number(i)), coatings[c][i]);
            addKey(lines, E::yearKey(7 + c, QString::number(i)), QString::number(1943 + i));
        }
    }
}

void addFatigue(QStringList &lines)
{
    namespace F = GameFiles::Fatigue;
    addSection(lines, F::section);
    lines << QStringLiteral("; 船员疲劳系数");
    for (const QString &key : F::pairKeys("RegularFactor"))
        addKey(lines, key, QStringLiteral("0.001"));
    // Twelve pairs, so pairKeys may give at most 24 keys: k / 2 picks the pair and k % 2 its half.
    // Key 7 gets the second value of the fourth pair, 0.00075.
    const char *specific[12][2] = {{"0.01", "0.01"},       {"0.01", "0.01"},
                                   {"0.01", "0.01"},       {"0.01", "0.00075"},
                                   {"0.00075", "0.01"},    {"0.045", "0.045"},
                                   {"-0.0000003", "-0.0000003"}, {"-0.0000003", "-0.0000003"},
                                   {"0.045", "0.045"},     {"0.05", "0.05"},
                                   {"0.05", "0.05"},       {"0.02", "0.02"}};
    const QStringList specificKeys = F::pairKeys("SpecificFactor"); // i, then j
    for (int k = 0; k < specificKeys.size(); ++k)
        addKey(lines, specificKeys[k], QLatin1String(specific[k / 2][k % 2]));
    const QStringList weather = F::weatherKeys();
    for (int i = 0; i < weather.size(); ++i)
        addKey(lines, weather[i],
               i == 11 ? QStringLiteral("0")
                       : (i == 1 || i == 2 || i == 4) ? QStringLiteral("0.001") : QStringLiteral("0.02"));
}

// The last line is ended too, so blocks made here can be appended to one another without running
// lines together.
QByteArray crlf(const QStringList &lines) { return gbk(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")); }

} // namespace

// Returns exactly basicCfgSize bytes: the edited sections first, then numbered filler sections
// while they fit, then one comment line that takes up the remainder. The edited sections must
// leave room for that line.
QByteArray basicCfg()
{
    QStringList lines;
    lines << QStringLiteral("; 演示用的基本配置文件，数据均为虚构") << QStringLiteral("[GLOBAL]")
          << QStringLiteral("Version=1.03");
    addLoadouts(lines);
    addGuns(lines);
    addEquipment(lines);
    addFatigue(lines);
    QByteArray out = crlf(lines);

    // Filler sections of settings the editors never touch, up to the size of
    // the default block.
    for (int n = 0;; ++n) {
        QStringList filler;
        addSection(filler, QStringLiteral("SENSOR_DEMO%1").arg(n));
        for (int k = 0; k < 8; ++k)
            addKey(filler, QStringLiteral("Range%1").arg(k), QString::number(1000 + n * 37 + k * 11));
        addKey(filler, QStringLiteral("Desc"), QStringLiteral("演示传感器 %1 号").arg(n));
        const QByteArray bytes = crlf(filler);
        // Sizes are compared after encoding, since a Chinese character takes two bytes in GBK. At
        // least four bytes stay free, enough for a semicolon, a dash and CRLF.
        if (out.size() + bytes.size() > basicCfgSize - 4)
            break;
        out += bytes;
    }
    // Two bytes are kept back for CRLF. With 10 bytes left, pad is 8: one semicolon, seven dashes
    // and the line end make 10.
    const int pad = basicCfgSize - int(out.size()) - 2;
    out += QByteArray(";") + QByteArray(pad - 1, '-') + "\r\n";
    return out;
}

// The blank line follows each member here, so the file starts directly with a section. The rank in
// the name and Type share i % 5, and HitPoints run from 100 to 149 before they repeat.
QByteArray crewCfg(int members)
{
    static const char *ranks[] = {"水兵", "下士", "中士", "上士", "军官"};
    QStringList lines;
    for (int i = 0; i < members; ++i) {
        lines << u'[' + GameFiles::Career::crewSection(i) + u']';
        addKey(lines, QStringLiteral("name"), QStringLiteral("船员%1 %2").arg(i).arg(QString::fromUtf8(ranks[i % 5])));
        addKey(lines, QStringLiteral("Type"), QString::number(i % 5));
        addKey(lines, QStringLiteral("HitPoints"), QString::number(100 + i % 50));
        addKey(lines, QStringLiteral("Morale"), QStringLiteral("0.8"));
        lines << QString();
    }
    return crlf(lines);
}

// Repeats one readable line until the wanted length is reached, then cuts to exactly `size` bytes,
// so the last line may end midway; size 0 gives no bytes.
QByteArray placeholder(const QString &what, qint64 size)
{
    const QByteArray unit = "SALTMERE EDIT DEMO PLACEHOLDER: " + what.toUtf8() + "\n";
    QByteArray out;
    out.reserve(size);
    while (out.size() < size)
        out += unit;
    out.truncate(size);
    return out;
}

namespace {
QString writeFile(const QString &path, const QByteArray &bytes)
{
    if (!QDir().mkpath(QFileInfo(path).path()))
        return QStringLiteral("cannot create the folder of %1").arg(path);
    if (auto saved = saveFileAtomically(path, bytes); saved.failed())
        return path + QStringLiteral(": ") + reasonText(saved.error());
    return QString();
}

// Writes `patrols` finished patrols and one entry beyond them. With 3, the done file holds a count
// of 3 and patrols 0 to 2, while the before file, the careers file and the crew files run from 0
// to 3.
QString writeCareer(const QString &dir, const QString &name, int patrols, int renown)
{
    namespace C = GameFiles::Career;
    QStringList careers, done, before;
    addSection(done, C::countSection);
    addKey(done, C::countKey, QString::number(patrols));
    for (int k = 0; k <= patrols; ++k) {
        for (QStringList *file : {&done, &before}) {
            if (file == &done && k == patrols)
                continue;
            addSection(*file, C::patrolSection(k));
            addKey(*file, C::startYearKey, QString::number(1939 + k / 3));
            if (file == &before)
                addKey(*file, QStringLiteral("DeltaRenown"), QString::number(150 * k));
            addKey(*file, QStringLiteral("PromotionsNb"), QString::number(k % 4));
            addKey(*file, QStringLiteral("NbMedalsWounded"), QStringLiteral("0"));
            for (const char *medal : {"NbMedalsUboat", "NbMedalsFront", "NbMedalsKnights", "NbMedalsGerman",
                                      "NbMedals1stCross", "NbMedals2ndCross"})
                addKey(*file, QLatin1String(medal), QString::number(k % 2));
            addKey(*file, C::assignQualKey, k % 2 ? QStringLiteral("No") : QStringLiteral("YES"));
        }
        addSection(careers, C::careerSection(k));
        addKey(careers, QStringLiteral("Renown"), QString::number(renown + 400 * k));
    }
    // The files as the editor names them, so the demo is what it reads.
    const QString career = GamePaths::inFolder(dir, GamePath::known(name));
    QString err = writeFile(C::careersFile(career), crlf(careers));
    if (err.isEmpty())
        err = writeFile(C::patrolsFile(career), crlf(done));
    if (err.isEmpty())
        err = writeFile(C::patrols0File(career), crlf(before));
    // Both modes of a patrol get the same crew, and each patrol has one member more than the last:
    // 20 at patrol 0, 23 at patrol 3.
    for (int k = 0; k <= patrols && err.isEmpty(); ++k) {
        err = writeFile(C::crewFile(career, k, C::Mode::AfterPatrol, C::crewExtension), crewCfg(20 + k));
        if (err.isEmpty())
            err = writeFile(C::crewFile(career, k, C::Mode::BeforePatrol, C::crewExtension), crewCfg(20 + k));
    }
    return err;
}
} // namespace

QString writeGameFolder(const QString &gameDir, const QString &careersDir)
{
    // The game's own files are the default versions, cut from the default packs.
    const QList<QByteArray> defaultPacks = {"./UboatD1.dat", "./Uboat1.dat", "./bakset.dat"};
    for (const Pack &pack : PackLayout::packs()) {
        const bool isDefault = defaultPacks.contains(QByteArray(pack.path));
        QByteArray bytes;
        for (const PackBlock &block : pack.blocks) {
            // The basic.cfg block is generated settings text whose length comes from basicCfgSize,
            // not from block.size(); the other blocks are filler that names its target.
            const QByteArray content =
                QByteArray(block.target).endsWith("basic.cfg")
                    ? basicCfg()
                    : placeholder(QStringLiteral("%1 %2").arg(isDefault ? QStringLiteral("default")
                                                                        : QStringLiteral("raised"),
                                                              QLatin1String(block.target)),
                                  block.size());
            bytes += content;
            // The same bytes go into the pack and into the game's file, so a default file matches
            // its block exactly.
            if (isDefault) {
                const QString err = writeFile(GamePaths::inFolder(gameDir, GamePath::known(QString::fromLatin1(block.target))), content);
                if (!err.isEmpty())
                    return err;
            }
        }
        const QString err = writeFile(GamePaths::inFolder(gameDir, GamePath::known(QString::fromLatin1(pack.path))), bytes);
        if (!err.isEmpty())
            return err;
    }
    const QString html = QStringLiteral(
        "<!doctype html><html><head><meta charset=\"utf-8\"><title>更新与问题提交</title></head>"
        "<body><h2>Saltmere Edit 演示</h2><p>这里显示更新与问题提交页面。</p></body></html>\n");
    QString err = writeFile(gameDir + QStringLiteral("/feedback.html"), html.toUtf8());
    if (err.isEmpty())
        err = writeCareer(careersDir, QStringLiteral("Lehmann"), 3, 1200);
    if (err.isEmpty())
        err = writeCareer(careersDir, QStringLiteral("王海"), 12, 300);
    return err;
}

} // namespace DemoData
