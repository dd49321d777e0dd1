/*
 * Copies one block of a pack into a file of its own; a failed read returns before any write.
 */
#include "blockcopy.h"

Result<QByteArray> readBlock(const PackBlock &block, const QString &sourceFile)
{
    // lastByte is inclusive, so 0 passes and reads one byte.
    if (block.lastByte < 0 || block.offset < 0)
        return Error::of(Error::Kind::Read, sourceFile, Error::Cause::BlockPlaceInvalid);
    return readFileBlock(sourceFile, block.offset, block.lastByte);
}

Result<void> CopyFileBlock(const PackBlock &block, const QString &sourceFile, const QString &targetFile)
{
    const auto bytes = readBlock(block, sourceFile);
    if (!bytes)
        return bytes.error();
    return saveFileAtomically(targetFile, *bytes);
}
