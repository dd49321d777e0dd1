// The editor's actions without a window: what one action does to the
// files, and how a failure stops it. This program links no widgets.
#include "actions/basecfg.h"
#include "actions/career.h"
#include "actions/gameedit.h"
#include "actions/gamefiles.h"
#include "actions/replacements.h"
#include "storage/gamelock.h"
#include "support/gamefixture.h"

#include <QtTest>

#include <memory>

// Makes Error known to Qt's type system, through which addColumn<Error> and QFETCH(Error, ...)
// carry whole errors as test data further down.
Q_DECLARE_METATYPE(Error)

class TestActions : public QObject, public GameFixture {
    Q_OBJECT

private slots:
    // Qt Test calls init before each test function and again before each data row, and skips the
    // function when init fails. makeGame answers with an empty string when all went well;
    // comparing, rather than verifying, puts its text into the test output otherwise.
    void init() { QCOMPARE(makeGame(), QString()); }

    // Sets the reserve count through one edit and reads it back through a second, so the slots
    // looked at come from what the first edit finished and not from its own memory of the change.
    void reserveCountFillsAndEmptiesSlots()
    {
        using namespace GameFiles::Torpedo;
        GameEdit e = edit();
        QVERIFY(Loadout::setCount(e, GameFiles::Boat::VIIC, 0, Reserve, "2", 2).ok());
        QVERIFY(e.end().ok());
        GameEdit after = edit();
        QCOMPARE(Loadout::count(after, GameFiles::Boat::VIIC, Reserve), QString("2"));
        QVERIFY(!Loadout::slotType(after, GameFiles::Boat::VIIC, 0, Reserve, 0).isEmpty());
        QVERIFY(!Loadout::slotType(after, GameFiles::Boat::VIIC, 0, Reserve, 1).isEmpty());
        // Slots count from 0: with a count of 2, slots 0 and 1 must hold a torpedo and slot 2 is
        // the first that must be empty. The number given as the message tells which slot of the
        // loop failed.
        for (int s = 2; s <= maxReserveSlot; ++s)
            QVERIFY2(Loadout::slotType(after, GameFiles::Boat::VIIC, 0, Reserve, s).isEmpty(), qPrintable(QString::number(s)));
    }

    // A failed write stops the action: nothing of it reaches the disk, and
    // the caller is told once.
    void failureStopsTheActionAndIsToldOnce()
    {
        // Taken while UboatD.dat still exists; the comparison at the end has to allow for its
        // removal.
        const auto before = Fixtures::snapshot(game());
        QFile::remove(game() + "/UboatD.dat");
        GameEdit e = edit();
        int told = 0;
        // A failed check in here leaves only the lambda, not the test function, but Qt Test still
        // records it as a failure of the test.
        e.onFailure = [&](const Error &f) {
            ++told;
            QCOMPARE(f.kind, Error::Kind::Read);
            QVERIFY(failureMessage(f).contains("UboatD.dat"));
        };
        // Succeeds, since it does not need the removed file. It gives the action a change that the
        // later failure must drop.
        QVERIFY(FatigueSwitch::switchOff(e).ok());
        // Each call after the failure returns it, the one told.
        const Result<void> replaced = Replacements::apply(e, GameFiles::Packs::ArmourRaise, GameFiles::Boat::IIA);
        QVERIFY(replaced.failed());
        QCOMPARE(replaced.error().kind, Error::Kind::Read);
        QVERIFY(failureMessage(replaced.error()).contains("UboatD.dat"));
        // Changes the fatigue values, as the call that succeeded above did. It fails only because
        // the action already has, and so must return the same message as the replacement.
        const Result<void> restored = FatigueSwitch::restoreDefault(e);
        QVERIFY(restored.failed());
        QCOMPARE(failureMessage(restored.error()), failureMessage(replaced.error()));
        const Result<void> ended = e.end();
        QVERIFY(ended.failed());
        QCOMPARE(failureMessage(ended.error()), failureMessage(replaced.error()));
        // Three calls returned the failure (apply, restoreDefault and end), yet the handler ran
        // once.
        QCOMPARE(told, 1);
        auto after = Fixtures::snapshot(game());
        QCOMPARE(after.size(), before.size() - 1);
        // Puts the file this test removed itself back into the later snapshot. If the two are then
        // equal, the fatigue change made before the failure never reached the disk.
        after.insert("UboatD.dat", before.value("UboatD.dat"));
        QCOMPARE(after, before);
    }

