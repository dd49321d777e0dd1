#pragma once

#include <QStringList>

// `ini get FILE SECTION KEY` and `ini set FILE SECTION KEY VALUE`, with
// --codepage NAME: the editor's profile engine for scripts. Returns the exit
// status.
int runIniCommand(const QStringList &arguments);
