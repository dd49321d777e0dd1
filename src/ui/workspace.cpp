#include "workspace.h"

#include "profile/gamepaths.h"
#include "replace/blockcopy.h"

#include <QDir>
#include <QFileInfo>

Workspace::Workspace(ProfileSession session, MessageBoxes &boxes, QWidget *window)
    : m_session(std::move(session)), m_boxes(boxes), m_window(window)
{
}

QString Workspace::GetINI(const QString &section, const QString &key, const QString &file)
{
    Scope scope(*this); // outside an action a read stands alone
    // A file that is there but cannot be read is not taken as empty: a later
    // write would act on a value the file does not hold.
    if (auto error = m_session.readError(file)) {
        if (!m_failed)
            fail(*error, QStringLiteral("无法读取文件"));
        return QString();
    }
    return m_session.get(section, key, file);
}

bool Workspace::WriteINI(const QString &section, const QString &key, const QString &value, const QString &file)
{
    Scope scope(*this);
    if (m_failed)
        return false;
    if (auto error = m_session.set(section, key, value, file)) {
        fail(*error);
        return false;
    }
    if (onWrite)
        onWrite(section, key, value);
    return true;
}

void Workspace::fail(const FileError &error, const QString &what)
{
    failWith(QStringLiteral("%1 %2：\r%3").arg(what, QDir::toNativeSeparators(error.file), error.reason));
}

void Workspace::failWith(const QString &prompt)
{
    // Whatever this action changed and did not save yet is dropped whole.
    m_session.reset();
    m_failed = true;
    m_boxes.show(m_window, prompt, QStringLiteral("错误"), MessageBoxes::Buttons::Ok);
}

bool Workspace::fileExists(const QString &file)
{
    return GamePaths::fileExists(QString(), m_session.resolve(file));
}

QString Workspace::fileName(const QString &file) { return QFileInfo(m_session.resolve(file)).fileName(); }

std::optional<QByteArray> Workspace::readFile(const QString &file, qint64 maxSize)
{
    if (m_failed)
        return std::nullopt;
    const QString path = m_session.resolve(file);
    QString why;
    auto bytes = readWholeFile(path, maxSize, &why);
    if (!bytes)
        fail(FileError{path, why}, QStringLiteral("无法读取文件"));
    return bytes;
}

bool Workspace::copyFile(const QString &source, const QString &target)
{
    const auto bytes = readFile(source);
    return bytes && replaceFiles({{target, *bytes}});
}

bool Workspace::replaceFromPack(const QString &pack, const std::vector<PackBlock> &blocks)
{
    if (m_failed)
        return false;
    const QString packPath = m_session.resolve(pack);
    std::vector<std::pair<QString, QByteArray>> files;
    for (const PackBlock &block : blocks) {
        FileError error;
        auto bytes = readBlock(block.lastByte, block.offset, packPath, &error);
        if (!bytes) {
            fail(error, QStringLiteral("无法读取文件"));
            return false;
        }
        // A missing folder means this is not the game's folder as it should
        // be; it is not made up here.
        const QString target = QString::fromLatin1(block.target);
        const QString folder = QFileInfo(m_session.resolve(target)).path();
        if (!QFileInfo(folder).isDir()) {
            failWith(QStringLiteral("找不到文件夹 %1：\r游戏目录不完整，%2 没有替换")
                         .arg(QDir::toNativeSeparators(folder), QFileInfo(target).fileName()));
            return false;
        }
        files.emplace_back(target, std::move(*bytes));
    }
    return replaceFiles(files);
}

bool Workspace::replaceFiles(const std::vector<std::pair<QString, QByteArray>> &files)
{
    Scope scope(*this);
    if (!saveChanges())
        return false;
    std::vector<FileReplacement> resolved;
    for (const auto &[file, bytes] : files) {
        resolved.push_back({m_session.resolve(file), bytes, std::nullopt});
        m_session.forget(file);
    }
    if (auto error = replaceFilesAtomically(resolved)) {
        fail(*error, QStringLiteral("无法写入文件"));
        return false;
    }
    return true;
}

bool Workspace::saveChanges()
{
    if (m_failed)
        return false;
    if (auto error = m_session.commit()) {
        fail(*error);
        return false;
    }
    return true;
}

MessageBoxes::Answer Workspace::MsgBox(const QString &prompt, const QString &title, MessageBoxes::Buttons buttons)
{
    if (!saveChanges())
        return MessageBoxes::Answer::Cancel;
    return m_boxes.show(m_window, prompt, title, buttons);
}

Workspace::Scope::Scope(Workspace &ws) : m_ws(ws) { ++m_ws.m_depth; }

Workspace::Scope::~Scope()
{
    if (--m_ws.m_depth > 0)
        return;
    m_ws.saveChanges();
    m_ws.m_session.reset();
    m_ws.m_failed = false;
}