    // A file the action needs that is missing stops it with that failure,
    // told once; what it wrote before is dropped.
    void aMissingFileIsTheActionsFailure()
    {
        const QString career = careers() + "/王海";
        const QString crew = GameFiles::Career::crewFile(career, 0, Crew::Mode::AfterPatrol, GameFiles::Career::crewExtension);
        // Checked, because a wrong path would leave the crew file in place and the action would
        // have nothing to fail on.
        QVERIFY(QFile::remove(crew));
        // Taken after the removal, so the snapshots can be compared directly at the end, without
        // the allowance the previous test makes.
        const auto before = Fixtures::snapshot(careers());
        GameEdit e = edit();
        QList<Error> told;
        e.onFailure = [&](const Error &f) { told << f; };
        const Result<void> made = Crew::makeInvincible(e, career, 0, Crew::Mode::AfterPatrol);
        QVERIFY(made.failed());
        QCOMPARE(made.error().kind, Error::Kind::MissingFile);
        QCOMPARE(told.size(), 1);
        QCOMPARE(failureMessage(told[0]), failureMessage(made.error()));
        QVERIFY(e.end().failed());
        QCOMPARE(Fixtures::snapshot(careers()), before);
    }

    // Another writer in the way is the action's one failure: the files the
    // action then cannot see are not missing to it, nor told as missing.
    void aWriterInTheWayIsTheOnlyFailureTold()
    {
        // Holds the careers folder only, while the edit below asks for the game folder as well:
        // one folder in use is enough to make the action busy. The lock lasts until release()
        // further down.
        auto other = GameLock::take(locks(), {careers()}, "测试中的另一个修改器");
        QVERIFY(other);
        GameEdit e = edit();
        e.lockFolders({game(), careers()}, QStringLiteral("测试"));
        QList<Error> told;
        e.onFailure = [&](const Error &f) { told << f; };
        const Result<void> made = Crew::makeInvincible(e, careers() + "/王海", 0, Crew::Mode::AfterPatrol);
        QVERIFY(made.failed());
        QCOMPARE(made.error().kind, Error::Kind::Busy);
        QCOMPARE(told.size(), 1);
        QCOMPARE(told[0].kind, Error::Kind::Busy);
        QVERIFY(e.end().failed());
        other->release();
        // The same edit works again: end() closed the failed action, so its failure does not carry
        // over into the next one once the other writer has let go.
        QVERIFY(Crew::makeInvincible(e, careers() + "/王海", 0, Crew::Mode::AfterPatrol).ok());
        QVERIFY(e.end().ok());
        // Still the one failure from before; the action that succeeded told nothing.
        QCOMPARE(told.size(), 1);
    }

