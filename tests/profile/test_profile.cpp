/*
 * Tests the reading and writing of INI-style text files in a legacy code page, from bytes and
 * paths up to whole sessions and child processes. The lowest tests parse bytes in memory, read or
 * set values and compare the serialized bytes. Above them, session tests run set, commit and reset
 * in a fresh temporary folder and compare what is on disk. The last group checks that saves hold
 * up against other writers, failing system calls, closed folders and held files, partly by running
 * the command line editor as a separate process. Path rules and number parsing are checked
 * directly.
 */
#include "actions/told.h"
#include "host/gameplace.h"
#include "profile/codepage.h"
#include "profile/numbers.h"
#include "storage/fileio.h"
#include "storage/gamepaths.h"
#include "profile/profiledocument.h"
#include "profile/profilesession.h"
#include "support/faulthook.h"
#include "support/fixtures.h"
#include "support/program.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

#ifdef Q_OS_WIN
#include <windows.h>
#endif
#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace Fixtures;

// Qt Test runs the private slots in the order they are declared. A slot whose name ends in _data
// fills the table for the slot of the same name without that ending, and the test body then runs
// once per row, so the two must be renamed together.
class TestProfile : public QObject {
    Q_OBJECT

    CodePage m_gbk = *CodePage::byName(QStringLiteral("GBK"));

    // Parses with the GBK code page that the rest of the class shares, so the bytes given here
    // must be GBK or plain ASCII for names and values to read as written.
    ProfileDocument parse(const QByteArray &bytes) { return ProfileDocument::parse(bytes, m_gbk); }

private slots:
    void codePageRoundTrip();
    void readRules_data();
    void readRules();
    void lookupsOneAfterAnother_data();
    void lookupsOneAfterAnother();
    void gbkTrailBytesAreNotFolded();
    void numberedSectionsAsOneByOne_data();
    void numberedSectionsAsOneByOne();
    void linesOfEveryLengthAndBreak();
    void writeKeepsEveryOtherByte_data();
    void writeKeepsEveryOtherByte();
    void editsInAnyOrderSurviveRereading_data();
    void editsInAnyOrderSurviveRereading();
    void readsSeeWrites();
    void refusedValuesLeaveFileUnchanged_data();
    void refusedValuesLeaveFileUnchanged();
    void refusalsSayWhatCannotBeWritten_data();
    void refusalsSayWhatCannotBeWritten();
    void sessionSavesOnceAtCommit();
    void keptDocumentsNeverShowAStaleFile();
    void missingFileIsCreatedMissingFolderIsAnError();
    void failedReplaceKeepsOldFile();
    void readTakesTheMemoryOfTheFile();
    void unreadableOrMalformedFileIsNotOverwritten();
    void pathsResolveWithoutRegardToCase();
    void existenceTest();
    void gamePathsStayInsideTheirFolder_data();
    void gamePathsStayInsideTheirFolder();
    void gamePathsJoinAndResolve();
    void saveKeepsModeAndOwner();
    void concurrentSavesLoseNothing();
    void aLockedFileMakesTheSecondWriterWait();
    void aFailedSecondCommitKeepsTheFirst();
    void anUnsearchableFolderIsAnError();
    void aFileHeldWithoutSharingIsLeftAlone();
    void numbersReadAsTheirPatternsSay_data();
    void numbersReadAsTheirPatternsSay();
};

void TestProfile::codePageRoundTrip()
{
    // Every CJK ideograph of GBK, with ASCII between, survives a round trip.
    QString text;
    // The range holds 20902 characters. Since 0x4E00 is a multiple of 64, the first ASCII piece
    // comes right after the first ideograph, and the text keeps switching between one-byte and
    // two-byte characters from there on.
    for (char16_t c = 0x4E00; c <= 0x9FA5; ++c) {
        text += QChar(c);
        if (c % 64 == 0)
            text += QStringLiteral(" a=1;");
    }
    // The result of encode() is empty when some character has no bytes in the code page, so it is
    // checked before it is dereferenced.
    const auto bytes = m_gbk.encode(text);
    QVERIFY(bytes);
    // 0x81 opens a two-byte character, but a space cannot be its second byte. Just the lead byte
    // becomes U+FFFD and the space is read again as itself; taking both bytes as one bad character
    // would lose the blank.
    QCOMPARE(m_gbk.decode(*bytes), text);
    // Bytes that form no character read as U+FFFD; the rest still reads.
    QCOMPARE(m_gbk.decode(QByteArray("a\x81" " b")), QStringLiteral("a\uFFFD b"));
    // Here the lead byte is the last byte of the input. It must still give one U+FFFD and not be
    // dropped, nor make the decoder read past the end.
    QCOMPARE(m_gbk.decode(QByteArray("ab\xB0")), QStringLiteral("ab\uFFFD"));
    // Encoding refuses the whole text and puts no substitute character in its place. The refusals
    // tested further down for values and names outside GBK depend on this.
    QVERIFY(!m_gbk.encode(QStringLiteral("\U0001F600")));
#ifndef _WIN32
    // Four bytes of GB18030 make a character beyond the BMP, two UTF-16
    // units, through the C library's UCS-4.
    const auto gb18030 = CodePage::byName(QStringLiteral("GB18030"));
    QVERIFY(gb18030);
    const QString beyond = QStringLiteral("x\U00020000=\u4E2D");
    // The "=" and the two-byte character after the four bytes show that decoding goes on at the
    // right byte, and that the two UTF-16 units of the first character do not shift what follows.
    QCOMPARE(gb18030->decode(QByteArray("x\x95\x32\x82\x36=\xD6\xD0")), beyond);
    QCOMPARE(*gb18030->encode(beyond), QByteArray("x\x95\x32\x82\x36=\xD6\xD0"));
#endif
    QVERIFY(!CodePage::byName(QStringLiteral("NO-SUCH-CODEPAGE")));
    const auto utf8 = CodePage::byName(QStringLiteral("UTF-8"));
    QVERIFY(utf8);
    QCOMPARE(utf8->decode(*utf8->encode(text)), text);
}

void TestProfile::readRules_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("present");

    // Most rows below share these lines. Blanks, quotes and the semicolon are placed on purpose,
    // so a changed line here changes the expected text of the row that names its key.
    const QStringList basic = {"[S]", "A=1", "Empty=", "Slot=0 ;T1", "  Spaced  =  two words  ",
                               "Q1=\"quoted\"", "Q2='single'", "Q3=\"mixed'", "Name=潜艇编号",
                               "QE=  \"\" ", "QS=\""};
    // Blanks go first, which leaves the two quotes, and then the pair is dropped, which leaves
    // nothing. The key still counts as present: value() returns an empty string and not an empty
    // optional.
    QTest::newRow("quotes around nothing") << basic << "S" << "QE" << "" << true;
    // A lone quote is both the first and the last character of the value. Without a check that
    // there are two characters it would pass for a pair and be stripped.
    QTest::newRow("one quote") << basic << "S" << "QS" << "\"" << true;
    QTest::newRow("plain") << basic << "S" << "A" << "1" << true;
    QTest::newRow("absent key") << basic << "S" << "Nope" << "" << false;
    QTest::newRow("absent section") << basic << "T" << "A" << "" << false;
    QTest::newRow("empty value") << basic << "S" << "Empty" << "" << true;
    // A semicolon starts a comment only at the beginning of a line. After a value it is plain
    // text, so "0 ;T1" comes back whole.
    QTest::newRow("comment is part of the value") << basic << "S" << "Slot" << "0 ;T1" << true;
    QTest::newRow("blanks around names and value") << basic << "S" << "Spaced" << "two words" << true;
    QTest::newRow("double quotes dropped") << basic << "S" << "Q1" << "quoted" << true;
    QTest::newRow("single quotes dropped") << basic << "S" << "Q2" << "single" << true;
    QTest::newRow("unmatched quotes kept") << basic << "S" << "Q3" << "\"mixed'" << true;
    QTest::newRow("case of section and key") << basic << "s" << "sLOT" << "0 ;T1" << true;
    QTest::newRow("Chinese value") << basic << "S" << "Name" << "潜艇编号" << true;
    QTest::newRow("first duplicate section wins")
        << QStringList{"[S]", "A=1", "[s]", "A=2", "B=3"} << "S" << "A" << "1" << true;
    // The two sections fold to one name, but they are not merged. The lookup ends with the first
    // [S], which has no B, and does not go on to the second one.
    QTest::newRow("keys of a later duplicate section are not seen")
        << QStringList{"[S]", "A=1", "[s]", "B=3"} << "S" << "B" << "" << false;
    QTest::newRow("first duplicate key wins") << QStringList{"[S]", "a=1", "A=2"} << "S" << "A" << "1" << true;
    // The line has the shape of a key named ";A" with the value 1. Asking for exactly that name
    // must still find nothing, because comment lines are passed over before names are compared.
    QTest::newRow("comment line never matches")
        << QStringList{"[S]", ";A=1", "A=2"} << "S" << ";A" << "" << false;
    // The bare "A" has the right name but no "=", so the search goes on to the next line and finds
    // 2. Stopping at the first matching name would report an empty or absent value.
    QTest::newRow("line without = never matches")
        << QStringList{"[S]", "A", "A=2"} << "S" << "A" << "2" << true;
    QTest::newRow("keys before any section belong to none")
        << QStringList{"A=0", "[S]", "B=1"} << "S" << "A" << "" << false;
    QTest::newRow("key of the next section") << QStringList{"[S]", "[T]", "A=1"} << "S" << "A" << "" << false;
    QTest::newRow("blanks inside brackets") << QStringList{"[ S ]", "A=1"} << "S" << "A" << "1" << true;
    QTest::newRow("CR alone ends a line") << QStringList{"[S]\rA=1\rB=2"} << "S" << "B" << "2" << true;
    // [T] starts right after a carriage return, so A belongs to T and S is empty. If the return
    // did not end the header line, the key would be looked for in the wrong section.
    QTest::newRow("CR alone ends a header") << QStringList{"[S]\r[T]\rA=1"} << "S" << "A" << "" << false;
    // The length 5 is passed so that the string keeps its NUL and the character after it. The row
    // then asks for B on the next line, which is lost if the NUL is taken for the end of the text.
    QTest::newRow("a NUL is a byte of its value")
        << QStringList{QString("[S]"), QString::fromLatin1("A=x\0y", 5), QString("B=1")} << "S" << "B" << "1" << true;
}

