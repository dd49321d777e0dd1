/*
 * Checks CopyFileBlock, which copies one block of a pack file over a target file, using real files
 * in a temporary folder that each test makes anew. The tests write a pack, and mostly a target
 * too, run the copy, then compare the target's bytes or the error returned. A refused copy must
 * leave the old target as it was.
 */
#include "actions/told.h"
#include "replace/blockcopy.h"
#include "support/fixtures.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

namespace {
QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // The fixed seed gives the same bytes on every run, so a failure can be repeated. Random
    // content also makes a block read from the wrong offset show up in the comparison.
    QRandomGenerator gen(7);
    for (char &c : bytes)
        c = char(gen.bounded(256));
    return bytes;
}
} // namespace

class TestReplace : public QObject {
    Q_OBJECT
private slots:
    void copyFileBlock_data();
    void copyFileBlock();
    void copyFileBlockRefusesAShortPack();
    void aBlockWithoutAPlaceIsRefused_data();
    void aBlockWithoutAPlaceIsRefused();
};

void TestReplace::copyFileBlock_data()
{
    QTest::addColumn<int>("lastByte");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("before"); // bytes in the target before; -1: no target
    // lastByte is the index of the block's last byte, counted from its start, so 100000 means
    // 100001 bytes.
    QTest::newRow("one piece, 100000") << 100000 << 3 << -1;
    QTest::newRow("two pieces, 100001") << 100001 << 17 << -1;
    QTest::newRow("longer target shrinks") << 9914 << 0 << 50000;
    // The smallest block: lastByte 0 still copies one byte, here the one at 199999 of a
    // 200003-byte pack.
    QTest::newRow("one byte") << 0 << 199999 << 10;
}

void TestReplace::copyFileBlock()
{
    QFETCH(int, lastByte);
    QFETCH(int, offset);
    QFETCH(int, before);
    QTemporaryDir dir;
    const QByteArray pack = randomBytes(200003);
    QVERIFY(Fixtures::writeFile(dir.filePath("pack.dat"), pack));
    // Zero would still create an empty target; only a negative value leaves it missing.
    if (before >= 0)
        QVERIFY(Fixtures::writeFile(dir.filePath("target"), QByteArray(before, 'x')));
    QCOMPARE(CopyFileBlock(PackBlock{offset, lastByte, "target"}, dir.filePath("pack.dat"), dir.filePath("target")).failed(),
             false);
    QCOMPARE(Fixtures::readFile(dir.filePath("target")), pack.mid(offset, lastByte + 1));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), (QStringList{"pack.dat", "target"})); // no temporary left
}

void TestReplace::copyFileBlockRefusesAShortPack()
{
    QTemporaryDir dir;
    QVERIFY(Fixtures::writeFile(dir.filePath("pack.dat"), randomBytes(1000)));
    QVERIFY(Fixtures::writeFile(dir.filePath("target"), "old"));
    // Bytes 1 .. 1000 need 1001 bytes.
    auto copied = CopyFileBlock(PackBlock{1, 999, "target"}, dir.filePath("pack.dat"), dir.filePath("target"));
    QVERIFY(copied.failed());
    QVERIFY(copied.error().file.endsWith("pack.dat"));
    QVERIFY2(reasonText(copied.error()).contains("1001"), qPrintable(reasonText(copied.error())));
    copied = CopyFileBlock(PackBlock{0, 10, "target"}, dir.filePath("missing.dat"), dir.filePath("target"));
    QVERIFY(copied.failed() && copied.error().file.endsWith("missing.dat"));
    // Checked after both refusals and before the copy below, which replaces these bytes.
    QCOMPARE(Fixtures::readFile(dir.filePath("target")), QByteArray("old"));
    // The largest block that fits: 1 + 998 + 1 is exactly the pack's 1000 bytes.
    QVERIFY(CopyFileBlock(PackBlock{1, 998, "target"}, dir.filePath("pack.dat"), dir.filePath("target")).ok());
}

void TestReplace::aBlockWithoutAPlaceIsRefused_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("lastByte");
    QTest::newRow("no offset") << -1 << 10;
    // Zero is a valid lastByte, so -1 is what marks a missing one.
    QTest::newRow("no last byte") << 0 << -1;
}

// A pack layout that names no place is refused before the pack is read, and
// the target is left alone.
void TestReplace::aBlockWithoutAPlaceIsRefused()
{
    QFETCH(int, offset);
    QFETCH(int, lastByte);
    QTemporaryDir dir;
    QVERIFY(Fixtures::writeFile(dir.filePath("pack.dat"), randomBytes(100)));
    QVERIFY(Fixtures::writeFile(dir.filePath("target"), "old"));
    const auto copied = CopyFileBlock(PackBlock{offset, lastByte, "target"}, dir.filePath("pack.dat"), dir.filePath("target"));
    QVERIFY(copied.failed());
    QCOMPARE(copied.error().kind, Error::Kind::Read);
    // The error names the pack, not the target, although the pack exists and is readable.
    QCOMPARE(copied.error().file, dir.filePath("pack.dat"));
    QCOMPARE(reasonText(copied.error()), QString("数据块位置无效"));
    QCOMPARE(Fixtures::readFile(dir.filePath("target")), QByteArray("old"));
}

QTEST_GUILESS_MAIN(TestReplace)
#include "test_replace.moc"
