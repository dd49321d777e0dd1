#include "blockcopy.h"

std::optional<QByteArray> readBlock(qint32 LastByte, qint32 Offset, const QString &SourceFile, FileError *error)
{
    QString why;
    if (LastByte < 0 || Offset < 0)
        why = QStringLiteral("数据块位置无效");
    else if (auto bytes = readFileBlock(SourceFile, Offset, LastByte, &why))
        return bytes;
    *error = FileError{SourceFile, why};
    return std::nullopt;
}

std::optional<FileError> CopyFileBlock(qint32 LastByte, qint32 Offset, const QString &SourceFile,
                                       const QString &TargetFile)
{
    FileError error;
    const auto block = readBlock(LastByte, Offset, SourceFile, &error);
    if (!block)
        return error;
    if (auto why = saveFileAtomically(TargetFile, *block))
        return FileError{TargetFile, *why};
    return std::nullopt;
}