void TestProfile::readRules()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QFETCH(bool, present);
    const ProfileDocument doc = parse(cfg(lines));
    const auto value = doc.value(section, key);
    // Presence is compared apart from the text, because value_or() turns an absent key and an
    // empty value into the same empty string.
    QCOMPARE(value.has_value(), present);
    QCOMPARE(value.value_or(QString()), expected);
    // The presence check reads the same text without making it.
    QCOMPARE(doc.hasValue(section, key), !expected.isEmpty());
}

// Lookups remember the section found last and try the one after it first:
// a run of lookups must still follow the rules of a single one.
void TestProfile::lookupsOneAfterAnother_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("lookups"); // "section|key|value", "-" for none

    const QStringList duplicates = {"[A]", "k=a", "[B]", "k=1", "[b]", "k=2", "[C]", "k=c"};
    // After B is found, the section to be tried first is [b], which has the same name when case is
    // ignored. Asking for "b" must still give 1 from the first of the two, not 2 from the one that
    // happens to come next.
    QTest::newRow("a duplicate right after the section read")
        << duplicates << QStringList{"A|k|a", "B|k|1", "b|k|1", "C|k|c", "B|k|1"};
    // Going backwards, the section after the last one found is the wrong guess each time, so the
    // lookup has to fall back to a search from the start.
    QTest::newRow("backwards") << duplicates << QStringList{"C|k|c", "b|k|1", "A|k|a"};
    // "[ 船员 ]" is a duplicate once its blanks are removed, and one lookup asks with a leading
    // blank. Both spellings must reach the first section, whose value is 2.
    QTest::newRow("Chinese after plain names")
        << QStringList{"[A]", "k=1", "[船员]", "名字=2", "[ 船员 ]", "名字=3"}
        << QStringList{"A|k|1", "船员|名字|2", " 船员|名字|2", "A|名字|-"};
    // A failed lookup for Z comes between two good ones. It must not disturb what is remembered so
    // that B, and then A in other letters, are no longer found.
    QTest::newRow("a missing section between two found")
        << QStringList{"[A]", "k=1", "[B]", "k=2"} << QStringList{"A|k|1", "Z|k|-", "B|k|2", "a|K|1"};
}

void TestProfile::lookupsOneAfterAnother()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, lookups);
    const ProfileDocument doc = parse(cfg(lines));
    // One string changed in place between lookups, as the editor's loops do.
    QString section;
    for (const QString &lookup : lookups) {
        const QStringList parts = lookup.split(QLatin1Char('|'));
        // Emptying and refilling the string can leave it at the same address and with the same
        // length but with other text. A lookup that recognised its last section by address instead
        // of by content would answer for the wrong section.
        section.resize(0);
        section.append(parts[0]);
        // "-" stands for an absent key, so no row can use "-" as a real value.
        QCOMPARE(doc.value(section, parts[1]).value_or(QStringLiteral("-")), parts[2]);
    }
}

// Lines are read many bytes at a time: names, "=" and line breaks fall at
// every place of a line, in sections long and short, and each is read as
// the rules say, the file written back byte for byte.
void TestProfile::linesOfEveryLengthAndBreak()
{
    const QList<QByteArray> breaks = {"\r\n", "\n", "\r"};
    QByteArray bytes;
    QList<std::pair<QString, QString>> keys; // name as asked, value
    // As n grows the name gets longer and the value shorter by the same amount, so the "=" moves
    // along lines of nearly equal length. Every fourth section has 12 keys and the others 2, which
    // makes 180 keys in all.
    for (int n = 1; n <= 40; ++n) {
        bytes += "[Sec" + QByteArray::number(n) + "]" + breaks[n % 3];
        for (int k = 0; k < (n % 4 == 0 ? 12 : 2); ++k) {
            // For n = 12 and k = 5 the line is a blank, twelve k, "5Z = ", 33 v and "=12", ended
            // by a lone carriage return since 17 % 3 is 2. Each value holds an "=" of its own, so
            // only the first one on the line may split it.
            const QByteArray name = QByteArray(n, 'k') + QByteArray::number(k) + "Z";
            const QByteArray value = QByteArray(40 - n + k, 'v') + "=" + QByteArray::number(n);
            bytes += (k % 2 ? " " : "") + name + (k % 3 ? " = " : "=") + value + breaks[(n + k) % 3];
            // The name is stored in capitals while the file has small k, so each lookup also has
            // to ignore case. The value is stored as written, since its case must be kept.
            keys.append({QString::fromLatin1(name.toUpper()), QString::fromLatin1(value)});
        }
        // An indented comment with an "=" in it. The check further down asks for "; comment" as a
        // key and must find nothing, wherever the blanks put the semicolon.
        bytes += QByteArray(n, ' ') + "; comment = none" + breaks[(n + 1) % 3];
    }
    bytes += "[Last]\rTail=end";
    ProfileDocument doc = parse(bytes);
    QCOMPARE(doc.serialize(), bytes);
    int found = 0;
    for (int n = 1; n <= 40; ++n) {
        const QString section = QStringLiteral("sec%1").arg(n);
        for (int k = 0; k < (n % 4 == 0 ? 12 : 2); ++k) {
            // This loop has the same bounds as the one that built the bytes, so the running index
            // meets the keys in the order they were added. Change one loop and the other has to
            // follow.
            const auto &[name, value] = keys[found++];
            QCOMPARE(doc.value(section, name), std::optional<QString>(value));
        }
        QVERIFY(!doc.value(section, QStringLiteral("; comment")));
        // The name begins with the same letters as the real keys and differs only at its end, so a
        // comparison that covers just the first bytes of a name would find a key that is not
        // there.
        QVERIFY(!doc.value(section, QString(n, u'k') + QStringLiteral("99Z")));
    }
    QCOMPARE(doc.value(QStringLiteral("LAST"), QStringLiteral("tail")), std::optional<QString>(QStringLiteral("end")));
    // One value changed: that line only.
    QVERIFY(doc.setValue(QStringLiteral("Sec12"), QStringLiteral("kkkkkkkkkkkk5z"), QStringLiteral("x")).ok());
    const QByteArray line = " kkkkkkkkkkkk5Z = " + QByteArray(40 - 12 + 5, 'v') + "=12";
    QByteArray expected = bytes;
    // Only the value is exchanged. The leading blank, the capital Z of the file and the blanks
    // around "=" stay, although the key was asked for with a small z.
    expected.replace(expected.indexOf(line), line.size(), " kkkkkkkkkkkk5Z = x");
    QCOMPARE(doc.serialize(), expected);
}

