/*
 * Turns errors, entries, journal problems and change files into the Chinese sentences the player
 * reads. An Error's text is built in layers: known() and describe() word a system code, because()
 * words the cause, reasonText() adds what was left behind, and failureMessage() puts the file and
 * the kind of failure in front. An error can hold another one, which goes through reasonText()
 * again. The switches over enumerations have no default, so that a compiler can warn when an
 * enumerator is added without words.
 */
#include "told.h"

#include "actions/changefile.h"
#include "actions/changelist.h"

#include <QDir>
#include <QFileInfo>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#endif

namespace {
// For display only: on Windows the slashes become backslashes, so the result should not go back
// into code that compares or stores paths.
QString shown(const QString &path) { return QDir::toNativeSeparators(path); }

// What a profile file cannot hold: said alike whether an edit or a change
// file meets it.
QString sectionUnwritable(const QString &name) { return QStringLiteral("节名“%1”不能写入配置文件").arg(name); }
QString keyUnwritable(const QString &name) { return QStringLiteral("键名“%1”不能写入配置文件").arg(name); }
// Both strings go into one arg() call, which fills the places in a single pass. With two chained
// calls, a %2 inside the player's own text would be taken for a place to fill.
QString notInCodePage(const QString &text, const QString &codePage)
{
    return QStringLiteral("“%1”含有代码页 %2 无法表示的字符").arg(text, codePage);
}

// The player's words for a system error code, or nullptr for a code without them.
#ifdef _WIN32
const char *known(int code, bool reading)
{
    switch (code) {
    case ERROR_ACCESS_DENIED:
        // The one code here whose words depend on `reading`: a read-only mark or a file in use is
        // offered as an explanation only when the program was not reading.
        return reading ? "没有读取权限" : "没有权限（文件可能是只读的，或正被使用）";
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return "文件正被其他程序使用（游戏是否还在运行？）";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return "磁盘已满";
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
        return "文件或文件夹不存在";
    case ERROR_WRITE_PROTECT:
        return "磁盘是写保护的";
    case ERROR_FILENAME_EXCED_RANGE:
        return "文件名太长";
    case ERROR_DIRECTORY:
        return "路径中有一部分不是文件夹";
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
        return "文件名不合法";
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return "文件已经存在";
    case ERROR_DIR_NOT_EMPTY:
        return "文件夹不是空的";
    case ERROR_WRITE_FAULT:
    case ERROR_READ_FAULT:
    case ERROR_CRC:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_GEN_FAILURE:
    case ERROR_IO_DEVICE:
        return "读写错误（磁盘或设备故障）";
    case ERROR_NOT_READY:
    case ERROR_DEV_NOT_EXIST:
        return "设备没有准备好或已被移除";
    case ERROR_NOT_SAME_DEVICE:
        return "不能跨磁盘替换";
    case ERROR_TOO_MANY_OPEN_FILES:
        return "打开的文件太多";
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return "内存不足";
    case ERROR_FILE_TOO_LARGE:
        return "文件太大";
    case ERROR_INVALID_HANDLE:
        return "文件句柄无效";
    case ERROR_NETWORK_ACCESS_DENIED:
        return "网络上的文件没有访问权限";
    case ERROR_BAD_NETPATH:
    case ERROR_NETNAME_DELETED:
    case ERROR_UNEXP_NET_ERR:
        return "网络路径不可用";
    case ERROR_CANT_RESOLVE_FILENAME:
        return "链接太多，无法找到文件";
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_FUNCTION:
        return "文件系统不支持这个操作";
    case ERROR_DELETE_PENDING:
        return "文件正在被删除";
    case ERROR_USER_MAPPED_FILE:
        return "文件正被其他程序映射到内存";
    default:
        // Not an error: nullptr makes describe() fall back on the system's own text and the
        // number.
        return nullptr;
    }
}
#else
// The same contract as the Windows table, for errno values. On Linux EWOULDBLOCK equals EAGAIN and
// EOPNOTSUPP equals ENOTSUP, so adding either as a further case would be a duplicate label and
// would not compile.
const char *known(int code, bool reading)
{
    switch (code) {
    case EACCES:
    case EPERM:
        // As in the Windows table, `reading` matters for refused permission alone.
        return reading ? "没有读取权限" : "没有权限";
    case EROFS:
        return "文件系统是只读的";
    case ENOSPC:
        return "磁盘已满";
    case EDQUOT:
        return "磁盘配额已满";
    case EFBIG:
        return "文件太大（超过文件大小限制）";
    case ENOENT:
        return "文件或文件夹不存在";
    case ENOTDIR:
        return "路径中有一部分不是文件夹";
    case EISDIR:
        return "这是一个文件夹";
    case ENAMETOOLONG:
        return "文件名太长";
    case EBUSY:
    case ETXTBSY:
        return "文件正被占用";
    case EIO:
        return "读写错误（磁盘或设备故障）";
    case EXDEV:
        return "不能跨磁盘替换";
    case EEXIST:
        return "文件已经存在";
    case ENOTEMPTY:
        return "文件夹不是空的";
    case ELOOP:
        return "链接太多或链接循环，无法找到文件";
    case EMFILE:
    case ENFILE:
        return "打开的文件太多";
    case ENOMEM:
        return "内存不足";
    case EINVAL:
        return "参数无效（文件系统可能不支持这个操作）";
    case EBADF:
        return "文件句柄无效";
    case EOVERFLOW:
        return "文件太大，无法处理";
    case ENXIO:
    case ENODEV:
        return "设备不存在或已被移除";
    case ESTALE:
        return "网络文件已失效";
    case ETIMEDOUT:
        return "操作超时";
    case EINTR:
        return "操作被中断";
    case EAGAIN:
        return "资源暂时不可用";
    case ENOLCK:
        return "没有可用的锁";
    case EMLINK:
        return "链接太多";
    case ENOTSUP:
        return "文件系统不支持这个操作";
    case ENOSYS:
        return "系统不支持这个操作";
    case EFAULT:
        return "地址错误";
    case ESPIPE:
        return "这个文件不能定位读写";
    case EPIPE:
        return "管道已关闭";
    case ENOTCONN:
    case ECONNRESET:
    case ENETDOWN:
    case ENETUNREACH:
    case EHOSTUNREACH:
        return "网络连接中断";
    default:
        // Leaves the wording to describe(), which then shows the number and the system's text.
        return nullptr;
    }
}
#endif

// In the player's words; the system's own text (in its language, often
// English) only for a code the table does not know, in brackets after the
// number.
QString describe(int code, bool reading)
{
    // The tables hold plain char literals, so their bytes are decoded as UTF-8 here, in one place.
    if (const char *words = known(code, reading))
        return QString::fromUtf8(words);
    // Some codes have no system text either. The number then stands in for it, so that the
    // brackets are not empty: code 9999 without a text gives “系统错误 9999（错误 9999）”.
    QString system = SysFile::systemText(code);
    if (system.isEmpty())
        system = QStringLiteral("错误 %1").arg(code);
    return QStringLiteral("系统错误 %1（%2）").arg(code).arg(system);
}

// A folder of the program's own that could not be made: `code` 0 when there
// is no data folder to make it in.
QString folderNotMade(const char *what, const Error &error)
{
    // `what` is a pattern with two places: %1 takes the folder from error.other, %2 the reason. A
    // new caller has to pass both places in that order.
    return QString::fromUtf8(what).arg(shown(error.other),
                                       error.code ? systemReason(error.code) : QStringLiteral("没有数据文件夹"));
}

// The sentence promises that nothing was modified, so it fits only causes that arise before the
// first write.
QString lockFileUnusable(const Error &error, const QString &why)
{
    return QStringLiteral("无法使用锁文件 %1，所以没有做任何修改：%2").arg(shown(error.file), why);
}

// The failure behind an error, in the player's words.
QString within(const Error &error) { return error.within ? reasonText(*error.within) : QString(); }

// Words the cause alone, without the file the action was about or what was left behind. Which
// fields of the Error count depends on the cause: `code` for a system failure, `needed` and `had`
// for sizes, `other` for a second path or a name, `within` for a nested error. Whoever builds an
// Error has to fill the fields its case reads, or the sentence has a hole.
QString because(const Error &error)
{
    using C = Error::Cause;
    switch (error.cause) {
    case C::Said:
        // The text was made where the error arose and is passed on unchanged.
        return error.reason;
    case C::System:
        return systemReason(error.code);
    case C::CannotRead:
        // Uses the reading words, so a refused permission is not explained as a read-only file.
        return QStringLiteral("无法读取：%1").arg(systemReadReason(error.code));
    case C::NotThere:
        return QStringLiteral("文件不存在");
    case C::IsFolder:
        return QStringLiteral("这是一个文件夹");
    case C::NotRegular:
        return QStringLiteral("不是普通文件");
    case C::TooLarge:
        return QStringLiteral("文件太大");
    case C::TooShort:
        // With needed 16 and had 4 the sentence asks for at least 16 bytes and reports 4.
        return QStringLiteral("文件太短：需要至少 %1 字节，只有 %2 字节").arg(error.needed).arg(error.had);
    case C::FolderMissing:
        return QStringLiteral("文件夹不存在");
    case C::PathNotFolder:
        return QStringLiteral("路径中有一部分不是文件夹");
    case C::ReadOnlyMark:
        return QStringLiteral("文件是只读的");
    case C::ReplacedUnconfirmed:
        return QStringLiteral("已替换，但无法确认已写入磁盘：%1").arg(systemReason(error.code));
    case C::LockedByOther:
        // Another program (an editor of its own, a second copy of this one)
        // kept the file locked past the wait.
        return QStringLiteral("文件被另一个程序锁定：%1").arg(shown(error.file));
    case C::KeptReplaced:
        return QStringLiteral("文件一直在被别的程序替换");
    case C::CannotLock:
        return QStringLiteral("无法锁定：%1").arg(systemReason(error.code));
    case C::LockFolder:
        return folderNotMade("无法建立锁文件夹 %1：%2", error);
    case C::LockFileMade:
        return QStringLiteral("无法建立锁文件 %1：%2").arg(shown(error.other), systemReason(error.code));
    case C::HeldByOther:
        // The holder may be unknown, for instance when nothing readable names it; the lock file's
        // path is then the only lead the player gets.
        return error.holder ? holderText(*error.holder)
                            : QStringLiteral("它没有留下是哪个程序（锁文件 %1）").arg(shown(error.other));
    case C::LockFileUnusable:
        return lockFileUnusable(error, systemReason(error.code));
    case C::LockFileIsLink:
        return lockFileUnusable(error, QStringLiteral("锁文件是一个链接，不是普通文件，不能使用"));
    case C::LockFileIsFolder:
        return lockFileUnusable(error, QStringLiteral("锁文件是一个文件夹，不是普通文件，不能使用"));
    case C::LockFileIsDevice:
        return lockFileUnusable(error, QStringLiteral("锁文件是管道或设备，不是普通文件，不能使用"));
    case C::LockFileNotRegular:
        return lockFileUnusable(error, QStringLiteral("锁文件不是普通文件，不能使用"));
    case C::JournalFolder:
        return folderNotMade("无法建立日志文件夹 %1：%2", error);
    case C::JournalWrite:
        return QStringLiteral("无法写入日志 %1：%2").arg(shown(error.other), systemReason(error.code));
    case C::JournalUnconfirmed:
        return QStringLiteral("无法确认日志 %1 已写入磁盘：%2").arg(shown(error.other), systemReason(error.code));
    case C::ForeignTemporary:
        return error.other.isEmpty() ? QStringLiteral("临时文件的名字不是本程序的")
                                     : QStringLiteral("临时文件的名字不是本程序的：%1").arg(error.other);
    case C::JournalForeign:
        return QStringLiteral("不是本程序的日志");
    case C::JournalIncomplete:
        return QStringLiteral("不完整或不是本程序的日志");
    case C::JournalBadLine:
        return QStringLiteral("有一行不是本程序的格式");
    case C::JournalBadPath:
        return QStringLiteral("路径不是本程序写的形式：%1").arg(error.other);
    case C::JournalEmpty:
        return QStringLiteral("日志是空的");
    case C::JournalUnreadable:
        return systemReadReason(error.code);
    case C::IsLink:
        return QStringLiteral("%1 是一个链接").arg(shown(error.file));
    case C::StepNotRegular:
        return QStringLiteral("%1 不是普通文件").arg(shown(error.file));
    case C::NewFileChanged:
        return QStringLiteral("新文件 %1 与日志记录的不同").arg(shown(error.file));
    case C::NewFileGone:
        // Names two files: `file` is the new one that is gone, `other` the one whose content is
        // not what the journal recorded.
        return QStringLiteral("新文件 %1 不见了，%2 也不是日志记录的内容").arg(shown(error.file), shown(error.other));
    case C::RemoveFailed:
        return QStringLiteral("无法删除 %1：%2").arg(shown(error.file), systemReason(error.code));
    case C::ReplaceFailed:
        return QStringLiteral("无法用新文件替换 %1：%2").arg(shown(error.file), systemReason(error.code));
    case C::FolderUnsynced:
        return QStringLiteral("无法确认 %1 已写入磁盘：%2").arg(shown(error.file), systemReason(error.code));
    case C::PathEmpty:
        return QStringLiteral("路径是空的");
    case C::PathControl:
        return QStringLiteral("路径含有控制字符");
    case C::PathBackslash:
        return QStringLiteral("路径含有反斜杠");
    case C::PathColon:
        return QStringLiteral("路径含有盘符或冒号");
    case C::PathAbsolute:
        return QStringLiteral("路径是绝对路径");
    case C::PathEmptyPart:
        return QStringLiteral("路径含有空的一段");
    case C::PathDots:
        return QStringLiteral("路径含有 . 或 ..");
    // What a profile file cannot hold, and a pack's block.
    case C::ValueLineBreak:
        return QStringLiteral("值中含有换行符，写入会破坏文件的行结构");
    case C::SectionUnwritable:
        return sectionUnwritable(error.other);
    case C::KeyUnwritable:
        return keyUnwritable(error.other);
    case C::NotInCodePage:
        // Here error.reason is not a sentence but the name of the code page, and error.other is
        // the text that does not fit it.
        return notInCodePage(error.other, error.reason);
    case C::BlockPlaceInvalid:
        return QStringLiteral("数据块位置无效");
    case C::BackupFolderNotMade:
        return QStringLiteral("无法建立备份文件夹：") + systemReason(error.code);
    case C::BackupFolderIsLink:
        return QStringLiteral("备份文件夹是一个链接，不予写入");
    case C::BackupNotWritten:
        return QStringLiteral("无法写入备份：") + systemReason(error.code);
    case C::KeptIsLink:
        return QStringLiteral("这是一个链接，备份不经链接读取");
    case C::KeptChainTooLong:
        return QStringLiteral("备份文件 %1 损坏：差异链过长").arg(shown(error.file));
    case C::KeptDamaged:
        return QStringLiteral("备份文件 %1 已损坏，不予放回").arg(shown(error.file));
    case C::KeptIncomplete:
        return QStringLiteral("备份文件不完整：应有 %1 字节，只有 %2 字节").arg(error.needed).arg(error.had);
    case C::AfterNotKept:
        return QStringLiteral("这一步没有保留 %1 之后的内容").arg(error.other);
    case C::NoSuchEntry:
        return QStringLiteral("没有第 %1 步").arg(error.entry);
    case C::NoSuchRun:
        return QStringLiteral("没有这次备份：%1").arg(error.other);
    case C::RunFolderIsLink:
        return QStringLiteral("备份文件夹 %1 是一个链接，不予读取").arg(shown(error.other));
    case C::ListIsLink:
        return QStringLiteral("备份清单 %1 是一个链接，不予读取").arg(shown(error.other));
    case C::ListMissing:
        return QStringLiteral("这次备份不完整，没有备份清单 %1").arg(shown(error.other));
    case C::ListUnreadable:
        // The reason comes from the nested error. Without one, within() gives an empty string and
        // the sentence ends after the colon.
        return QStringLiteral("无法读取备份清单 %1：%2")
            .arg(shown(error.other), within(error));
    case C::LinkNotRestored:
        return QStringLiteral("这是一个链接，备份不经链接读取，没有做任何修改");
    // The actions'.
    case C::NotKept:
    case C::CurrentUnreadable:
        return QStringLiteral("%1：%2").arg(shown(error.other), within(error));
    case C::GameFolderIncomplete:
        return QStringLiteral("游戏目录不完整，%1 没有替换").arg(error.other);
    case C::NoCrewFile:
        // A noun, not a sentence, as is the next case: failureMessage() sets it into “找不到%1 %2”
        // for Kind::MissingFile, giving “找不到船员文件” and the path. A full sentence here would break
        // that one.
        return QStringLiteral("船员文件");
    case C::NoCrewBackup:
        return QStringLiteral("船员备份");
    case C::CrewBackupUnusable:
        return QStringLiteral("船员备份 %1 不能用：%2").arg(shown(error.file), within(error));
    case C::CrewBackupNone:
        return QStringLiteral("还没有备份（先使用“船员无敌”）");
    case C::CrewBackupNotRegular:
        return QStringLiteral("这不是普通文件");
    case C::CrewBackupIsLink:
        return QStringLiteral("这是一个链接，船员备份不经链接读取");
    case C::CrewBackupEmpty:
        return QStringLiteral("备份文件是空的");
    case C::CrewBackupNoCrew:
        return QStringLiteral("备份文件里没有船员数据（可能不完整）");
    case C::CrewBackupCutShort:
        return QStringLiteral("备份文件的最后一行不完整（文件可能被截断）");
    case C::CrewBackupFewer:
        // `had` counts the crew in the backup and `needed` the crew in the present file: had 30
        // and needed 50 reads as 30 men against the present 50.
        return QStringLiteral("备份里只有 %1 名船员，比现在的船员文件（%2 名）少（备份可能不完整）")
            .arg(error.had)
            .arg(error.needed);
    case C::KeptUnreadable:
        return QStringLiteral("备份 %1：%2").arg(shown(error.other), within(error));
    case C::NoFolderKnown:
        return QStringLiteral("找不到它所在的文件夹");
    case C::NothingToUndo:
        return QStringLiteral("没有可以撤销的修改");
    case C::NothingToRedo:
        return QStringLiteral("没有可以重做的撤销");
    case C::AlreadyUndone:
        return QStringLiteral("%1 已经撤销过了，不能再撤销").arg(error.other);
    case C::NoSuchStep:
        return QStringLiteral("没有这一步：%1").arg(error.other);
    case C::FolderReadOnlyMark:
        return QStringLiteral("文件夹是只读的");
    case C::FolderNoPermission:
        return QStringLiteral("没有写入这个文件夹的权限");
    case C::FolderNeedsAdministrator:
        return QStringLiteral("需要管理员权限才能写入（例如游戏装在 Program Files 里）");
    case C::ReadOnlyFileSystem:
        return QStringLiteral("磁盘或文件系统是只读的");
    }
    // Reached only with a value that is none of the cases above; whatever text the error carries
    // is better than none.
    return error.reason;
}
} // namespace

