#pragma once

#include "actions/gamefiles.h"
#include "history/backupstore.h"
#include "storage/journal.h"
#include "storage/result.h"

#include <QString>
#include <QStringList>

#include <vector>

// Every sentence the player reads about a failure is made here, from what
// storage and the actions found (kinds, causes, files, system codes): the
// window's boxes and the commands say it alike, and a translation is this
// file and told.cpp.

// Why something failed, in the player's words.
QString reasonText(const Error &error);
// The failure of an action in the player's words, lines joined by
// `lineBreak`: what was being done with which file, and why.
QString failureMessage(const Error &error, const QString &lineBreak = QStringLiteral("\r"));
// A system error code (errno, or GetLastError() on Windows) in the player's
// words; the system's own text only for a code without them.
QString systemReason(int code);
// The same for a read: "no permission" says it is reading that is refused.
QString systemReadReason(int code);
// "进程 1234（saltmere-edit）：fatigue off，2026-01-02 10:11:12 开始"
QString holderText(const LockHolder &holder);
// A journal that was set aside or could not be finished.
QString problemText(const Journal::Problem &problem);
QStringList problemTexts(const std::vector<Journal::Problem> &problems);

// The running game and the files Windows keeps for it elsewhere.
// Asked before a career change while the game runs; a command refuses with it.
QString gameRunningQuestion();
// Told when the base configuration changed while the game runs.
QString gameRunningLaterNote();
// Told once at start when the game reads Windows's copies of its files: the
// VirtualStore folder, then each copy in it (relative to it), in lines.
QStringList virtualStoreNotice(const QString &folder, const QStringList &copies);

// What an entry says it did: the words the history keeps with each entry,
// shown in its list and by the commands.
// "关闭船员疲劳", "开启船员疲劳".
QString fatigueWords(bool off);
// "IXB 装甲加强"; `boatType` empty for the packs that are not per boat.
QString replacementWords(GameFiles::Packs::Kind kind, const QString &boatType = QString());
// "Career1 第 3 次巡逻：船员无敌", for the record `record` (from 0) of a career.
enum class CareerStep { Record, CrewInvincible, CrewRestored };
QString careerStepWords(CareerStep step, const QString &careerFolder, int record);
// "撤销：关闭船员疲劳（及之后的 2 步）": an undo from the newest entry down to
// `oldest`, `count` entries in all.
QString undoWords(const BackupStore::Run &oldest, qsizetype count);
// "重做：关闭船员疲劳": a redo of the undo `undo`.
QString redoWords(const BackupStore::Run &undo);
// What a lock taken to finish an interrupted change says it is doing.
QString recoveryDoing();

// A change list's lines: what a kept file's entry changed, against the file now.
namespace ChangeList {
struct Change;
struct FileChanges;
} // namespace ChangeList
// "[SUBMARINE_AMMO3] ForeTube00：2 → 5", "新增键", "删除键", "新文件",
// "文件已删除", "整个文件已替换".
QString changeText(const ChangeList::FileChanges &file, const ChangeList::Change &change);

// The settings.
// A code page that is unknown or cannot hold a profile file.
QString unknownCodePageText(const QString &name);

// The history's entries and kept files as the player reads them.
// An entry's words, or "修改" and its files for one without them.
QString entryWords(const BackupStore::Run &run);
// Which line of an entry's list could not be read; empty when all of it could.
QString damageText(const BackupStore::Run &run);
// Why an undo or a redo cannot put a kept file back: unreachableText() with its file.
QString notPutBackText(const BackupStore::Entry &entry);
// Why a kept file cannot be put back here; empty when it can.
QString unreachableText(const BackupStore::Entry &entry);
// A restore's words for its own entry ("恢复：第 12 步的 2 个文件"), and its
// refusal, naming each of the files that cannot be put back.
QString restoreWords(const QList<BackupStore::Entry> &files);
QString notRestorable(const QList<BackupStore::Entry> &files);

// What the player is told once an action is done: the window's box (prompt
// and title), and the same prompt on a command's standard output. One table,
// so that the window and the commands never tell the same change in two ways.
struct Told {
    const char *prompt;
    const char *title;

    QString text() const { return QString::fromUtf8(prompt); }
    QString caption() const { return QString::fromUtf8(title); }
};

namespace Done {
inline constexpr Told fatigueOff{"恭喜你现在船员不会疲劳了", "修改器"};
inline constexpr Told fatigueDefault{"已经恢复默认的疲劳度", "修改器"};
inline constexpr Told crewInvincible{"船员无敌只代表累计轻微伤害不会死亡", "注意"};
inline constexpr Told crewRestored{"已经恢复原始数据", "注意"};
inline constexpr Told filesRestored{"已经恢复 %1 个文件", "修改器"}; // %1: how many
// %1 keys and %2 files written to the change file %3.
inline constexpr Told changesExported{"已导出 %1 个键和 %2 个文件到 %3", "修改器"};
// The change file %1 applied, %2 changes written.
inline constexpr Told changeFileApplied{"已应用修改文件 %1：%2 处修改已写入", "修改器"};
// The window asks first and then tells only what the fatigue switch says; a
// command that asked nothing says what it did.
inline constexpr Told basicCfgRestored{"已经恢复默认的Basic.cfg文件", "修改器"};

// After a whole-file replacement from the packs.
inline Told replaced(GameFiles::Packs::Kind kind)
{
    using K = GameFiles::Packs::Kind;
    switch (kind) {
    case K::ArmourRaise: return {"装甲已经加强", "修改器"};
    case K::ArmourRestore: return {"已经恢复默认装甲", "修改器"};
    case K::SpeedRaise: return {"修改成功", "注意"};
    case K::SpeedRestore: return {"恢复成功", "注意"};
    case K::TorpedoRaise: return {"鱼雷威力已加强，请小心使用鱼雷", "修改器"};
    case K::TorpedoRestore: return {"已经恢复鱼雷威力", "修改器"};
    case K::DefaultBasicCfg: return basicCfgRestored;
    }
    return {"", ""};
}
} // namespace Done

// Change files: why one is refused, what applying one does and why it cannot
// here, what of the player's changes cannot be carried.
namespace ChangeFile {
struct Item;
struct Refusal;
struct Uncarried;
} // namespace ChangeFile

// "第 3 行：……" when a line of the file is refused, the reason alone when
// the file as a whole is.
QString refusalText(const ChangeFile::Refusal &refusal);
QString refusalReason(const ChangeFile::Refusal &refusal);
// Why an item is skipped or refused here; empty for one that is neither.
QString changeItemReason(const ChangeFile::Item &item);
// An item: "game:data/Cfg/basic.cfg [S] K：1 → 2，现在是 3".
QString changeItemText(const ChangeFile::Item &item);
// A key's value, or that the key is not there.
QString changeValueText(const std::optional<QString> &value);
// What cannot be carried, a line a file: "game:data/x.dat：文件被删除，无法带走".
QStringList uncarriedTexts(const QList<ChangeFile::Uncarried> &files);
// The history's words for applying the change file `name`.
QString changeFileStepWords(const QString &name);
// Why the entry `entry` of the history cannot be exported: it kept no after.
QString noAfterKeptText(const QString &entry);
// Why a file `file` the entry kept could not be read.
QString keptFileReason(const QString &entry, const QString &file, const Error &error);
// A file not written because its folder went away.
QString folderGoneText(const QString &fileName);