void TestProfile::numberedSectionsAsOneByOne_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("count");
    // Each member ends with an empty line, because the keys passed in already end in CRLF and
    // another one is added here.
    auto member = [](int i, const QByteArray &keys) {
        return "[CREW_MEMBER_" + QByteArray::number(i) + "]\r\n" + keys + "\r\n";
    };
    const QByteArray keys = "name=N\r\nType=1\r\nHitPoints=100\r\nMorale=0.8\r\n";
    QByteArray three;
    for (int i = 0; i < 3; ++i)
        three += member(i, keys);
    QTest::newRow("plain") << three << 1000;
    // The walk covers the numbers 0 and 1, so the third member keeps its 100 although it is there
    // and has a name.
    QTest::newRow("cut at the count") << three << 2;
    QTest::newRow("LF only") << QByteArray(three).replace("\r\n", "\n") << 1000;
    QTest::newRow("CR only") << QByteArray(three).replace("\r\n", "\r") << 1000;
    // The four bytes cut are the line break of the last key and the empty line after it, so the
    // file ends right behind "Morale=0.8".
    QTest::newRow("no last line break") << three.chopped(4) << 1000;
    // Storing what is already there must leave the bytes alone and also report that nothing
    // changed.
    QTest::newRow("already stored") << QByteArray(three).replace("HitPoints=100", "HitPoints=999999") << 1000;
    QTest::newRow("a key missing") << member(0, keys) + member(1, "name=N\r\nType=1\r\n") + member(2, keys) << 1000;
    // Member 1 has no name, but its Type shows that it exists. It is skipped with its HitPoints
    // left at 5, and the walk goes on to member 2.
    QTest::newRow("a member with a type only")
        << member(0, keys) + member(1, "Type=1\r\nHitPoints=5\r\n") + member(2, keys) << 1000;
    // Quotes around nothing and a lone blank both count as no value, so member 1 has neither name
    // nor Type. The walk ends there and member 2 keeps its 100.
    QTest::newRow("a member with neither ends the walk")
        << member(0, keys) + member(1, "name=\"\"\r\nType= \r\nHitPoints=5\r\n") + member(2, keys) << 1000;
    QTest::newRow("a missing member ends the walk") << member(0, keys) + member(2, keys) << 1000;
    // Members are visited by number and not by their place in the file. All three are changed
    // although 2 comes first.
    QTest::newRow("out of order") << member(2, keys) + member(0, keys) + member(1, keys) << 1000;
    QTest::newRow("a duplicate section")
        << member(0, keys) + member(1, keys) + member(1, "name=Twice\r\nHitPoints=7\r\n") + member(2, keys) << 1000;
    // After member 0 the next section in the file is a second CREW_MEMBER_1, while the first one
    // stands before it. The value has to go to the earlier one, so a walk that only moves forward
    // through the file would change the wrong section.
    QTest::newRow("the first of a name before, a duplicate next")
        << member(1, keys) + member(0, keys) + member(1, "name=Twice\r\nHitPoints=7\r\n") + member(2, keys) << 1000;
    QTest::newRow("a duplicate key") << member(0, "name=N\r\nHitPoints=1\r\nHitPoints=2\r\n") + member(1, keys)
                                     << 1000;
    QTest::newRow("names in other cases and blanks")
        << "[crew_member_0]\r\nNAME=N\r\nhitpoints = 5\r\n [ CREW_MEMBER_1 ] \r\n name =N\r\nHITPOINTS=\r\n" +
               member(2, " Type=1\r\nHitPoints\t=\t1\r\n") + member(3, "name=N\r\n")
        << 1000;
    // "01", "10" and "2x" are near to the wanted numbers but are different names. Member 10 also
    // stays as it is, because the walk ends at 3, which does not exist.
    QTest::newRow("numbers that only look alike")
        << member(0, keys) + "[CREW_MEMBER_01]\r\nname=N\r\nHitPoints=1\r\n" + member(10, keys) + member(1, keys) +
               "[CREW_MEMBER_2x]\r\nname=N\r\n" + member(2, keys)
        << 1000;
    QTest::newRow("other sections between")
        << "; crew\r\nname=top\r\n" + member(0, keys) + "[船员]\r\n名字=一\r\n" + member(1, keys) + "[OTHER]\r\nname=x\r\n" +
               member(2, keys)
        << 1000;
    QTest::newRow("Chinese names and values")
        << member(0, "名字=一\r\nname=船员\r\nHitPoints=一百\r\n") + "[CREW_MEMBER_1船]\r\nname=N\r\n" + member(1, keys)
        << 1000;
    QTest::newRow("no crew") << QByteArray("[PATROL 000]\r\nstartyear=1939\r\n") << 1000;
    QTest::newRow("empty") << QByteArray() << 1000;
}

// Many values stored in one call are stored as one setValue() after another
// would store them, byte for byte.
void TestProfile::numberedSectionsAsOneByOne()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, count);
    const QString prefix = "CREW_MEMBER_", present = "name", orElse = "Type", key = "HitPoints", value = "999999";
    ProfileDocument oneByOne = parse(bytes);
    bool anyChanged = false;
    // This loop is the reference for setInNumberedSections(). It stops at the first number with
    // neither a name nor a Type, passes over one with a Type alone, and sets the key on the
    // others. The call under test must follow the same three cases.
    for (int i = 0; i < count; ++i) {
        const QString section = prefix + QString::number(i);
        if (!oneByOne.hasValue(section, present)) {
            if (!oneByOne.hasValue(section, orElse))
                break;
            continue;
        }
        bool changed = false;
        QVERIFY(oneByOne.setValue(section, key, value, &changed).ok());
        anyChanged = anyChanged || changed;
    }
    ProfileDocument atOnce = parse(bytes);
    // The flag starts as the opposite of the expected answer, so the comparison fails if the call
    // forgets to set it in either direction.
    bool changed = !anyChanged;
    QVERIFY(atOnce.setInNumberedSections(prefix, count, present, orElse, key, value, &changed).ok());
    QCOMPARE(changed, anyChanged);
    QCOMPARE(atOnce.serialize(), oneByOne.serialize());
    // Reads after it see the same as well.
    for (int i = 0; i < 12; ++i) {
        const QString section = prefix + QString::number(i);
        QCOMPARE(atOnce.value(section, key), oneByOne.value(section, key));
    }
    // One more edit through the ordinary path shows that the document's own record of where
    // sections and lines stand is still right after the bulk change. In rows without member 1 this
    // also has to create the section.
    QVERIFY(atOnce.setValue(prefix + "1", "Added", "1").ok());
    QVERIFY(oneByOne.setValue(prefix + "1", "Added", "1").ok());
    QCOMPARE(atOnce.serialize(), oneByOne.serialize());
}

void TestProfile::gbkTrailBytesAreNotFolded()
{
    // 丄 is 0x81 'A' in GBK and 乤 is 0x81 'a': folding bytes would make them
    // one name. 乚 ends in ']' and must not end the section name.
    const QByteArray bytes = cfg({"[丄X]", "k丄=upper", "[乚]", "K=bracket"});
    // Guards the test data itself: the two bytes after "[" must be the ones the test is about, or
    // the lookups below would prove nothing.
    QCOMPARE(bytes.mid(1, 2), QByteArray("\x81" "A"));
    const ProfileDocument doc = parse(bytes);
    // Case is still ignored for the real ASCII letters, X in the section and k in the key, next to
    // a character whose second byte has the value of a letter.
    QCOMPARE(doc.value("丄x", "K丄").value_or("-"), QString("upper"));
    QVERIFY(!doc.value("乤X", "k丄"));
    QVERIFY(!doc.value("丄X", "k乤"));
    QCOMPARE(doc.value("乚", "k").value_or("-"), QString("bracket"));
}