// For anything but reading; systemReadReason() is its twin. The two differ in the words for a
// refused permission.
QString systemReason(int code) { return describe(code, false); }
QString systemReadReason(int code) { return describe(code, true); }

// The cause comes first, then what happens to the unfinished change, then the files that could not
// be put back, each part joined by “；”. Nested errors come through here as well, so their own
// remainders are shown inside the outer sentence.
QString reasonText(const Error &error)
{
    QString text = because(error);
    // `left` tells whether a change still waits to be finished. Both texts promise that the next
    // start finishes it, which is the work of recoverInterruptedChanges().
    switch (error.left) {
    case Error::Left::Nothing:
        break;
    case Error::Left::Change:
        text += QStringLiteral("；下次启动时会完成这次修改");
        break;
    case Error::Left::ChangeNotUndone:
        text += QStringLiteral("；已替换的文件未能改回原样，下次启动时会完成这次修改");
        break;
    }
    // One clause for each file, since every one of them now holds new content while others may
    // hold the old.
    for (const QString &file : error.notPutBack)
        text += QStringLiteral("；%1 已被替换，未能改回原样（下次启动时会再试）").arg(shown(file));
    return text;
}

// The full message: a headline with the file, then `lineBreak`, then the reason. The caller
// chooses the separator, so the same text can fill one line or two; an empty string keeps it on
// one.
QString failureMessage(const Error &error, const QString &lineBreak)
{
    using Kind = Error::Kind;
    const QString file = shown(error.file);
    const QString reason = reasonText(error);
    auto with = [&](const char *what) {
        return QStringLiteral("%1 %2：").arg(QString::fromUtf8(what), file) + lineBreak + reason;
    };
    switch (error.kind) {
    case Kind::Read:
        return with("无法读取文件");
    case Kind::Modify:
        return with("无法修改文件");
    case Kind::Write:
        return with("无法写入文件");
    case Kind::MissingFolder:
        return QStringLiteral("找不到文件夹 %1：").arg(file) + lineBreak + reason;
    case Kind::Backup:
        return QStringLiteral("无法备份文件 %1，所以没有做任何修改：").arg(file) + lineBreak + reason;
    // Unlike its neighbours this puts the reason into the headline and ignores `lineBreak`, which
    // is why its causes are worded as nouns.
    case Kind::MissingFile:
        return QStringLiteral("找不到%1 %2").arg(reason, file);
    case Kind::ReadOnly:
        return QStringLiteral("修改器不能写入 %1，现在只能查看，没有做任何修改：").arg(file) + lineBreak + reason;
    case Kind::Unconfirmed:
        return QStringLiteral("已修改，但无法确认已写入磁盘：%1：").arg(file) + lineBreak + reason;
    case Kind::Busy:
        return QStringLiteral("另一个修改器正在修改 %1，这次没有做任何修改，请等它完成后再试：").arg(file) + lineBreak +
               reason;
    // No headline and no file name: the reason stands alone. Errors of Kind::Other therefore have
    // to name the file in their own words, as notPutBackText() does for the plan of an undo.
    case Kind::Declined:
    case Kind::Other:
        break;
    }
    return reason;
}