    // A crew kept before an earlier press is kept as it is when it could be
    // put back, and kept anew from the crew when it could not: told from
    // the start of a long backup where the start settles it, from the whole
    // file where it does not.
    void aCrewBackupIsJudgedAsAWholeFile_data()
    {
        // The bytes placed as the backup before the press, and whether the press must leave them
        // as they are (true) or replace them with the crew as it stood (false).
        QTest::addColumn<QByteArray>("backup");
        QTest::addColumn<bool>("usable");
        // Builds `count` sections numbered from `from`, each closed by a blank line: members(0, 3)
        // gives CREW_MEMBER_0 to CREW_MEMBER_2 and ends in two line breaks, four bytes in all.
        auto members = [](int from, int count) {
            QByteArray out;
            for (int i = from; i < from + count; ++i)
                out += "[CREW_MEMBER_" + QByteArray::number(i) + "]\r\nname=N" + QByteArray::number(i) +
                       "\r\nType=1\r\nHitPoints=100\r\n\r\n";
            return out;
        };
        // One line is 2 + 78 + 2 = 82 bytes, so the loop below stops after 110 lines, at 9020
        // bytes. With this in front, no crew section appears in the first 8192 bytes.
        const QByteArray comment = "; " + QByteArray(78, 'x') + "\r\n";
        QByteArray preamble; // longer than the start that is looked at
        while (preamble.size() < 9000)
            preamble += comment;
        const QByteArray many = members(0, 600);
        // Guards the test data itself: the 600 members come to 32780 bytes, against the 24576
        // asked for. Shorter member texts could otherwise turn the "long" rows into short ones
        // unnoticed.
        QVERIFY(many.size() > 3 * 8192);
        QTest::newRow("short") << members(0, 3) << true;
        // Cutting four bytes takes off both closing line breaks, leaving HitPoints=100 as an
        // unfinished last line. The value looks complete, but the file may have been cut there, so
        // it is not usable.
        QTest::newRow("short, no last line break") << members(0, 3).chopped(4) << false;
        // A lone CR does not count as a line break, while the LF-only row below is accepted.
        QTest::newRow("short, CR only") << QByteArray(members(0, 3)).replace("\r\n", "\r") << false;
        QTest::newRow("long") << many << true;
        QTest::newRow("long, no last line break") << many.chopped(4) << false;
        QTest::newRow("long, LF only") << QByteArray(many).replace("\r\n", "\n") << true;
        QTest::newRow("long, members after a long preamble") << preamble + many << true;
        QTest::newRow("long, no member") << preamble + preamble << false;
        // The order of the sections does not matter: member 0 comes last, after 1 to 300, and
        // still makes the backup usable.
        QTest::newRow("long, first member only late") << preamble + members(1, 300) + members(0, 1) << true;
        // The name line alone is 20000 characters, so the beginning of the file holds the
        // section's header and then no further line break. The judgement has to come from the
        // rest.
        QTest::newRow("long, no line break after the start")
            << "[CREW_MEMBER_0]\r\nname=" + QByteArray(20000, 'n') + "\r\n" + many << true;
        // Two sections share the name CREW_MEMBER_0, and the first holds nothing but comment
        // lines. The keys in the second do not make up for it.
        QTest::newRow("long, first member without keys")
            << "[CREW_MEMBER_0]\r\n" + preamble + "[CREW_MEMBER_0]\r\nname=N\r\n" + many << false;
        // Two bytes are set aside for the line break, so this file is 8192 bytes and the next
        // 8193. Here the cut falls inside the last value, turning HitPoints=100 into HitPoints=10;
        // the backup is still usable, as its last line is ended.
        QTest::newRow("exactly twice the start") << members(0, 300).left(8192 - 2) + "\r\n" << true;
        QTest::newRow("one byte longer") << members(0, 300).left(8193 - 2) + "\r\n" << true;
    }
    void aCrewBackupIsJudgedAsAWholeFile()
    {
        QFETCH(QByteArray, backup);
        QFETCH(bool, usable);
        const QString career = careers() + "/王海";
        namespace C = GameFiles::Career;
        const QString crew = C::crewFile(career, 0, Crew::Mode::AfterPatrol, C::crewExtension);
        const QString caa = C::crewFile(career, 0, Crew::Mode::AfterPatrol, C::crewBackupExtension);
        // Stands for a backup left by an earlier press; it must be in place before makeInvincible
        // runs, which decides whether to keep it.
        QVERIFY(Fixtures::writeFile(caa, backup));
        // Read before the press, because the press changes the crew file and these are the bytes a
        // new backup must hold.
        const QByteArray before = Fixtures::readFile(crew);
        GameEdit e = edit();
        QVERIFY(Crew::makeInvincible(e, career, 0, Crew::Mode::AfterPatrol).ok());
        QVERIFY(e.end().ok());
        QCOMPARE(Fixtures::readFile(caa), usable ? backup : before);
        // The crew is changed in either case; only what happens to the backup depends on the row.
        QVERIFY(Fixtures::readFile(crew) != before);
    }