void TestProfile::writeKeepsEveryOtherByte_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");

    // Everything after the "=" and its blank belongs to the value, so " ;x" goes away together
    // with the 2. The blanks around "=" and the other bytes of the file stay.
    QTest::newRow("replace, CRLF") << QByteArray("; c\r\n[S]\r\nA=1\r\nB = 2 ;x\r\n\r\n[T]\r\nA=1\r\n") << "s" << "b"
                                   << "3" << QByteArray("; c\r\n[S]\r\nA=1\r\nB = 3\r\n\r\n[T]\r\nA=1\r\n");
    QTest::newRow("replace, LF") << QByteArray("[S]\nA=1\nB=2\n") << "S" << "A" << "9"
                                 << QByteArray("[S]\nA=9\nB=2\n");
    // The three BOM bytes come before the "[" of the first header. They must be skipped when the
    // section is looked for, yet written back.
    QTest::newRow("BOM kept") << QByteArray("\xEF\xBB\xBF[S]\r\nA=1\r\n") << "S" << "A" << "2"
                              << QByteArray("\xEF\xBB\xBF[S]\r\nA=2\r\n");
    QTest::newRow("empty value keeps the line") << QByteArray("[S]\r\nA=1\r\nB=2\r\n") << "S" << "A" << ""
                                                << QByteArray("[S]\r\nA=\r\nB=2\r\n");
    // The new line goes right behind the last key of [S]. Put at the end of the section it would
    // land below the comment that introduces [T].
    QTest::newRow("new key after the last key, not after blank lines")
        << QByteArray("[S]\r\nA=1\r\n\r\n; about T\r\n[T]\r\nA=1\r\n") << "S" << "B" << "2"
        << QByteArray("[S]\r\nA=1\r\nB=2\r\n\r\n; about T\r\n[T]\r\nA=1\r\n");
    QTest::newRow("new key in an empty section") << QByteArray("[S]\n\n[T]\n") << "S" << "B" << "2"
                                                 << QByteArray("[S]\nB=2\n\n[T]\n");
    // The old last line now needs a break, which it gets in the style of the file, and the new
    // last line has none, just as the file ended before.
    QTest::newRow("new key at the end, no final newline")
        << QByteArray("[S]\r\nA=1") << "S" << "B" << "2" << QByteArray("[S]\r\nA=1\r\nB=2");
    QTest::newRow("replace the last line, no final newline")
        << QByteArray("[S]\r\nA=1") << "S" << "A" << "2" << QByteArray("[S]\r\nA=2");
    QTest::newRow("new section appended") << QByteArray("[S]\r\nA=1\r\n") << "T" << "B" << "2"
                                          << QByteArray("[S]\r\nA=1\r\n[T]\r\nB=2\r\n");
    QTest::newRow("first of duplicate sections") << QByteArray("[S]\nA=1\n[S]\nA=2\n") << "S" << "A" << "3"
                                                 << QByteArray("[S]\nA=3\n[S]\nA=2\n");
    QTest::newRow("key keeps its spelling") << QByteArray("[EQUIP4]\r\nYEAR3=1941\r\n") << "equip4" << "Year3"
                                            << "1943" << QByteArray("[EQUIP4]\r\nYEAR3=1943\r\n");
    QTest::newRow("Chinese value in GBK") << QByteArray("[S]\r\nName=x\r\n") << "S" << "Name" << "鱼雷"
                                          << gbk("[S]\r\nName=鱼雷\r\n");
    // Line breaks and bytes as Windows reads and writes these files: a CR
    // alone ends a line, and a NUL is one more byte of its line.
    QTest::newRow("CR alone ends a line") << QByteArray("[S]\rA=1\rB=2\r") << "S" << "B" << "3"
                                          << QByteArray("[S]\rA=1\rB=3\r");
    QTest::newRow("new key in a file of CR breaks")
        << QByteArray("[S]\rA=1\r[T]\rA=1") << "S" << "B" << "2" << QByteArray("[S]\rA=1\rB=2\r[T]\rA=1");
    QTest::newRow("new key after a last line ending in CR")
        << QByteArray("[S]\rA=1\r") << "S" << "B" << "2" << QByteArray("[S]\rA=1\rB=2\r");
    // Each line keeps its own break and none is made uniform. The "\n\r" after C=3 is a line feed
    // that ends C and a return that ends an empty line, and both must survive.
    QTest::newRow("mixed breaks each kept") << QByteArray("[S]\r\nA=1\rB=2\nC=3\n\rD=4") << "S" << "B" << "9"
                                            << QByteArray("[S]\r\nA=1\rB=9\nC=3\n\rD=4");
    QTest::newRow("a CR inside the edited line's break only")
        << QByteArray("[S]\nA=1\r\nB=2\n") << "S" << "A" << "5" << QByteArray("[S]\nA=5\r\nB=2\n");
    // The lengths are given because the bytes contain NULs, at which a plain C string would end.
    QTest::newRow("NUL bytes on other lines kept")
        << QByteArray("[S]\r\nA=1\r\nX=a\0b\r\n\0\0\x01", 21) << "S" << "A" << "2"
        << QByteArray("[S]\r\nA=2\r\nX=a\0b\r\n\0\0\x01", 21);
    // The first line's name is "A" followed by a NUL, which is not the name "A". The edit must
    // pass over it and change the second line.
    QTest::newRow("NUL in the edited line's name kept")
        << QByteArray("[S]\nA\0=1\nA=1\n", 14) << "S" << "A" << "2" << QByteArray("[S]\nA\0=1\nA=2\n", 14);
}

void TestProfile::writeKeepsEveryOtherByte()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);
    ProfileDocument doc = parse(before);
    QVERIFY(doc.setValue(section, key, value).ok());
    QCOMPARE(doc.serialize(), after);
    // The fallback text tells a lost key from one that was set to an empty value, which the row
    // with the empty value needs.
    QCOMPARE(doc.value(section, key).value_or("<missing>"), value);
}

// Several edits in one document: keys added to a section that is no longer
// the last one, edits out of file order, lines edited twice, added lines
// edited again. What is read back before writing, what is written, and what
// a fresh read of it finds must all agree.
void TestProfile::editsInAnyOrderSurviveRereading_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QStringList>("edits"); // section, key, value, ...
    QTest::addColumn<QByteArray>("after");

    // Adding y first gives the unfinished line x=1 a break. B is then appended, so z has to be
    // inserted before [B] and moves everything behind it; the later edits of B and of x work only
    // if the remembered positions move along.
    QTest::newRow("keys added around a new last section")
        << QByteArray("[A]\r\nx=1") << QStringList{"A", "y", "2", "B", "p", "1", "A", "z", "3", "b", "q", "2", "a", "X", "9"}
        << QByteArray("[A]\r\nx=9\r\ny=2\r\nz=3\r\n[B]\r\np=1\r\nq=2");
    QTest::newRow("edits out of file order") << QByteArray("[S]\nA=1\nB=2\nC=3\n")
                                             << QStringList{"S", "C", "30", "S", "A", "10", "S", "B", "20"}
                                             << QByteArray("[S]\nA=10\nB=20\nC=30\n");
    QTest::newRow("a key and an added key edited twice")
        << QByteArray("[S]\nA=1\n[T]\nA=1\n") << QStringList{"S", "A", "2", "S", "N", "5", "S", "A", "3", "S", "n", "6"}
        << QByteArray("[S]\nA=3\nN=6\n[T]\nA=1\n");
    // Each rewrite copies the line's start from the written bytes while they
    // grow into a new buffer.
    const QString longKey = QStringLiteral("Key_With_A_Name_Long_Enough_To_Outgrow_A_Buffer");
    QTest::newRow("a long line edited again and again")
        << QByteArray("[S]\n" + longKey.toLatin1() + " = 1\n")
        << QStringList{"S", longKey, "22", "S", longKey, "333", "S", longKey, "4444", "S", longKey, "55555"}
        << QByteArray("[S]\n" + longKey.toLatin1() + " = 55555\n");
    // C exists just in the second [s], which no lookup sees. Setting it therefore adds a new C=5
    // to the first section and leaves C=1 alone.
    QTest::newRow("new key in the first of duplicate sections")
        << QByteArray("[S]\nA=1\n[T]\nB=1\n[s]\nC=1\n") << QStringList{"s", "D", "4", "S", "C", "5"}
        << QByteArray("[S]\nA=1\nD=4\nC=5\n[T]\nB=1\n[s]\nC=1\n");
    QTest::newRow("Chinese names") << gbk("[潜艇 ]\r\n 深度 =1\r\n")
                                   << QStringList{"潜艇", "深度", "2", " 潜艇", "速度", "快"}
                                   << gbk("[潜艇 ]\r\n 深度 =2\r\n速度=快\r\n");
    // With no line to copy a break from, CRLF is used. C arrives after T was created and still
    // goes into S, before [T].
    QTest::newRow("empty file") << QByteArray() << QStringList{"S", "A", "1", "T", "B", "2", "S", "C", "3"}
                                << QByteArray("[S]\r\nA=1\r\nC=3\r\n[T]\r\nB=2\r\n");
    QTest::newRow("long names, blanks and case")
        << QByteArray("[Section_With_A_Long_Name]\n  Key_With_A_Long_Name_1  = 1\n")
        << QStringList{"SECTION_WITH_A_LONG_NAME", "key_with_a_long_name_1", "7", "section_with_a_long_name ",
                       "Key_With_A_Long_Name_2", "8"}
        << QByteArray("[Section_With_A_Long_Name]\n  Key_With_A_Long_Name_1  = 7\nKey_With_A_Long_Name_2=8\n");
}

void TestProfile::editsInAnyOrderSurviveRereading()
{
    QFETCH(QByteArray, before);
    QFETCH(QStringList, edits);
    QFETCH(QByteArray, after);
    ProfileDocument doc = parse(before);
    QHash<QPair<QString, QString>, QString> expected; // the last value each key was given
    for (qsizetype i = 0; i + 2 < edits.size(); i += 3) {
        QVERIFY(doc.setValue(edits[i], edits[i + 1], edits[i + 2]).ok());
        // Names are trimmed and put in small letters, as the document compares them, so "B" and "
        // b" share one entry and a later edit replaces the value expected from an earlier one.
        expected[{edits[i].trimmed().toLower(), edits[i + 1].trimmed().toLower()}] = edits[i + 2];
    }
    QCOMPARE(doc.serialize(), after);
    const ProfileDocument reread = parse(after);
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        // The edited document and a fresh parse of its bytes are asked the same question. If only
        // the first one is right, the bytes written are wrong; if only the second, the positions
        // kept in memory are.
        QCOMPARE(doc.value(it.key().first, it.key().second).value_or("<missing>"), it.value());
        QCOMPARE(reread.value(it.key().first, it.key().second).value_or("<missing>"), it.value());
    }
}

