#pragma once

#include "replace/packlayout.h"
#include "storage/fileio.h"

#include <QByteArray>
#include <QString>

// A block of a pack is its bytes offset .. offset + lastByte. The whole block
// is read before any game file changes, so a missing or short pack leaves
// the game as it was.
Result<QByteArray> readBlock(const PackBlock &block, const QString &sourceFile);

// Writes the block as the whole of targetFile, atomically: the file never
// stands missing or half written, and ends exactly as long as the block. The
// folder must exist.
Result<void> CopyFileBlock(const PackBlock &block, const QString &sourceFile, const QString &targetFile);