    // The guard's no stops the action before its first change of a career:
    // nothing written, nothing told, every later call of the action returns
    // the same outcome, and the next action asks again.
    void aNoFromTheGuardIsDeclinedAndToldToNoOne_data()
    {
        QTest::addColumn<bool>("wholeFile"); // a file replaced whole, or a value set
        QTest::newRow("value") << false;
        QTest::newRow("whole file") << true;
    }
    void aNoFromTheGuardIsDeclinedAndToldToNoOne()
    {
        QFETCH(bool, wholeFile);
        const QString career = careers() + "/王海";
        const QString crew = GameFiles::Career::crewFile(career, 0, Crew::Mode::AfterPatrol, GameFiles::Career::crewExtension);
        const auto before = Fixtures::snapshot(careers());
        const auto gameBefore = Fixtures::snapshot(game());
        GameEdit e = edit();
        int asked = 0, told = 0;
        bool allow = false;
        // The callback reads `allow` by reference, so setting it to true later changes the answer
        // of the guard already installed.
        e.guardChanges(careers(), [&] {
            ++asked;
            return allow;
        });
        e.onFailure = [&](const Error &) { ++told; };
        // The game's own files are not guarded.
        QVERIFY(FatigueSwitch::switchOff(e).ok());
        QCOMPARE(asked, 0);
        // Both ways of changing a career, a file replaced whole and values set in it, must pass
        // the same guard.
        const Result<void> refused = wholeFile ? e.replaceFiles({{crew, QByteArray("[CREW_MEMBER_0]\r\n")}})
                                               : Crew::makeInvincible(e, career, 0, Crew::Mode::AfterPatrol);
        QVERIFY(refused.failed());
        QVERIFY(refused.error().declined());
        // A declined change carries no words, so a caller that shows the message would have
        // nothing to show.
        QCOMPARE(failureMessage(refused.error()), QString());
        QCOMPARE(asked, 1);
        // Aims at the game's own configuration, which is not guarded. It is refused because the
        // action has already been declined, and the guard is not asked about it.
        const Result<void> later = e.set(GameFiles::Fatigue::section, GameFiles::Fatigue::markerKey, "1", GameFiles::basicCfg);
        QVERIFY(later.failed());
        QVERIFY(later.error().declined());
        const Result<void> ended = e.end();
        QVERIFY(ended.failed());
        QVERIFY(ended.error().declined());
        QCOMPARE(told, 0);
        QCOMPARE(Fixtures::snapshot(careers()), before);
        // The fatigue switch had succeeded before the guard said no, and is dropped with the rest
        // of the action.
        QCOMPARE(Fixtures::snapshot(game()), gameBefore);

        allow = true;
        QVERIFY(Crew::makeInvincible(e, career, 0, Crew::Mode::AfterPatrol).ok());
        // One question for the declined action and one for this one: the earlier no was not
        // remembered past end().
        QCOMPARE(asked, 2);
        QVERIFY(e.end().ok());
        QVERIFY(Fixtures::snapshot(careers()) != before);
        QCOMPARE(told, 0);
    }