void TestProfile::readsSeeWrites()
{
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath("a.cfg"), cfg({"[S]", "A=1"})));
    ProfileSession session(dir.path(), m_gbk, programFolders());
    QVERIFY(session.set("S", "New", "中文值", "a.cfg").ok());
    // The read comes before the commit and uses another spelling of the path, so the session must
    // lead both spellings to one document that holds the pending edit.
    QCOMPARE(session.get("s", "new", "./A.CFG"), QString("中文值"));
    QVERIFY(session.commit().ok());
    // reset() ends the action, so the next read has to come from the saved file and not from the
    // edit in memory.
    session.reset();
    QCOMPARE(session.get("S", "New", "a.cfg"), QString("中文值"));
    QCOMPARE(readFile(dir.filePath("a.cfg")), cfg({"[S]", "A=1", "New=中文值"}));
}

void TestProfile::refusedValuesLeaveFileUnchanged_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("line feed") << "S" << "A" << "1\nB=2";
    QTest::newRow("carriage return") << "S" << "A" << "1\r[T]";
    QTest::newRow("outside GBK") << "S" << "A" << "😀";
    QTest::newRow("key with =") << "S" << "A=B" << "1";
    QTest::newRow("section with ]") << "S]x" << "A" << "1";
    // A blank key is empty once trimmed. Written out it would give a line with nothing before the
    // "=".
    QTest::newRow("empty key") << "S" << " " << "1";
}

void TestProfile::refusedValuesLeaveFileUnchanged()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QTemporaryDir dir;
    const QByteArray before = cfg({"[S]", "A=1"});
    QVERIFY(writeFile(dir.filePath("a.cfg"), before));
    ProfileSession session(dir.path(), m_gbk, programFolders());
    const auto stored = session.set(section, key, value, "a.cfg");
    QVERIFY(stored.failed());
    QVERIFY(stored.error().file.contains("a.cfg"));
    // A refused set must leave no trace: the file is not listed as changed, and the commit that
    // follows succeeds with nothing to write.
    QVERIFY(session.changedFiles().empty());
    QVERIFY(session.commit().ok());
    QCOMPARE(readFile(dir.filePath("a.cfg")), before);
}

void TestProfile::refusalsSayWhatCannotBeWritten_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("reason");
    const QString beyond = QStringLiteral("含有代码页 GBK 无法表示的字符");
    QTest::newRow("line feed") << "S" << "A" << "1\nB=2" << "值中含有换行符，写入会破坏文件的行结构";
    // This value is one NUL character and not an empty string. It is refused with the same words
    // as a line break, although a NUL already in a file is kept.
    QTest::newRow("NUL") << "S" << "A" << QString(QChar(0)) << "值中含有换行符，写入会破坏文件的行结构";
    QTest::newRow("value outside GBK") << "S" << "A" << "x😀" << "“x😀”" + beyond;
    QTest::newRow("section with ]") << "S]x" << "A" << "1" << "节名“S]x”不能写入配置文件";
    QTest::newRow("blank section") << " " << "A" << "1" << "节名“ ”不能写入配置文件";
    QTest::newRow("section outside GBK") << "😀" << "A" << "1" << "“😀”" + beyond;
    QTest::newRow("key with =") << "S" << "A=B" << "1" << "键名“A=B”不能写入配置文件";
    QTest::newRow("key like a comment") << "S" << ";A" << "1" << "键名“;A”不能写入配置文件";
    QTest::newRow("key outside GBK") << "S" << "😀" << "1" << "“😀”" + beyond;
}

// The player reads why a value or a name was refused, and which file it was for.
void TestProfile::refusalsSayWhatCannotBeWritten()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath("a.cfg"), cfg({"[S]", "A=1"})));
    ProfileSession session(dir.path(), m_gbk, programFolders());
    const auto stored = session.set(section, key, value, "a.cfg");
    QVERIFY(stored.failed());
    QCOMPARE(stored.error().kind, Error::Kind::Modify);
    QCOMPARE(reasonText(stored.error()), reason);
    // The whole message is fixed here, down to the carriage return between the file's name and the
    // reason.
    QCOMPARE(failureMessage(stored.error()),
             "无法修改文件 " + QDir::toNativeSeparators(dir.filePath("a.cfg")) + "：\r" + reason);
    // check() is given just a value and a file, so it can be compared only in rows where the
    // section and the key are valid and the value is what is refused.
    if (section == "S" && key == "A") {
        // Checked alone, before any change is made, the same.
        const auto checked = session.check(value, "a.cfg");
        QVERIFY(checked.failed());
        QCOMPARE(reasonText(checked.error()), reason);
    }
}

void TestProfile::sessionSavesOnceAtCommit()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("crew.cfg");
    QVERIFY(writeFile(path, cfg({"[CREW_MEMBER_0]", "name=甲", "HitPoints=10"})));
    ProfileSession session(dir.path(), m_gbk, programFolders());
    for (int i = 0; i < 50; ++i)
        QVERIFY(session.set(QStringLiteral("CREW_MEMBER_%1").arg(i), "HitPoints", "999999", path).ok());
    // After fifty edits the file still has its old bytes, since set() changes the document in
    // memory and commit() alone writes.
    QCOMPARE(readFile(path), cfg({"[CREW_MEMBER_0]", "name=甲", "HitPoints=10"}));
    QVERIFY(session.commit().ok());
    const QByteArray after = readFile(path);
    QVERIFY(after.startsWith(cfg({"[CREW_MEMBER_0]", "name=甲", "HitPoints=999999", "[CREW_MEMBER_1]"})));
    // Member 0 had its line replaced, and members 1 to 49 did not exist and were created with
    // their section, which makes 50 lines in all.
    QCOMPARE(after.count("HitPoints=999999"), 50);
    // Writing what a key already holds is no change at all.
    session.reset();
    QVERIFY(session.set("CREW_MEMBER_0", "HitPoints", "999999", path).ok());
    QVERIFY(session.changedFiles().empty());
}

// What one action parsed is kept for the next, which still sees each file
// as it is on disk, whoever changed it in between and however little, and
// never the edits of an action that was dropped.
void TestProfile::keptDocumentsNeverShowAStaleFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("basic.cfg");
    const QByteArray first = cfg({"[S]", "A=1", "B=2"});
    QVERIFY(writeFile(path, first));
    ProfileSession session(dir.path(), m_gbk, programFolders());
    QCOMPARE(session.get("S", "A", path), QStringLiteral("1"));
    // One edit changes a line and the next adds a section. Both are dropped by reset(), so a
    // parsed document that is kept for reuse must not carry either of them.
    QVERIFY(session.set("S", "A", "7", path).ok());
    QVERIFY(session.set("T", "C", "3", path).ok());
    session.reset(); // dropped, nothing saved
    QCOMPARE(session.get("S", "A", path), QStringLiteral("1"));
    QVERIFY(!session.has("T", "C", path));
    QVERIFY(session.set("S", "B", "2", path).ok());
    QVERIFY(session.changedFiles().empty());
    session.reset();

    // Another writer changes the file in place: same size, same time.
    auto overwrite = [&](const QByteArray &bytes) {
        // The checks in this lambda return from the lambda alone. A failure in it marks the test
        // as failed, but the lines after the call still run.
        const QDateTime time = QFileInfo(path).lastModified();
        QFile f(path);
        // Opened for reading and writing, the file is not truncated, so it stays the same file
        // with the same size and only its bytes change.
        QVERIFY(f.open(QIODevice::ReadWrite));
        QCOMPARE(f.write(bytes), bytes.size());
        f.close();
        // The time put back once the bytes are on the file: a write still
        // buffered, or one the system stamps at close, would move it again.
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(time, QFileDevice::FileModificationTime));
        f.close();
        // Without this check the test could pass for the wrong reason: a moved time would be
        // enough to show the change, and the case of equal size and equal time would go untested.
        QCOMPARE(QFileInfo(path).lastModified(), time);
    };
    // Only one digit differs, so size and time say nothing. The session has to compare the content
    // to notice it.
    overwrite(cfg({"[S]", "A=5", "B=2"}));
    QCOMPARE(session.get("S", "A", path), QStringLiteral("5"));
    session.reset();
    overwrite(first);
    QCOMPARE(session.get("S", "A", path), QStringLiteral("1"));
    session.reset();

    // What a commit wrote is what the next action reads.
    QVERIFY(session.set("S", "A", "9", path).ok());
    QVERIFY(session.commit().ok());
    session.reset();
    QCOMPARE(session.get("S", "A", path), QStringLiteral("9"));
    QCOMPARE(readFile(path), cfg({"[S]", "A=9", "B=2"}));
    session.reset();

    // More files than are kept, read one after another, twice: each as it is.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 10; ++i) {
            const QString file = dir.filePath(QStringLiteral("f%1.cfg").arg(i));
            if (round == 0)
                QVERIFY(writeFile(file, cfg({"[S]", "A=" + QString::number(i)})));
            // The second round writes nothing and reads all ten again, including files whose
            // parsed documents had to make room for later ones.
            QCOMPARE(session.get("S", "A", file), QString::number(i));
            session.reset();
        }
    }
}

