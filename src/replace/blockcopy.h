#pragma once

#include "storage/fileio.h"

#include <QByteArray>
#include <QString>

#include <optional>

// A block of a pack is its bytes Offset .. Offset + LastByte. The whole block
// is read before any game file changes, so a missing or short pack leaves
// the game as it was.
std::optional<QByteArray> readBlock(qint32 LastByte, qint32 Offset, const QString &SourceFile, FileError *error);

// Writes the block as the whole of TargetFile, atomically: the file never
// stands missing or half written, and ends exactly as long as the block. The
// folder must exist.
std::optional<FileError> CopyFileBlock(qint32 LastByte, qint32 Offset, const QString &SourceFile,
                                       const QString &TargetFile);