    // One edit kept from press to press, as the window keeps it: what
    // another program leaves in a file between two presses is what the next
    // one reads, also a change of one value in place, or the bytes an earlier
    // press read put back.
    void aKeptEditReadsWhatAnotherWriterLeft()
    {
        namespace F = GameFiles::Fatigue;
        const QString key = QStringLiteral("RegularFactor00");
        const QByteArray original = Fixtures::readFile(cfg());
        GameEdit e = edit();
        const QString before = e.get(F::section, key, GameFiles::basicCfg);
        QVERIFY(e.end().ok());
        // If the file already held 0.00, reading 0.00 after the switch would prove nothing.
        QVERIFY(before != "0.00");
        QVERIFY(FatigueSwitch::switchOff(e).ok());
        QVERIFY(e.end().ok());
        QCOMPARE(e.get(F::section, key, GameFiles::basicCfg), QString("0.00"));
        QVERIFY(e.end().ok());

        QByteArray changed = Fixtures::readFile(cfg());
        const qsizetype size = changed.size();
        // 0.00 and 0.07 have the same length, so the file's size cannot give the change away. The
        // checks below make sure that the text was found and that the size did stay the same.
        changed.replace(key.toLatin1() + "=0.00\r\n", key.toLatin1() + "=0.07\r\n");
        QVERIFY(changed != Fixtures::readFile(cfg()));
        QCOMPARE(changed.size(), size);
        QVERIFY(Fixtures::writeFile(cfg(), changed));
        QCOMPARE(e.get(F::section, key, GameFiles::basicCfg), QString("0.07"));
        QVERIFY(e.end().ok());

        // These are the very bytes the first press read. The edit must now return the first value,
        // not the 0.07 it read last, and the switch after it must write the zeros again.
        QVERIFY(Fixtures::writeFile(cfg(), original));
        QCOMPARE(e.get(F::section, key, GameFiles::basicCfg), before);
        QVERIFY(FatigueSwitch::switchOff(e).ok());
        QVERIFY(e.end().ok());
        QCOMPARE(e.get(F::section, key, GameFiles::basicCfg), QString("0.00"));
        QVERIFY(e.end().ok());
    }

