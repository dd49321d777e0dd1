#pragma once

#include <QString>

// The program's own folders: where journals, locks and backups are kept.
// Made once by the host (from SALTMERE_DATA_DIR or the user's data location)
// and handed down; nothing below the host reads the environment for them.
class StorageFolders {
public:
    StorageFolders() = default;
    explicit StorageFolders(QString data) : m_data(std::move(data)) {}

    // Everything the program keeps of its own; empty: nothing is kept.
    const QString &data() const { return m_data; }
    QString journal() const { return m_data + QStringLiteral("/journal"); }
    QString locks() const { return m_data + QStringLiteral("/locks"); }
    QString backups() const { return m_data + QStringLiteral("/backups"); }

private:
    QString m_data;
};