QString gameRunningQuestion() { return QStringLiteral("游戏正在运行：游戏保存时会覆盖对存档的修改。仍然修改吗？"); }

QString gameRunningLaterNote() { return QStringLiteral("游戏正在运行：对游戏设置的修改要在游戏重新启动后才生效。"); }

// The explanation comes first, then the folder, then one line for each copy, in the order given.
// With two copies that makes four lines.
QStringList virtualStoreNotice(const QString &folder, const QStringList &copies)
{
    QStringList lines{QStringLiteral("游戏读取的不是游戏目录里的这些文件，而是 Windows 另存在 VirtualStore "
                                     "文件夹里的副本，修改器读取、显示、备份和修改的也是这些副本，"
                                     "游戏目录里的原文件保持不变："),
                      QStringLiteral("VirtualStore 文件夹：%1").arg(shown(folder))};
    for (const QString &copy : copies)
        lines << shown(copy);
    return lines;
}

// The process number is always there; the program, what it is doing and since when are added only
// if they are known. The time is turned into local time, so that the player can compare it with
// the clock.
QString holderText(const LockHolder &holder)
{
    QString text = QStringLiteral("进程 %1").arg(holder.process);
    if (!holder.program.isEmpty())
        text += QStringLiteral("（%1）").arg(holder.program);
    if (!holder.doing.isEmpty())
        text += QStringLiteral("：%1").arg(holder.doing);
    if (holder.since.isValid())
        text += QStringLiteral("，%1 开始").arg(holder.since.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    return text;
}

// What an entry says it did.

QString fatigueWords(bool off) { return off ? QStringLiteral("关闭船员疲劳") : QStringLiteral("开启船员疲劳"); }

QString replacementWords(GameFiles::Packs::Kind kind, const QString &boatType)
{
    using K = GameFiles::Packs::Kind;
    // The space belongs to the prefix, so without a boat type the words do not begin with a blank.
    // The torpedo and Basic.cfg kinds leave the prefix out even when a type is given.
    const QString boat = boatType.isEmpty() ? QString() : boatType + u' ';
    switch (kind) {
    case K::ArmourRaise: return boat + QStringLiteral("装甲加强");
    case K::ArmourRestore: return boat + QStringLiteral("恢复默认装甲");
    case K::SpeedRaise: return boat + QStringLiteral("速度加强");
    case K::SpeedRestore: return boat + QStringLiteral("恢复默认速度");
    case K::TorpedoRaise: return QStringLiteral("鱼雷威力加强");
    case K::TorpedoRestore: return QStringLiteral("恢复鱼雷威力");
    case K::DefaultBasicCfg: return QStringLiteral("恢复默认的 Basic.cfg");
    }
    return QString();
}

QString careerStepWords(CareerStep step, const QString &careerFolder, int record)
{
    // Stays empty for a value outside the enumeration, so that the career and the patrol are still
    // named.
    const char *did = "";
    switch (step) {
    case CareerStep::Record: did = "修改记录"; break;
    case CareerStep::CrewInvincible: did = "船员无敌"; break;
    case CareerStep::CrewRestored: did = "恢复船员"; break;
    }
    // cleanPath() drops a trailing slash, after which fileName() would be empty. `record` counts
    // from 0 and the player from 1: record 0 is “第 1 次巡逻”.
    return (QStringLiteral("%1 第 %2 次巡逻：") + QString::fromUtf8(did))
        .arg(QFileInfo(QDir::cleanPath(careerFolder)).fileName())
        .arg(record + 1);
}

namespace {
// Shared by undoWords(), which writes it, and redoWords(), which cuts it off again. Entries keep
// their words, so with a changed prefix the undos already stored would no longer be recognised.
QString undone() { return QStringLiteral("撤销："); }
} // namespace

// The oldest entry gives the name and the others are only counted. With a count of 3 the words end
// in “（及之后的 2 步）”; with 1 nothing is added.
QString undoWords(const BackupStore::Run &oldest, qsizetype count)
{
    QString words = undone() + entryWords(oldest);
    if (count > 1)
        words += QStringLiteral("（及之后的 %1 步）").arg(count - 1);
    return words;
}

// “撤销：关闭船员疲劳” becomes “重做：关闭船员疲劳”. A count of further steps at the end stays, since the redo
// brings those back too.
QString redoWords(const BackupStore::Run &undo)
{
    // The undo's words as undoWords() made them; words of an older version
    // are taken whole.
    const QString words = entryWords(undo);
    return QStringLiteral("重做：") + (words.startsWith(undone()) ? words.mid(undone().size()) : words);
}

// Handed to GameLock::take() by both functions of the recovery as the work that is being done
// under the lock.
QString recoveryDoing() { return QStringLiteral("恢复中断的修改"); }

// A change list's lines.

QString changeText(const ChangeList::FileChanges &file, const ChangeList::Change &change)
{
    using K = ChangeList::Change::Kind;
    // What `before` and `after` hold depends on the kind: values for a key, byte counts for a
    // whole file. All strings go into one arg() call, so that a value such as “%1” from a game
    // file is shown as it is.
    switch (change.kind) {
    case K::Changed:
        return QStringLiteral("[%1] %2：%3 → %4").arg(change.section, change.key, change.before, change.after);
    case K::Added:
        return QStringLiteral("[%1] %2：新增键，值为 %3").arg(change.section, change.key, change.after);
    case K::Removed:
        return QStringLiteral("[%1] %2：删除键，原来的值为 %3").arg(change.section, change.key, change.before);
    case K::NewFile:
        return QStringLiteral("新文件（%1 字节）").arg(change.after);
    case K::DeletedFile:
        return QStringLiteral("文件已删除（原有 %1 字节）").arg(change.before);
    case K::Replaced:
        // The only kind that reads `file`. An empty nowFromPack means that the present content
        // matches no pack, and this is said outright because such a file cannot be named by a pack
        // and a block.
        return QStringLiteral("整个文件已替换：%1 字节 → %2 字节，%3")
            .arg(change.before, change.after,
                 file.nowFromPack.isEmpty() ? QStringLiteral("现在不是任何数据包里的版本")
                                            : QStringLiteral("现在是 %1 里的版本").arg(file.nowFromPack));
    }
    return QString();
}

// The settings.

QString unknownCodePageText(const QString &name) { return QStringLiteral("不认识或不能用于配置文件的代码页：%1").arg(name); }

// The history's entries and kept files.

QString entryWords(const BackupStore::Run &run)
{
    // The words stored with the entry win. Without them the names of its files have to do, without
    // their folders: data/Cfg/basic.cfg alone gives “修改 basic.cfg”.
    if (!run.words.isEmpty())
        return run.words;
    QStringList names;
    for (const BackupStore::Entry &e : run.files)
        names << QFileInfo(e.relative).fileName();
    return QStringLiteral("修改 ") + names.join(QStringLiteral("、"));
}

// Empty for a run that is not damaged, so the result can also serve as a test. plan() uses it as
// the reason for refusing an undo or a redo.
QString damageText(const BackupStore::Run &run)
{
    if (!run.damaged())
        return QString();
    return QStringLiteral("备份清单 %1 的第 %2 行无法识别").arg(shown(run.list())).arg(run.damagedLine);
}

QString unreachableText(const BackupStore::Entry &entry)
{
    using R = BackupStore::Entry::Reach;
    switch (entry.reach) {
    case R::Here:
        break;
    case R::UntrustedPath:
        // pathFault is only a cause. It is wrapped in an Error so that because() can word it, and
        // the list's path faults read like those met elsewhere.
        return QStringLiteral("清单里的路径不可信（%1）")
            .arg(reasonText(Error::of(Error::Kind::Other, entry.relative, entry.pathFault)));
    case R::NoCareersFolder:
        return QStringLiteral("这台电脑上没有存档文件夹，无法放回");
    case R::NoBackupListed:
        return QStringLiteral("清单里没有它的备份");
    }
    return QString();
}

// For one file, where notRestorable() lists several. It says that nothing was modified, so it has
// to be used before the first write, as plan() does.
QString notPutBackText(const BackupStore::Entry &entry)
{
    return QStringLiteral("%1 不能放回，没有做任何修改：%2").arg(entry.label(), unreachableText(entry));
}

QString restoreWords(const QList<BackupStore::Entry> &files)
{
    // The first file names the run for all of them, so the files are expected to come from one
    // entry. value(0) does not fail on an empty list, but the words would name nothing; restore()
    // does not ask for them then.
    const QString run = files.value(0).run;
    const qint64 id = BackupStore::entryNumber(run);
    // Number 0 means that the run's name gives no step number, and the name itself is shown.
    // Number 12 with 3 files gives “恢复：第 12 步的 3 个文件”.
    return id ? QStringLiteral("恢复：第 %1 步的 %2 个文件").arg(id).arg(files.size())
              : QStringLiteral("恢复：%1 的 %2 个文件").arg(run).arg(files.size());
}

// Names all the files that stand in the way at once, so the player need not find them one by one;
// files that could be put back are left out.
QString notRestorable(const QList<BackupStore::Entry> &files)
{
    QStringList cannot;
    for (const BackupStore::Entry &e : files)
        if (!e.reachable())
            cannot << QStringLiteral("%1：%2").arg(e.label(), unreachableText(e));
    return QStringLiteral("无法恢复，没有做任何修改。这些文件不能放回：") + cannot.join(QStringLiteral("；"));
}

QString problemText(const Journal::Problem &problem)
{
    using O = Journal::Problem::Outcome;
    const QString journal = shown(problem.journal);
    QStringList why;
    // Each fault is worded in full first. The outcomes in the switch show the first one, and
    // value(0) leaves the brackets empty rather than failing when there is none; an unfinished
    // change shows them all.
    for (const Error &fault : problem.faults)
        why << reasonText(fault);
    switch (problem.outcome) {
    case O::MovedAside:
        return QStringLiteral("日志 %1 没有执行（%2），已移到 %3").arg(journal, why.value(0), shown(problem.movedTo));
    case O::Removed:
        return QStringLiteral("日志 %1 没有执行（%2），已删除").arg(journal, why.value(0));
    case O::LeftInPlace:
        // problem.code is the system's reason why the journal could not be moved away, not why it
        // was not carried out.
        return QStringLiteral("日志 %1 没有执行（%2），也无法移开：%3")
            .arg(journal, why.value(0), systemReason(problem.code));
    // Leaves the switch for the sentence below, which also warns that these files are not modified
    // until the change is finished. recoverInterruptedChanges() keeps to this and returns before
    // it touches the leftovers.
    case O::Unfinished:
        break;
    }
    return QStringLiteral("上次中断的修改（日志 %1）没有完成：%2。在它完成之前不会修改这些文件")
        .arg(journal, why.join(QStringLiteral("；")));
}

QStringList problemTexts(const std::vector<Journal::Problem> &problems)
{
    QStringList lines;
    for (const Journal::Problem &p : problems)
        lines << problemText(p);
    return lines;
}

// Change files.

QString refusalReason(const ChangeFile::Refusal &refusal)
{
    using W = ChangeFile::Refusal::Why;
    // What `text` holds depends on `why`: a path, a section or key name, the expected first line,
    // or text beyond the code page.
    const QString &text = refusal.text;
    switch (refusal.why) {
    case W::TooLarge:
        // An empty text drops the name from the sentence; otherwise it is the path of the file
        // that is too large.
        return text.isEmpty() ? QStringLiteral("文件超过 16 MB，不是修改文件")
                              : QStringLiteral("%1 超过 16 MB，不是修改文件").arg(shown(text));
    case W::Unreadable:
        return QStringLiteral("无法读取 %1：%2")
            .arg(shown(text), refusal.error ? reasonText(*refusal.error) : QString());
    case W::NotOurs:
        return QStringLiteral("不是本程序的修改文件：第一行应为“%1”").arg(text);
    case W::NewerFormat:
        return QStringLiteral("修改文件的格式版本是本程序不认识的（可能来自更新的版本）");
    case W::CutShort:
        return QStringLiteral("文件不完整：最后一行没有换行，文件可能被截断");
    case W::NotUtf8:
        return QStringLiteral("不是 UTF-8 文本");
    case W::BadEscape:
        return QStringLiteral("转义写法不对（反斜杠后只能是 \\、t、n 或 r）");
    case W::UnknownLine:
        return QStringLiteral("不认识的一行：应以 key 或 block 开头");
    case W::MissingFields:
        return QStringLiteral("缺少字段：应有 %1 个，只有 %2 个").arg(refusal.wanted).arg(refusal.had);
    case W::TooManyFields:
        return QStringLiteral("字段过多：应有 %1 个，却有 %2 个").arg(refusal.wanted).arg(refusal.had);
    case W::UnknownArea:
        return QStringLiteral("区域只能是 game 或 careers");
    case W::PathEmpty:
        return QStringLiteral("文件路径是空的");
    case W::PathBackslash:
        return QStringLiteral("文件路径“%1”含有反斜杠").arg(text);
    case W::PathColon:
        return QStringLiteral("文件路径“%1”含有盘符或冒号").arg(text);
    case W::PathAbsolute:
        return QStringLiteral("文件路径“%1”是绝对路径").arg(text);
    case W::PathOutside:
        // The area decides which folder the path would leave: the game's or the one of the
        // careers.
        return QStringLiteral("文件路径“%1”指向%2之外")
            .arg(text, refusal.area == BackupArea::Game ? QStringLiteral("游戏目录") : QStringLiteral("存档文件夹"));
    case W::PathNotClean:
        return QStringLiteral("文件路径“%1”不规范").arg(text);
    case W::PathControl:
        return QStringLiteral("文件路径“%1”含有控制字符").arg(text);
    case W::CareerUnnamed:
        return QStringLiteral("存档文件“%1”没有写明是哪个存档").arg(text);
    case W::PathLineBreak:
        return QStringLiteral("文件路径含有换行");
    case W::BlockOutsideGame:
        return QStringLiteral("数据包只能替换游戏目录里的文件");
    case W::UnknownPack:
        return QStringLiteral("“%1”不是本程序认识的数据包").arg(refusal.pack);
    case W::NoSuchBlock:
        return QStringLiteral("数据包 %1 没有第 %2 块").arg(refusal.pack, refusal.block);
    case W::ProfileBlock:
        return QStringLiteral("配置文件只按键修改，不整个替换");
    case W::BlockOfOtherFile:
        return QStringLiteral("数据包 %1 的第 %2 块不是 %3").arg(refusal.pack, refusal.block, text);
    case W::SameFileTwice:
        // `earlier` is the line that replaced the file first, so the player can find both lines of
        // the clash.
        return QStringLiteral("与第 %1 行替换的是同一个文件").arg(refusal.earlier);
    case W::NotProfile:
        return QStringLiteral("%1 不是配置文件，不能按键修改").arg(text);
    case W::BadSection:
        // The same words as for an Error with this cause, so a bad name reads alike in an edit and
        // in a change file.
        return sectionUnwritable(text);
    case W::BadKey:
        return keyUnwritable(text);
    case W::NameLineBreak:
        return QStringLiteral("节名或键名含有换行，写入会破坏文件的行结构");
    case W::ValueLineBreak:
        return QStringLiteral("值中含有换行，写入会破坏文件的行结构");
    case W::BeyondCodePage:
        return notInCodePage(text, refusal.codePage);
    case W::SameKeyTwice:
        return QStringLiteral("与第 %1 行是同一个键").arg(refusal.earlier);
    }
    return QString();
}

QString refusalText(const ChangeFile::Refusal &refusal)
{
    const QString reason = refusalReason(refusal);
    return refusal.line > 0 ? QStringLiteral("第 %1 行：%2").arg(refusal.line).arg(reason) : reason;
}

QString changeItemReason(const ChangeFile::Item &item)
{
    using W = ChangeFile::Item::Why;
    // For a file among the careers the first part of the path is the career's folder: “A/B.cfg”
    // gives “A”. Only the two cases about careers use it.
    const QString career = item.key.file.section(u'/', 0, 0);
    switch (item.why) {
    case W::None:
        // Nothing stands in the way of this item, and the result is empty.
        break;
    case W::KeyNotRemoved:
        return QStringLiteral("本程序不删除键，请自己删除");
    case W::NoPackVersion:
        return QStringLiteral("这里的数据包 %1 里没有这个文件的版本").arg(item.block.pack);
    case W::NoFolder:
        return QStringLiteral("这里没有文件夹 %1").arg(shown(item.folder));
    case W::NoCareersFolder:
        return QStringLiteral("找不到存档文件夹，存档“%1”的修改无法应用").arg(career);
    case W::NoCareer:
        return QStringLiteral("这里没有存档“%1”").arg(career);
    }
    return QString();
}

QString changeValueText(const std::optional<QString> &value)
{
    // No value and an empty value differ: a key that is there with nothing after it shows as empty
    // text, a key that is not there as “（没有这个键）”.
    return value ? *value : QStringLiteral("（没有这个键）");
}

QString changeItemText(const ChangeFile::Item &item)
{
    // A block replaces a whole file and has no old or new value, so it returns before item.key is
    // read.
    if (item.isBlock)
        return QStringLiteral("%1:%2：用 %3 的第 %4 块替换整个文件")
            .arg(areaName(item.block.area), item.block.file, item.block.pack)
            .arg(item.block.block);
    const ChangeFile::KeyLine &k = item.key;
    QString text = QStringLiteral("%1:%2 [%3] %4：%5 → %6")
                       .arg(areaName(k.area), k.file, k.section, k.key, changeValueText(k.old),
                            changeValueText(k.now));
    // In a conflict the value found here is added, so all three can be compared: “1 → 0，现在是 2”
    // means that the change expected 1, would write 0 and found 2.
    if (item.state == ChangeFile::Item::State::Conflict)
        text += QStringLiteral("，现在是 %1").arg(changeValueText(item.current));
    return text;
}

namespace {
// The label has the form of areaName(), a colon and the relative path, as in the lines of
// changeItemText(), so a file is named alike in both.
QString uncarriedText(const ChangeFile::Uncarried &file)
{
    const QString label = areaName(file.area) + u':' + file.relative;
    switch (file.why) {
    case ChangeFile::Uncarried::Why::Removed:
        return QStringLiteral("%1：文件被删除，无法带走").arg(label);
    case ChangeFile::Uncarried::Why::NotInPack:
        return QStringLiteral("%1：整个文件被替换成了不是任何数据包里的版本，无法带走").arg(label);
    }
    return QString();
}
} // namespace

// One line for each file, in the order given; an empty list gives no lines, so there is no heading
// to suppress.
QStringList uncarriedTexts(const QList<ChangeFile::Uncarried> &files)
{
    QStringList lines;
    for (const ChangeFile::Uncarried &file : files)
        lines << uncarriedText(file);
    return lines;
}

QString changeFileStepWords(const QString &name) { return QStringLiteral("应用修改文件：%1").arg(name); }

QString noAfterKeptText(const QString &entry)
{
    return QStringLiteral("%1 是旧版本留下的备份，没有记录修改之后的样子，不能导出").arg(entry);
}

// Uses reasonText() and not failureMessage(), because the entry and the file are already named in
// front; a headline would name the file twice.
QString keptFileReason(const QString &entry, const QString &file, const Error &error)
{
    return QStringLiteral("%1 的 %2：%3").arg(entry, file, reasonText(error));
}

QString folderGoneText(const QString &fileName) { return QStringLiteral("文件夹不在，%1 没有写入").arg(fileName); }