    // What the actions found is said from its cause, in the same words the
    // window and the commands always showed: the causes the tests of the
    // actions do not reach at all are pinned here.
    void anActionsCauseIsSaidAsBefore_data()
    {
        using C = Error::Cause;
        using K = Error::Kind;
        QTest::addColumn<Error>("error");
        QTest::addColumn<QString>("message");
        // Expected paths go through toNativeSeparators because the messages show them in the
        // platform's form, with backslashes on Windows.
        const QString bak = QDir::toNativeSeparators("/g/王海/crew.bak");
        // Takes the error by value, lets `fill` set fields on that copy and returns it, so a row
        // can be written as one expression.
        auto with = [](Error e, auto fill) {
            fill(e);
            return e;
        };
        // Sets `why` as the error behind `e`. In the rows using it, the outer error gives the
        // opening words and the inner one the reason at the end.
        auto behind = [](Error e, const Error &why) {
            e.within = std::make_shared<const Error>(why);
            return e;
        };
        // Shared by two rows below as the inner error. Its own path, /g/x.dat, does not show in
        // the first of them: the words name the outer error's path and `other`.
        const Error tooShort = with(Error::of(K::Read, "/g/x.dat", C::TooShort), [](Error &e) {
            e.needed = 10;
            e.had = 3;
        });
        // Three places feed this message: the outer path is the file that was not backed up,
        // `other` the place the backup was to go, and the inner cause the reason.
        QTest::newRow("not kept")
            << behind(with(Error::of(K::Backup, "/g/data/Cfg/basic.cfg", C::NotKept, 28),
                           [](Error &e) { e.other = "/b/objects/ab"; }),
                      Error::of(K::Write, "/b/objects/ab", C::BackupFolderIsLink))
            << "无法备份文件 " + QDir::toNativeSeparators("/g/data/Cfg/basic.cfg") + "，所以没有做任何修改： " +
                   QDir::toNativeSeparators("/b/objects/ab") + "：备份文件夹是一个链接，不予写入";
        QTest::newRow("game folder incomplete")
            << with(Error::of(K::MissingFolder, "/g/data/Air", C::GameFolderIncomplete),
                    [](Error &e) { e.other = "Air.dat"; })
            << "找不到文件夹 " + QDir::toNativeSeparators("/g/data/Air") + "： 游戏目录不完整，Air.dat 没有替换";
        QTest::newRow("no crew file") << Error::of(K::MissingFile, "/g/王海/crew.cfg", C::NoCrewFile)
                                      << "找不到船员文件 " + QDir::toNativeSeparators("/g/王海/crew.cfg");
        QTest::newRow("no crew backup") << Error::of(K::MissingFile, "/g/王海/crew.bak", C::NoCrewBackup)
                                        << "找不到船员备份 " + bak;
        // The outer error for the five rows that follow, which differ only in the cause behind it;
        // `cannot` is the opening they share.
        const Error unusable = Error::of(K::Other, "/g/王海/crew.bak", C::CrewBackupUnusable);
        const QString cannot = "船员备份 " + bak + " 不能用：";
        QTest::newRow("crew backup a link")
            << behind(unusable, Error::of(K::Other, "/g/王海/crew.bak", C::CrewBackupIsLink))
            << cannot + "这是一个链接，船员备份不经链接读取";
        QTest::newRow("crew backup empty") << behind(unusable, Error::of(K::Other, "", C::CrewBackupEmpty))
                                           << cannot + "备份文件是空的";
        QTest::newRow("crew backup without a crew") << behind(unusable, Error::of(K::Other, "", C::CrewBackupNoCrew))
                                                    << cannot + "备份文件里没有船员数据（可能不完整）";
        QTest::newRow("crew backup cut short") << behind(unusable, Error::of(K::Other, "", C::CrewBackupCutShort))
                                               << cannot + "备份文件的最后一行不完整（文件可能被截断）";
        QTest::newRow("crew backup smaller")
            << behind(unusable, with(Error::of(K::Other, "", C::CrewBackupFewer),
                                     [](Error &e) {
                                         // Here the two fields count crew members, not bytes as in
                                         // tooShort: `had` is what the backup holds, `needed` what
                                         // the present crew file holds.
                                         e.had = 2;
                                         e.needed = 30;
                                     }))
            << cannot + "备份里只有 2 名船员，比现在的船员文件（30 名）少（备份可能不完整）";
        // Without an outer error, the reason stands alone, with no path in front.
        QTest::newRow("no crew backup yet") << Error::of(K::Other, "", C::CrewBackupNone)
                                            << "还没有备份（先使用“船员无敌”）";
        QTest::newRow("crew backup not a file") << Error::of(K::Other, "", C::CrewBackupNotRegular) << "这不是普通文件";
        QTest::newRow("kept copy unreadable")
            << behind(with(Error::of(K::Read, "/b/1/a", C::KeptUnreadable), [](Error &e) { e.other = "/b/1/a"; }),
                      tooShort)
            << "无法读取文件 " + QDir::toNativeSeparators("/b/1/a") + "： 备份 " + QDir::toNativeSeparators("/b/1/a") +
                   "：文件太短：需要至少 10 字节，只有 3 字节";
        QTest::newRow("file now unreadable")
            << behind(with(Error::of(K::Other, "/g/x.dat", C::CurrentUnreadable), [](Error &e) { e.other = "/g/x.dat"; }),
                      tooShort)
            << QDir::toNativeSeparators("/g/x.dat") + "：文件太短：需要至少 10 字节，只有 3 字节";
        QTest::newRow("no folder known") << Error::of(K::Other, "game:x.dat", C::NoFolderKnown)
                                         << "找不到它所在的文件夹";
        QTest::newRow("nothing to undo") << Error::of(K::Other, "/b", C::NothingToUndo) << "没有可以撤销的修改";
        QTest::newRow("nothing to redo") << Error::of(K::Other, "/b", C::NothingToRedo) << "没有可以重做的撤销";
        QTest::newRow("undone already")
            << with(Error::of(K::Other, "/b", C::AlreadyUndone), [](Error &e) { e.other = "#12"; })
            << "#12 已经撤销过了，不能再撤销";
        QTest::newRow("no such step") << with(Error::of(K::Other, "/b", C::NoSuchStep), [](Error &e) { e.other = "7"; })
                                      << "没有这一步：7";
        // The opening shared by the four read-only rows, whose errors have the same kind and path
        // and differ only in their cause.
        const QString readOnly = "修改器不能写入 " + QDir::toNativeSeparators("/g/data") + "，现在只能查看，没有做任何修改： ";
        QTest::newRow("folder read-only") << Error::of(K::ReadOnly, "/g/data", C::FolderReadOnlyMark)
                                          << readOnly + "文件夹是只读的";
        QTest::newRow("folder not permitted") << Error::of(K::ReadOnly, "/g/data", C::FolderNoPermission)
                                              << readOnly + "没有写入这个文件夹的权限";
        QTest::newRow("folder for administrators")
            << Error::of(K::ReadOnly, "/g/data", C::FolderNeedsAdministrator)
            << readOnly + "需要管理员权限才能写入（例如游戏装在 Program Files 里）";
        QTest::newRow("read-only file system") << Error::of(K::ReadOnly, "/g/data", C::ReadOnlyFileSystem)
                                               << readOnly + "磁盘或文件系统是只读的";
    }
    void anActionsCauseIsSaidAsBefore()
    {
        QFETCH(Error, error);
        QFETCH(QString, message);
        QCOMPARE(failureMessage(error, " "), message);
    }

