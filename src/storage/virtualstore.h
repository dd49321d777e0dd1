#pragma once

#include <QString>
#include <QStringList>

// Windows redirects the writes of a 32-bit program without a manifest (the
// game, and the older tools players used on it) into a protected folder
// (Program Files, Windows, ProgramData) to the user's VirtualStore, below
// the same path without its drive, and from then on that program reads the
// copy. So a copy of a game file found there is the file the game uses, and
// the one the editor must read and write. Careers, in the documents folder,
// never have one.
//
// Plain path logic: the host says where the store and the redirected folders
// are (none on Linux, where the store is empty and nothing is looked up).
class VirtualStore {
public:
    VirtualStore() = default;
    // `root`: <LocalAppData>/VirtualStore. `redirected`: the folders whose
    // writes Windows sends there.
    VirtualStore(QString root, QStringList redirected);

    bool isEmpty() const { return m_root.isEmpty(); }
    const QString &root() const { return m_root; }

    // Where copies of the files below `folder` are kept: the root, then the
    // folder's path without its drive ("/" separators). Empty when writes
    // into that folder are never redirected.
    QString mirror(const QString &folder) const;
    // The copy of the game's file `path` (relative to `gameDir`; "/" or "\",
    // names without regard to case) as found on disk, when it is a regular,
    // visible file; empty otherwise, and always for an absolute `path`.
    QString copyOf(const QString &gameDir, const QString &path) const;

private:
    QString m_root;
    QStringList m_redirected;
};
