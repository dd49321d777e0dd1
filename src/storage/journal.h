#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// A change of several files is one change also across a crash or a power
// cut. Every new file is written whole and flushed beside its target first;
// then a journal naming each (new file, target) pair is written and flushed,
// which is the point of no return; then the renames; then the journal goes.
// A journal found at the next start is finished: whatever is left of its
// renames is done. A journal that was not complete is dropped with the new
// files it names, and every target is as it was.
namespace Journal {

struct Step {
    QString from;   // the new file; empty: the target is removed
    QString target;
};

// The program's own data (journals, backups): SALTMERE_DATA_DIR when set,
// else Saltmere/saltmere-edit in the user's data location.
QString dataFolder();
// Where journals are kept: "journal" in dataFolder() unless set.
QString folder();
void setFolder(const QString &folder);

// Writes and flushes the journal of a change; its handle for finish(), or
// nothing with `*why` set.
std::optional<QString> begin(const std::vector<Step> &steps, QString *why);
// The change is on disk: the journal goes.
void finish(const QString &journal);

// Finishes or drops every journal left by a process that is no longer
// running. Returns the targets that were put in their new state.
QStringList recover();

// A name for a new file beside `target`, which recover() and
// removeStaleTemporaries() know as this program's.
QString temporaryFor(const QString &target);
// Removes from the folders the program's own temporary files whose writer is
// no longer running.
void removeStaleTemporaries(const QStringList &folders);

} // namespace Journal