    // The words an entry keeps of what it did, as the history lists them.
    void anEntrysWordsAreAsBefore()
    {
        using K = GameFiles::Packs::Kind;
        QCOMPARE(fatigueWords(true), QString("关闭船员疲劳"));
        QCOMPARE(fatigueWords(false), QString("开启船员疲劳"));
        QCOMPARE(replacementWords(K::ArmourRaise, "IXB"), QString("IXB 装甲加强"));
        QCOMPARE(replacementWords(K::SpeedRestore, "VIIC"), QString("VIIC 恢复默认速度"));
        QCOMPARE(replacementWords(K::TorpedoRaise), QString("鱼雷威力加强"));
        QCOMPARE(replacementWords(K::DefaultBasicCfg), QString("恢复默认的 Basic.cfg"));
        // Patrols are numbered from 0 in the code and from 1 in the words: 0, 2 and 9 read as 1, 3
        // and 10. The closing slash must not cost the career its name.
        QCOMPARE(careerStepWords(CareerStep::Record, "/c/王海/", 0), QString("王海 第 1 次巡逻：修改记录"));
        QCOMPARE(careerStepWords(CareerStep::CrewInvincible, "/c/王海", 2), QString("王海 第 3 次巡逻：船员无敌"));
        QCOMPARE(careerStepWords(CareerStep::CrewRestored, "/c/王海", 9), QString("王海 第 10 次巡逻：恢复船员"));
        BackupStore::Run off;
        off.words = fatigueWords(true);
        // The number counts the named step too: 1 adds nothing, and 3 reads as this step and the 2
        // after it.
        QCOMPARE(undoWords(off, 1), QString("撤销：关闭船员疲劳"));
        QCOMPARE(undoWords(off, 3), QString("撤销：关闭船员疲劳（及之后的 2 步）"));
        BackupStore::Run undo;
        undo.words = undoWords(off, 3);
        // Redoing starts from the words of the undo: its opening "撤销：" is exchanged for "重做：" and
        // the rest, step count included, stays.
        QCOMPARE(redoWords(undo), QString("重做：关闭船员疲劳（及之后的 2 步）"));
        undo.words = "旧版本的撤销";
        // Words that do not open with "撤销：" are kept whole behind "重做：".
        QCOMPARE(redoWords(undo), QString("重做：旧版本的撤销"));
        QCOMPARE(recoveryDoing(), QString("恢复中断的修改"));
        QCOMPARE(unknownCodePageText("KOI9"), QString("不认识或不能用于配置文件的代码页：KOI9"));
    }
};

// Starts the tests with a QCoreApplication only, so they run without a display.
QTEST_GUILESS_MAIN(TestActions)
#include "test_actions.moc"