void TestProfile::missingFileIsCreatedMissingFolderIsAnError()
{
    QTemporaryDir dir;
    ProfileSession session(dir.path(), m_gbk, programFolders());
    QVERIFY(session.set("S", "A", "1", "new.cfg").ok());
    QVERIFY(session.commit().ok());
    QCOMPARE(readFile(dir.filePath("new.cfg")), QByteArray("[S]\r\nA=1\r\n"));

    session.reset();
    // The edit itself is accepted, since a missing file is read as an empty one. The missing
    // folder shows only when the commit tries to write, and the folder is not created for it.
    QVERIFY(session.set("S", "A", "1", "nofolder/new.cfg").ok());
    const auto committed = session.commit();
    QVERIFY(committed.failed());
    QVERIFY(committed.error().file.contains("new.cfg"));

    // A path whose parent is a file fails for root too.
    session.reset();
    QVERIFY(session.set("S", "A", "1", "new.cfg/inner.cfg").ok());
    QVERIFY(session.commit().failed());
    QCOMPARE(readFile(dir.filePath("new.cfg")), QByteArray("[S]\r\nA=1\r\n"));
}

void TestProfile::failedReplaceKeepsOldFile()
{
#ifndef Q_OS_UNIX
    QSKIP("needs a file size limit");
#else
    // A file size limit makes the write of the new content fail half-way, as
    // a full disk would; root is bound by it too.
    QTemporaryDir dir;
    const QString path = dir.filePath("basic.cfg");
    QStringList lines = {"[S]"};
    for (int i = 0; i < 600; ++i)
        lines << QStringLiteral("Key%1=%2").arg(i).arg(i * 7);
    const QByteArray before = cfg(lines);
    // The file must be larger than the 2048 bytes allowed below, or the write would succeed and
    // nothing would be tested.
    QVERIFY(before.size() > 4096);
    QVERIFY(writeFile(path, before));

    // The limit is set in a child process because it would otherwise bind the rest of the tests,
    // and a process without privileges cannot raise a hard limit again.
    const pid_t child = fork();
    if (child == 0) {
        // By default this signal ends the process when the limit is passed. Ignored, it lets the
        // write return an error, which is what the code under test has to handle.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{2048, 2048};
        setrlimit(RLIMIT_FSIZE, &limit);
        ProfileSession session(dir.path(), m_gbk, programFolders());
        (void)session.set("S", "Key1", "changed", "basic.cfg");
        const auto committed = session.commit();
        // _exit() runs no destructors, so the child does not remove the temporary folder that the
        // parent still examines. The result goes back as the exit code, since a failed check in
        // the child would return into a second copy of the test run.
        _exit(committed.failed() && committed.error().file.contains("basic.cfg") ? 0 : 1);
    }
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
    QCOMPARE(readFile(path), before);
    // Hidden files are listed too, so a temporary file left behind by the failed save would show
    // up here.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"basic.cfg"});
#endif
}

void TestProfile::readTakesTheMemoryOfTheFile()
{
#if !defined(Q_OS_LINUX) || defined(__SANITIZE_ADDRESS__)
    QSKIP("needs an address space limit, which the address sanitizer does not allow");
#else
    // A read once reserved its whole size limit, 64 MB, for every file, and
    // kept it with the bytes. Under a limit of 32 MB more than the process
    // has, a small file must still read.
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath("a.cfg"), cfg({"[S]", "A=1"})));
    const pid_t child = fork();
    if (child == 0) {
        QFile statm("/proc/self/statm");
        if (!statm.open(QIODevice::ReadOnly))
            _exit(2);
        const rlim_t pages = statm.readAll().split(' ').value(0).toULongLong();
        // The first number in statm is the size of the process in pages. With 50000 pages of 4096
        // bytes the limit would be 204800000 + 33554432 = 238354432 bytes.
        const rlim_t bytes = pages * rlim_t(sysconf(_SC_PAGESIZE)) + 32 * 1024 * 1024;
        const rlimit limit{bytes, bytes};
        setrlimit(RLIMIT_AS, &limit);
        try {
            ProfileSession session(dir.path(), m_gbk, programFolders());
            // The exit code tells what went wrong: 1 for a wrong value, 2 when the process size
            // could not be read, 3 for an exception such as a failed allocation.
            _exit(session.get("S", "A", "a.cfg") == "1" ? 0 : 1);
        } catch (...) { // out of memory
            _exit(3);
        }
    }
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
#endif
}

void TestProfile::unreadableOrMalformedFileIsNotOverwritten()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("folder.cfg"));
    // A stray NUL does not make a file unwritable (Windows writes it): the
    // edit keeps it, as every other byte.
    const QByteArray binary("[S]\r\nA=1\r\n\0\0\x01", 13);
    QVERIFY(writeFile(dir.filePath("binary.cfg"), binary));
    ProfileSession session(dir.path(), m_gbk, programFolders());
    // Reading a folder as if it were a file gives an empty string, while setting a value in it
    // fails at once. The refused edit must not stop the commit of the other file.
    QCOMPARE(session.get("S", "A", "folder.cfg"), QString());
    QVERIFY(session.set("S", "A", "1", "folder.cfg").failed());
    QVERIFY(session.set("S", "A", "2", "binary.cfg").ok());
    QVERIFY(session.commit().ok());
    QCOMPARE(readFile(dir.filePath("binary.cfg")), QByteArray("[S]\r\nA=2\r\n\0\0\x01", 13));
    QVERIFY(QFileInfo(dir.filePath("folder.cfg")).isDir());
}

void TestProfile::pathsResolveWithoutRegardToCase()
{
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath("DATA/CFG/Basic.cfg"), cfg({"[S]", "A=1"})));
    const QString onDisk = dir.filePath("DATA/CFG/Basic.cfg");
    for (const char *p : {"./data/cfg/basic.cfg", "./data/Cfg/basic.cfg", ".\\DATA\\cfg\\BASIC.CFG",
                             "data//cfg/./basic.cfg"})
        QCOMPARE(GamePaths::resolve(dir.path(), p), onDisk);
    // An absolute path needs no base folder, and backslashes and letter case are resolved for it
    // in the same way.
    QCOMPARE(GamePaths::resolve(QString(), dir.path() + "\\data\\cfg\\basic.cfg"), onDisk);
    // A new file lands in the folder as it is on disk.
    QCOMPARE(GamePaths::resolve(dir.path(), "./data/cfg/New.cfg"), dir.filePath("DATA/CFG/New.cfg"));
#ifdef Q_OS_WIN
    // One name on disk whatever the spelling written through: the name as it is on disk.
    QVERIFY(writeFile(dir.filePath("DATA/CFG/basic.cfg"), cfg({"[S]", "A=2"})));
    QCOMPARE(QDir(dir.filePath("DATA/CFG")).entryList(QDir::Files), QStringList{"Basic.cfg"});
    QCOMPARE(GamePaths::resolve(dir.path(), "./DATA/CFG/basic.cfg"), onDisk);
#else
    // An exact match wins over a case-insensitive one.
    QVERIFY(writeFile(dir.filePath("DATA/CFG/basic.cfg"), cfg({"[S]", "A=2"})));
    QCOMPARE(GamePaths::resolve(dir.path(), "./DATA/CFG/basic.cfg"), dir.filePath("DATA/CFG/basic.cfg"));
    QCOMPARE(GamePaths::resolve(dir.path(), "./DATA/CFG/Basic.cfg"), onDisk);
    // Removed again so that one file is left for the session below; with both present, the two
    // spellings it uses could lead to the other file.
    QVERIFY(QFile::remove(dir.filePath("DATA/CFG/basic.cfg")));
#endif

    // One file whatever the spelling: a write through one name is read through the other.
    ProfileSession session(dir.path(), m_gbk, programFolders());
    QVERIFY(session.set("S", "A", "5", "./data/Cfg/basic.cfg").ok());
    QCOMPARE(session.get("S", "A", "./data/cfg/basic.cfg"), QString("5"));
    QVERIFY(session.commit().ok());
    QCOMPARE(readFile(onDisk), cfg({"[S]", "A=5"}));
}

