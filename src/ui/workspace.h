#pragma once

#include "profile/gamefiles.h"
#include "replace/packlayout.h"
#include "ui/messageboxes.h"
#include "profile/profilesession.h"

#include <QObject>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QWidget;

// The shared ground of the main window's handlers: one edit session per
// player action. The handler Qt dispatches opens it; the handlers it sets off
// share it. Reads see earlier writes; changed files are saved once, when the
// outermost handler returns or before a message box shows, so a box never
// tells of a change that is not on disk. When a save or a write fails the
// player is told which file and why, and the rest of the action neither writes
// nor shows anything more.
class Workspace {
public:
    Workspace(ProfileSession session, MessageBoxes &boxes, QWidget *window);

    QString GetINI(const QString &section, const QString &key, const QString &file);
    // False when the value was not stored (the player has been told).
    bool WriteINI(const QString &section, const QString &key, const QString &value, const QString &file);
    MessageBoxes::Answer MsgBox(const QString &prompt, const QString &title,
                                MessageBoxes::Buttons buttons = MessageBoxes::Buttons::Ok);
    bool failed() const { return m_failed; }

    // Why the value cannot be stored in the file, if it cannot; nothing changes.
    std::optional<FileError> checkValue(const QString &value, const QString &file)
    {
        return m_session.check(value, file);
    }
    // The file as found on disk (names matched without regard to case).
    QString resolvePath(const QString &file) { return m_session.resolve(file); }

    // Whole files, for what is copied rather than edited (backups, packs).
    // The existence test: a regular, visible file (names without regard to case).
    bool fileExists(const QString &file);
    // The file's name as it is on disk.
    QString fileName(const QString &file);
    // The content of a file, or nothing when it cannot be read (the player
    // has been told).
    std::optional<QByteArray> readFile(const QString &file, qint64 maxSize = qint64(1) << 30);
    // Replaces files whole as one change, after saving what the action has
    // changed so far; the action's edits then read the new content. False when
    // nothing was replaced (the player has been told).
    bool replaceFiles(const std::vector<std::pair<QString, QByteArray>> &files);
    // Writes blocks of a pack as the whole of their target files, as one
    // change: every block is read and every target folder found first. False
    // when nothing was replaced (the player has been told).
    bool replaceFromPack(const QString &pack, const std::vector<PackBlock> &blocks);
    // Replaces `target` with a byte-exact copy of `source`, atomically.
    bool copyFile(const QString &source, const QString &target);
    // Tells the player what failed, in a box titled "错误"; the rest of the
    // action writes and shows nothing more.
    void failWith(const QString &prompt);

    // Told of every value a handler stores, also one that leaves the file as
    // it was; for tests that follow what a click wrote.
    std::function<void(const QString &section, const QString &key, const QString &value)> onWrite;

    class Scope {
    public:
        explicit Scope(Workspace &ws);
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        Workspace &m_ws;
    };

    // Connects a toolkit signal to a handler that runs as (part of) an action.
    template <typename Sender, typename Signal, typename Page>
    void on(Sender *sender, Signal signal, Page *page, void (Page::*handler)())
    {
        QObject::connect(sender, signal, page, [this, page, handler] {
            Scope scope(*this);
            (page->*handler)();
        });
    }

private:
    bool saveChanges();
    void fail(const FileError &error, const QString &what = QStringLiteral("无法修改文件"));

    ProfileSession m_session;
    MessageBoxes &m_boxes;
    QWidget *m_window;
    int m_depth = 0;
    bool m_failed = false;
};