void TestProfile::existenceTest()
{
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath("data/cfg/basic.cfg"), "x"));
    QVERIFY(writeFile(dir.filePath("data/cfg/.hidden.cfg"), "x"));
    QVERIFY(QDir(dir.path()).mkpath("data/cfg/folder.cfg"));
    QVERIFY(GamePaths::fileExists(dir.path(), "./DATA/Cfg/Basic.cfg"));
    // A file whose name starts with a dot does not count as existing, and neither does a folder
    // with the name of a file.
    QVERIFY(!GamePaths::fileExists(dir.path(), "./data/cfg/.hidden.cfg"));
    QVERIFY(!GamePaths::fileExists(dir.path(), "./data/cfg/folder.cfg"));
    QVERIFY(!GamePaths::fileExists(dir.path(), "./data/cfg/missing.cfg"));
}

void TestProfile::gamePathsStayInsideTheirFolder_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("refusal"); // empty: a path inside the folder
    QTest::newRow("a file") << "data/Cfg/basic.cfg" << "";
    QTest::newRow("a name") << "王海" << "";
    // Names that merely begin with dots are allowed. Only a part that is exactly "." or ".." is
    // refused, so a test on the first characters would be too strict.
    QTest::newRow("a dotted name") << "..x/.hidden" << "";
    QTest::newRow("empty") << "" << "路径是空的";
    QTest::newRow("a control character") << "data/x\r" << "路径含有控制字符";
    // The text also holds "..", but with backslashes it is not yet split into parts, so the
    // backslash is the reason given.
    QTest::newRow("a backslash") << "data\\..\\x" << "路径含有反斜杠";
    QTest::newRow("a drive") << "C:/x" << "路径含有盘符或冒号";
    // A leading separator could also be read as an empty first part. The check for an absolute
    // path has to come first for this reason to be given.
    QTest::newRow("absolute") << "/x" << "路径是绝对路径";
    QTest::newRow("an empty part") << "data//x" << "路径含有空的一段";
    QTest::newRow("a trailing separator") << "data/" << "路径含有空的一段";
    QTest::newRow("a dot") << "./data" << "路径含有 . 或 ..";
    QTest::newRow("a parent") << "data/../../x" << "路径含有 . 或 ..";
    QTest::newRow("only a parent") << ".." << "路径含有 . 或 ..";
}

void TestProfile::gamePathsStayInsideTheirFolder()
{
    QFETCH(QString, text);
    QFETCH(QString, refusal);
    const Result<GamePath> path = GamePath::checked(text);
    QCOMPARE(path.ok(), refusal.isEmpty());
    QCOMPARE(path ? QString() : reasonText(path.error()), refusal);
    if (path)
        QCOMPARE(path->text(), text);
    // One more name below a path is checked the same way.
    const std::optional<GamePath> below = GamePath::known(u"data").child(text);
    // child() takes a single name, so it refuses a separator even where the whole text is a valid
    // path: "王海" is accepted, "data/Cfg/basic.cfg" is not.
    QCOMPARE(below.has_value(), refusal.isEmpty() && !text.contains('/'));
}

void TestProfile::gamePathsJoinAndResolve()
{
    // The table's spelling, the game's own, is one path.
    QVERIFY(GamePath::known(u".\\data\\Cfg\\basic.cfg") == GamePath::known(u"./data/Cfg/basic.cfg"));
    // known() accepts the leading "./" and backslashes and brings them to the plain form, while
    // checked() refuses both. Equality and text() work on that plain form.
    QCOMPARE(GamePath::known(u"./data/Cfg/basic.cfg").text(), QString("data/Cfg/basic.cfg"));
    QCOMPARE(GamePath::known(u"data").child(u"王海")->text(), QString("data/王海"));

    // A folder joins a path with one separator, a root's own included.
    const GamePath crew = GamePath::known(u"王海/Crew_Career_1.cfg");
    QCOMPARE(GamePaths::inFolder("/home/p/Careers", crew), QString("/home/p/Careers/王海/Crew_Career_1.cfg"));
    // The root already ends in a separator, so a second one must not be added; the folder in the
    // line above has none and needs one.
    QCOMPARE(GamePaths::inFolder("/", crew), QString("/王海/Crew_Career_1.cfg"));
    QCOMPARE(GamePaths::inFolder("C:/", crew), QString("C:/王海/Crew_Career_1.cfg"));

    // Resolved, the path names the file as it is on disk.
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath("DATA/CFG/Basic.cfg"), "x"));
    QCOMPARE(GamePaths::resolve(dir.path(), GamePath::known(u"./data/Cfg/basic.cfg")),
             dir.filePath("DATA/CFG/Basic.cfg"));
    // New.cfg does not exist, so its own name is kept as given, while the folders before it take
    // the spelling they have on disk.
    QCOMPARE(GamePaths::resolve(dir.path(), GamePath::known(u"data/Cfg/New.cfg")), dir.filePath("DATA/CFG/New.cfg"));
}


#ifdef Q_OS_UNIX
namespace {
// The keyword struct is needed because the system has a function of the same name. The result
// starts zeroed, so a failed call gives zeros and not leftover memory.
struct stat statOf(const QString &path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st;
}
} // namespace
#endif

#ifdef Q_OS_UNIX
void TestProfile::saveKeepsModeAndOwner()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("x.cfg");
    QVERIFY(writeFile(path, cfg({"[S]", "k=1"})));
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    const bool root = geteuid() == 0;
    // Giving a file to another user takes root. Without it the owner checks below compare the
    // current user's own ids, and the mode is the main thing tested.
    if (root)
        QCOMPARE(::chown(QFile::encodeName(path).constData(), 1234, 4321), 0);
    const struct stat before = statOf(path);
    ProfileSession session(dir.path(), m_gbk, programFolders());
    QVERIFY(session.set("S", "k", "2", "x.cfg").ok());
    QVERIFY(session.commit().ok());
    const struct stat after = statOf(path);
    QVERIFY(after.st_ino != before.st_ino); // replaced, not written in place
    // The mask removes the file type from the mode, leaving the permission bits with set-id and
    // sticky.
    QCOMPARE(after.st_mode & 07777, 0640u);
    QCOMPARE(after.st_uid, before.st_uid);
    QCOMPARE(after.st_gid, before.st_gid);
    QCOMPARE(session.get("S", "k", "x.cfg"), QString("2"));
}
#else
// The slot is declared on all platforms and the meta-object code refers to it, so it needs a body
// here as well.
void TestProfile::saveKeepsModeAndOwner() { QSKIP("modes and owners are Unix's"); }
#endif

void TestProfile::concurrentSavesLoseNothing()
{
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath("x.cfg"), cfg({"[S]", "a=0", "b=0"})));
    int lost = 0;
    for (int round = 1; round <= 200; ++round) {
        QProcess first, second;
        for (QProcess *p : {&first, &second})
            p->setWorkingDirectory(dir.path());
        const QString n = QString::number(round);
        // Both processes are started before either is waited for, so that their read, change and
        // write overlap. Each sets its own key: if one read the file before the other had saved,
        // its save would bring back the other's old value.
        first.start(QStringLiteral(SALTMERE_EDIT), {"ini", "set", "x.cfg", "S", "a", n});
        second.start(QStringLiteral(SALTMERE_EDIT), {"ini", "set", "x.cfg", "S", "b", n});
        QVERIFY(finishes(first) && finishes(second));
        QCOMPARE(first.exitCode() + second.exitCode(), 0);
        // A new session in each round reads the file from disk and has no document left over from
        // the round before.
        ProfileSession session(dir.path(), m_gbk, programFolders());
        if (session.get("S", "a", "x.cfg") != n || session.get("S", "b", "x.cfg") != n)
            ++lost;
    }
    QCOMPARE(lost, 0);
}

// The second writer waits while the first holds the file, then reads what
// the first wrote and keeps it.
void TestProfile::aLockedFileMakesTheSecondWriterWait()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("x.cfg");
    QVERIFY(writeFile(path, cfg({"[S]", "a=0", "b=0"})));
    QProcess second;
    {
        // The lock lives as long as this block. The closing brace releases it, which is what lets
        // the second process go on.
        FileLock lock;
        const auto bytes = readAndLock(path, 1 << 20, &lock, programFolders());
        QVERIFY(bytes);
        second.setWorkingDirectory(dir.path());
        second.start(QStringLiteral(SALTMERE_EDIT), {"ini", "set", "x.cfg", "S", "b", "2"});
        QVERIFY(second.waitForStarted());
        // False means that the process was still running after 1.5 seconds, so it was waiting and
        // had neither failed nor written past the lock.
        QVERIFY(!second.waitForFinished(1500)); // waits for the lock
        ProfileDocument doc = parse(*bytes);
        QVERIFY(doc.setValue("S", "a", "1").ok());
        QVERIFY(saveFileAtomically(path, doc.serialize()).ok());
    }
    QVERIFY(finishes(second));
    QCOMPARE(second.exitCode(), 0);
    // Had the second process read the file before it waited, its save would have put a=0 back.
    // Both new values are there only if it read after it got the lock.
    QCOMPARE(readFile(path), cfg({"[S]", "a=1", "b=2"}));
}

// After a commit succeeded, a later commit of the same action that fails
// goes back to what that commit wrote, which the player was told of.
void TestProfile::aFailedSecondCommitKeepsTheFirst()
{
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath("a.cfg"), cfg({"[S]", "x=1"})));
    ProfileSession session(dir.path(), m_gbk, programFolders());
    QVERIFY(session.set("S", "x", "2", "a.cfg").ok());
    QVERIFY(session.set("S", "new", "1", "c.cfg").ok());
    QVERIFY(session.commit().ok());
    // The second commit covers three files with different pasts: a.cfg must return to 2 and not to
    // its first value 1, b.cfg did not exist and must be gone again, and c.cfg fails before it is
    // replaced.
    QVERIFY(session.set("S", "x", "3", "a.cfg").ok());
    QVERIFY(session.set("S", "y", "1", "b.cfg").ok());
    QVERIFY(session.set("S", "new", "2", "c.cfg").ok());
    QVERIFY(FaultHook::install(("fail:3:EIO:rename:" + dir.path()).toUtf8())); // the third rename: c.cfg
    const auto committed = session.commit();
    const bool fired = FaultHook::state().fired;
    // The hook is taken out before any check, because a failed check leaves the function and would
    // keep the hook in place for the tests that follow. Whether it fired is read first.
    FaultHook::install(QByteArray());
    QVERIFY(fired);
    QVERIFY(committed.failed());
    QVERIFY(committed.error().file.endsWith("c.cfg"));
    // The system's own code travels with the error, for the reason in the player's words.
    QCOMPARE(committed.error().code, FaultHook::codeNamed("EIO"));
    QCOMPARE(readFile(dir.filePath("a.cfg")), cfg({"[S]", "x=2"}));
    QVERIFY(!QFileInfo::exists(dir.filePath("b.cfg")));
    QCOMPARE(readFile(dir.filePath("c.cfg")), cfg({"[S]", "new=1"}));
}

// A file in a folder that may not be searched is not a missing file: get,
// set and the session say why it cannot be read, whatever the language.
void TestProfile::anUnsearchableFolderIsAnError()
{
#ifdef Q_OS_UNIX
    QTemporaryDir dir;
    // A temporary folder is open to its owner alone. Others need to read and enter it here, or the
    // commands run as another user would already fail at this folder and not at the closed one
    // inside.
    QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                  QFile::ReadOther | QFile::ExeOther));
    QVERIFY(writeFile(dir.filePath("closed/x.cfg"), cfg({"[S]", "a=1"})));
    // Without the execute bit the names in the folder may be listed, but nothing in it can be
    // opened or examined. The file has to be written before this.
    QVERIFY(QFile::setPermissions(dir.filePath("closed"), QFile::ReadOwner | QFile::WriteOwner));
    // Root searches every folder: the commands run as nobody then.
    const bool root = geteuid() == 0;
    auto run = [&](const QStringList &args) {
        QProcess p;
        p.setWorkingDirectory(dir.path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // With a French locale the system's own error texts could be French. The Chinese words
        // expected below must come from the program itself.
        env.insert("LC_ALL", "fr_FR.UTF-8");
        env.insert("LANGUAGE", "fr");
        p.setProcessEnvironment(env);
        if (root)
            p.setChildProcessModifier([] {
                // The group is changed first, because after setuid() the process no longer has the
                // right to change it. Code 99 keeps a failure here apart from the 1 that the
                // checks expect.
                if (setgid(65534) != 0 || setuid(65534) != 0)
                    _exit(99);
            });
        p.start(QStringLiteral(SALTMERE_EDIT), QStringList{"ini"} + args);
        finishes(p);
        return std::make_pair(p.exitCode(), QString::fromUtf8(p.readAllStandardError()));
    };
    const auto get = run({"get", "closed/x.cfg", "S", "a"});
    QCOMPARE(get.first, 1);
    QVERIFY2(get.second.contains("没有读取权限"), qPrintable(get.second));
    const auto set = run({"set", "closed/x.cfg", "S", "a", "2"});
    QCOMPARE(set.first, 1);
    QVERIFY2(set.second.contains("没有读取权限"), qPrintable(set.second));
    // The owner gets the execute bit back, so that the file can be read for the last check and the
    // folder can be removed at the end.
    QFile::setPermissions(dir.filePath("closed"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(readFile(dir.filePath("closed/x.cfg")), cfg({"[S]", "a=1"}));
#else
    // Windows: a file held open without sharing is unreadable, not missing.
    QSKIP("covered by the Windows sharing test");
#endif
}

// A file another program (the game, an editor) holds open without sharing is
// neither replaced nor damaged, and the player is told which and why.
void TestProfile::aFileHeldWithoutSharingIsLeftAlone()
{
#ifdef Q_OS_WIN
    QTemporaryDir dir;
    const QString path = dir.filePath("x.cfg");
    QVERIFY(writeFile(path, cfg({"[S]", "a=0"})));
    // The share mode 0 makes other attempts to open the file fail for as long as this handle is
    // open.
    HANDLE held = CreateFileW(QDir::toNativeSeparators(path).toStdWString().c_str(), GENERIC_READ, 0, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    QVERIFY(held != INVALID_HANDLE_VALUE);
    const Run set = runIni(dir.path(), {"set", "x.cfg", "S", "a", "1"});
    // Closed before the checks, since a failed one returns at once and would leave the handle open
    // and the file impossible to remove.
    CloseHandle(held);
    QCOMPARE(set.code, 1);
    QVERIFY2(QString::fromUtf8(set.err).contains("正被其他程序使用（游戏是否还在运行？）"), set.err.constData());
    QVERIFY2(QString::fromUtf8(set.err).contains("x.cfg"), set.err.constData());
    QCOMPARE(readFile(path), cfg({"[S]", "a=0"}));
#else
    QSKIP("files are not held without sharing here; the advisory lock is tested above");
#endif
}

// The number readers scan by hand; these are the patterns they always
// followed, PCRE's "$" (which also matches before a final line break) included.
void TestProfile::numbersReadAsTheirPatternsSay_data()
{
    QTest::addColumn<QString>("text");
    // The texts include a lone sign or dot, digits of other scripts, numbers too large for an int
    // or a double, and different line ends. "7\n" and "7\n\n" differ just for plainDecimal(),
    // which works on the text before trimming.
    for (const char *t : {"0", "12", "-3", "+4", "1.", ".5", "-.5", "1.25", " 7 ", "\t7\t", "7\n", " 7 \n", "7\n\n",
                          "", " ", "+", "-", ".", "+.", "1..2", "1.2.3", "--1", "1-", "1e5", "1E-07", "-3E+2", "1.e5",
                          ".5e1", "e5", "1e", "1e+", "0x10", "nan", "inf", "1,000", "1 2", "\u0661", "\uff11", "12345678901",
                          "99999999999999999999", "1e999", "\u3000" "8" "\u3000"})
        QTest::newRow(t) << QString::fromUtf8(t);
}

void TestProfile::numbersReadAsTheirPatternsSay()
{
    QFETCH(QString, text);
    const auto matches = [](const QString &t, const char *pattern) {
        return QRegularExpression(QString::fromLatin1(pattern)).match(t).hasMatch();
    };
    const QString t = text.trimmed();
    const auto finite = [&](bool ok) -> std::optional<double> {
        bool parsed = false;
        const double v = t.toDouble(&parsed);
        // A text must match the pattern and also convert to a finite number. "1e999" has the right
        // shape but is too large for a double, so the expected result is empty.
        return ok && parsed && std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
    };
    QCOMPARE(Numbers::parseDecimal(text), finite(matches(t, "^[+-]?(\\d+\\.?\\d*|\\.\\d+)$")));
    // The optional exponent is the one difference from the line above: "1e5" is nothing to
    // parseDecimal() and 100000 to parseNumber().
    QCOMPARE(Numbers::parseNumber(text), finite(matches(t, "^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$")));
    bool whole = false;
    // "12345678901" matches the pattern for whole numbers but does not fit an int. toInt() then
    // reports failure, and the expected result is empty and not a cut-off number.
    const int w = t.toInt(&whole);
    QCOMPARE(Numbers::parseWhole(text),
             matches(t, "^[+-]?\\d+$") && whole ? std::optional<int>(w) : std::nullopt);
    // The pattern is applied to the untrimmed text and allows only spaces and tabs around the
    // number. An ideographic space is therefore refused here, though trimmed() removes it for the
    // readers above. The result is the number's own text, so "+4" stays "+4".
    const auto m = QRegularExpression("^[ \\t]*([+-]?(?:[0-9]+\\.?[0-9]*|\\.[0-9]+))[ \\t]*$").match(text);
    QCOMPARE(Numbers::plainDecimal(text), m.hasMatch() ? std::optional<QString>(m.captured(1)) : std::nullopt);
}

// Builds a main() with an application object that needs no display. The generated file is included
// after it because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestProfile)
#include "test_profile.moc"
